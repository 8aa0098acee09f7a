#pragma once
// Basic types of the window system: geometry, window procedures, positions, and the error the last
// failed call of the calling thread left behind.
#include "host/types.h"

// A window procedure. Every message a window receives, sent or dispatched, goes through its
// procedure chain: the procedure installed last first, which may pass the message on with
// VellCallProc to the one it replaced.
typedef MRESULT (*VellWndProc)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

typedef uint32_t HPOINTER;  // mouse pointer (or icon) handle, 0 = none
typedef struct VellPs* HPS; // presentation space of a paint; valid only during VM_PAINT

// Coordinates: origin at the top left, x to the right, y downwards. A window's position is relative
// to its parent's origin (to the screen for children of the desktop). Rectangles exclude their
// right and bottom edges: width = xRight - xLeft.
struct VellPoint {
    LONG x;
    LONG y;
};
struct VellRect {
    LONG xLeft;
    LONG yTop;
    LONG xRight;
    LONG yBottom;
};

// One window position: what VellSetWindowPos applies and what VM_FORMATFRAME fills in.
struct VellSwp {
    ULONG fl;              // VSWP_* of the parts that apply
    LONG x, y, cx, cy;     // position relative to the parent, and size
    HWND hwnd;             // the window this record positions
    HWND hwndInsertBehind; // z-order: a sibling, VHWND_TOP or VHWND_BOTTOM (with VSWP_ZORDER)
};

enum : ULONG {
    VSWP_SIZE = 0x0001,
    VSWP_MOVE = 0x0002,
    VSWP_ZORDER = 0x0004,
    VSWP_SHOW = 0x0008,
    VSWP_HIDE = 0x0010,
    VSWP_ACTIVATE = 0x0080,
    VSWP_MINIMIZE = 0x0400,
    VSWP_MAXIMIZE = 0x0800,
    VSWP_RESTORE = 0x1000,
};

// Z-order places for hwndInsertBehind.
constexpr HWND VHWND_TOP = 3;
constexpr HWND VHWND_BOTTOM = 4;

// Why the calling thread's last failing window-system call failed (VellQueryWsError).
enum : APIRET {
    VWSERR_INVALID_WINDOW = 0x100,  // the handle names no window (never was, or destroyed)
    VWSERR_NO_QUEUE = 0x101,        // the calling thread has no message queue
    VWSERR_QUEUE_EXISTS = 0x102,    // the calling thread has a message queue already
    VWSERR_CLASS_NOT_FOUND = 0x103, // no window class of that name is registered
    VWSERR_THREAD_GONE = 0x104,     // the window's thread ended or destroyed its queue
    VWSERR_BAD_PARAMETER = 0x105,   // an argument out of range (NULL name, bad word index, ...)
    VWSERR_NOT_FOUND = 0x106,       // a profile key or presentation parameter that does not exist
    VWSERR_BAD_DATA = 0x107,        // stored data of the wrong size or version
};

// The error of the calling thread's last failing call (0 when none failed since the last query);
// the query clears it.
APIRET VellQueryWsError();

// Packing two 16-bit values into a message parameter, and taking them out again.
constexpr MPARAM VellMpFromShorts(uint16_t lo, uint16_t hi) {
    return MPARAM(lo) | (MPARAM(hi) << 16);
}
constexpr MPARAM VellMpFromPoint(LONG x, LONG y) {
    return VellMpFromShorts(uint16_t(int16_t(x)), uint16_t(int16_t(y)));
}
constexpr uint16_t VellMpLoShort(MPARAM mp) {
    return uint16_t(mp & 0xFFFF);
}
constexpr uint16_t VellMpHiShort(MPARAM mp) {
    return uint16_t((mp >> 16) & 0xFFFF);
}
constexpr LONG VellMpLoSigned(MPARAM mp) {
    return int16_t(mp & 0xFFFF);
}
constexpr LONG VellMpHiSigned(MPARAM mp) {
    return int16_t((mp >> 16) & 0xFFFF);
}
