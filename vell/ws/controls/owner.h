#pragma once
// What the built-in controls share: notices to their owner, and the keys that belong to it.
#include "host/ws/types.h"

namespace vell::ws {

// Sends a control notification to the window's owner: VM_CONTROL with (id, code) and data.
MRESULT notifyOwner(HWND control, USHORT code, MPARAM data);

// Keys that belong to the control's owner (a dialog's Tab, Enter, Escape) go to the owner first,
// whatever the control's peer would do with them. True for such a key, with the owner's answer in
// result (FALSE: nobody took it, the peer may).
bool ownerKey(HWND control, MPARAM mp1, MPARAM mp2, MRESULT& result);

} // namespace vell::ws
