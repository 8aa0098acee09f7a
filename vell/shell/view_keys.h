#pragma once
// Keys of the shell's view frames that their client container passes up: Delete deletes the
// selected objects as the object menu's Delete does; F10 in a frame without a menu bar opens the
// view's own menu.
#include "host/ws/types.h"

namespace vell::shell {

// A VM_CHAR that reached a registered view frame (mp1, mp2 as the message carries them). TRUE when
// the frame answered it.
bool viewFrameKey(HWND frame, MPARAM mp1, MPARAM mp2);

} // namespace vell::shell
