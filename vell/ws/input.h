#pragma once
// Turning user input into host messages: one path for the Qt peers and for synthetic input.
#include "host/ws/types.h"

namespace vell::ws {

// A mouse message as the user caused it over window h at (x, y): it goes to the capture window
// when there is one (the point mapped to it), and to nobody when the target is disabled.
MRESULT deliverMouse(HWND h, ULONG msg, LONG x, LONG y, ULONG keyFlags);
// A key event (VM_CHAR) for window h; nobody gets it when h is disabled. The context-menu key and
// Shift+F10 (isContextMenuKey) arrive as VM_CONTEXTMENU from the keyboard instead.
bool isContextMenuKey(USHORT vkey, ULONG vkcFlags);
MRESULT deliverKey(HWND h, USHORT vkey, USHORT ch, ULONG vkcFlags);
// The user asks to close the top-level window h.
void deliverClose(HWND h);

} // namespace vell::ws
