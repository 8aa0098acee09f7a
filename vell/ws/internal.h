#pragma once
// Small helpers shared by the window system's own files.
#include <string>

#include "host/ws/types.h"

namespace vell::ws {

// Copies text into a caller's buffer, cut to it and always terminated; returns the bytes copied
// without the zero.
ULONG copyText(const std::string& text, ULONG size, char* buffer);
// The window is being destroyed: it no longer holds the focus or the capture (no messages).
void forgetFocus(HWND h);
// Stops every timer of the window.
void stopTimersOf(HWND h);
// Position change as Qt reports it (the window manager moved or sized a top-level window): the
// table follows and the window gets VM_MOVE / VM_SIZE, without the peer being moved again.
void noteGeometryFromPeer(HWND h, LONG x, LONG y, LONG cx, LONG cy);
// The frame procedure's handling of VSWP_MINIMIZE / VSWP_MAXIMIZE / VSWP_RESTORE (frame.cpp).
void frameMinMax(HWND h, ULONG fl);
// Registers the frame class (once).
void ensureFrameClass();

} // namespace vell::ws
