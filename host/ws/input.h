#pragma once
// Synthetic input, for tests and scripted drivers: each call delivers input to a window exactly as
// the real input would arrive, on the window's thread: through its Qt peer when it has one, otherwise
// through the same translation into host messages the peers use.
#include "host/ws/types.h"

enum : ULONG {
    VINPUT_BUTTON1 = 1,
    VINPUT_BUTTON2 = 2,
    VINPUT_BUTTON3 = 3,
};

// A press (down TRUE) or release of a mouse button at (x, y) in window coordinates, with VKF_* keys
// held. Returns the answer of the window's procedure chain (FALSE when nothing handled it).
MRESULT VellInputButton(HWND hwnd, ULONG button, LONG x, LONG y, BOOL down, ULONG keyFlags);
// Press and release at the same place. TRUE when either was handled.
MRESULT VellInputClick(HWND hwnd, ULONG button, LONG x, LONG y, ULONG keyFlags);
MRESULT VellInputDoubleClick(HWND hwnd, ULONG button, LONG x, LONG y, ULONG keyFlags);
MRESULT VellInputMouseMove(HWND hwnd, LONG x, LONG y, ULONG keyFlags);
// A key press (down TRUE) or release to the focus window, or to hwnd when it is not 0 (which then
// gets the focus first). vkey: VVK_* (VVK_NONE for plain characters); ch: the character (0 = none);
// keyFlags: VKC_SHIFT, VKC_CTRL, VKC_ALT. Returns the chain's answer.
MRESULT VellInputKey(HWND hwnd, USHORT vkey, USHORT ch, ULONG keyFlags, BOOL down);
// Press and release.
MRESULT VellInputKeyStroke(HWND hwnd, USHORT vkey, USHORT ch, ULONG keyFlags);
// The user gives the window the focus (as by clicking into it).
BOOL VellInputFocus(HWND hwnd);
// The user asks to close the frame (the window manager's close button): VM_SYSCOMMAND VSC_CLOSE.
BOOL VellInputClose(HWND frame);
// How many times the alarm has sounded in this process (tests read it to see a beep).
ULONG VellQueryAlarmCount();
