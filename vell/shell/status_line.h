#pragma once
// The status line along the bottom of a folder view: a text on the left (the object count, what is
// going on) and, while a long job runs, a progress bar on the right.
#include "host/ws/types.h"

namespace vell::shell {

// The status line's frame-control id and class.
constexpr ULONG kStatusLineId = 0x7E01;
#define VC_STATUSLINE "Vell.StatusLine"

// Sets the bar: done of total; total 0 takes the bar away; done above total is shown full;
// total kStatusBusy shows a block running along the bar (work of unknown size). mp1: done; mp2:
// total. Result: 0.
constexpr ULONG VM_STATUS_SETPROGRESS = 0x0E20;
constexpr ULONG kStatusBusy = 0xFFFFFFFF;

// Creates the status line as a child of frame (registering the class once). 0 on failure.
HWND createStatusLine(HWND frame);
// Its height for the frame's layout.
LONG statusLineHeight();
// The bar as the status line holds it (for tests): done and total, total 0 = no bar.
void queryStatusProgress(HWND status, ULONG* done, ULONG* total);

} // namespace vell::shell
