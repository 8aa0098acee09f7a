#pragma once
// Presentation parameters: per-window colours and font. A window without its own value of a
// parameter inherits its parent's (up to the top-level window). Setting or removing one sends
// VM_PRESPARAMCHANGED to the window and to every descendant that inherits it.
#include "host/ws/types.h"

enum : ULONG {
    VPP_FOREGROUNDCOLOR = 1,      // ULONG 0x00RRGGBB
    VPP_BACKGROUNDCOLOR = 2,      // ULONG 0x00RRGGBB
    VPP_FOREGROUNDCOLORINDEX = 3, // LONG, a VCLR_* index
    VPP_BACKGROUNDCOLORINDEX = 4, // LONG, a VCLR_* index
    VPP_FONTNAMESIZE = 5,         // text "<points>.<family>", e.g. "10.Sans", with its zero byte
    VPP_USER = 0x8000,            // from here on: the program's own parameters, any bytes
};

enum : ULONG {
    VQPF_NOINHERIT = 0x0001, // only the window's own value, never an ancestor's
};

// Standard colour indexes.
enum : LONG {
    VCLR_BLACK = 0,
    VCLR_WHITE = 1,
    VCLR_RED = 2,
    VCLR_GREEN = 3,
    VCLR_BLUE = 4,
    VCLR_YELLOW = 5,
    VCLR_CYAN = 6,
    VCLR_PINK = 7,
    VCLR_DARKGRAY = 8,
    VCLR_PALEGRAY = 9,
    VCLR_DARKRED = 10,
    VCLR_DARKGREEN = 11,
    VCLR_DARKBLUE = 12,
    VCLR_BROWN = 13,
    VCLR_DARKCYAN = 14,
    VCLR_DARKPINK = 15,
};
// 0x00RRGGBB of a colour index; 0xFFFFFFFF for an unknown index.
ULONG VellRgbFromIndex(LONG index);

// Sets a parameter (cb bytes of value). FALSE for an invalid handle or NULL value.
BOOL VellSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value);
// Finds the first of id1 and id2 (0 = unused) the window has, or with fl without VQPF_NOINHERIT
// inherits. Copies at most cbMax bytes of it; *idFound (may be NULL) receives the id found. Returns
// the bytes copied (with value NULL: the value's size); 0 when neither is found.
ULONG VellQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* idFound, ULONG cbMax, void* value, ULONG fl);
// Removes the window's own value. FALSE when it had none.
BOOL VellRemovePresParam(HWND hwnd, ULONG id);
