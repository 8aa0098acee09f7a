#pragma once
// Mouse pointers, system values and the alarm.
#include "host/ws/types.h"

enum : ULONG {
    VSPTR_ARROW = 1,
    VSPTR_WAIT = 2,
    VSPTR_TEXT = 3,
    VSPTR_MOVE = 4,
    VSPTR_ILLEGAL = 5, // "no drop here"
};
// A system pointer (0 for an unknown id). System pointers are never destroyed.
HPOINTER VellQuerySysPointer(ULONG id);
// A pointer from an image: cx * cy pixels of 0xAARRGGBB, row by row from the top; (xHot, yHot) the
// hot spot. 0 for a NULL image or a zero size.
HPOINTER VellCreatePointer(const uint32_t* argb, ULONG cx, ULONG cy, ULONG xHot, ULONG yHot);
BOOL VellDestroyPointer(HPOINTER ptr);
// Shows the pointer (process-wide) until another is set. FALSE for an invalid handle.
BOOL VellSetPointer(HPOINTER ptr);
HPOINTER VellQueryPointer();
// Where the mouse pointer is, in screen coordinates: where the last mouse input (real or synthetic)
// to a window of this process was. FALSE for a NULL argument.
BOOL VellQueryPointerPos(VellPoint* pt);

enum : ULONG {
    VSV_CXSCREEN = 1,
    VSV_CYSCREEN = 2,
    VSV_CXICON = 3,
    VSV_CYICON = 4,
    VSV_CXMINIICON = 5,
    VSV_CYMINIICON = 6,
    VSV_CXVSCROLL = 7, // width of a vertical scroll bar
    VSV_CYHSCROLL = 8, // height of a horizontal scroll bar
    VSV_CXSIZEBORDER = 9,
    VSV_CYSIZEBORDER = 10,
    VSV_CYMENU = 11, // height of a menu bar
    VSV_CYTITLEBAR = 12,
    VSV_DBLCLKTIME = 13, // milliseconds
};
// A system value; 0 for an unknown id.
LONG VellQuerySysValue(ULONG id);

enum : ULONG {
    VWA_NOTE = 1,
    VWA_WARNING = 2,
    VWA_ERROR = 3,
};
// Sounds the alarm (a beep); VellQueryAlarmCount (host/ws/input.h) counts it.
BOOL VellAlarm(ULONG style);
