#pragma once
// Static texts (class VC_STATIC): a label showing its window text, and group boxes. They take no
// input. On a display the peer is a QLabel (or QGroupBox).
//
// No messages of their own: VM_SETTEXT changes the text.
#include "host/ws/types.h"

// Class styles (the low 16 bits of the window style): one kind, plus alignment and wrapping.
enum : ULONG {
    VSS_TEXT = 0x0001,
    VSS_GROUPBOX = 0x0002,
    VSS_KINDMASK = 0x000F,
    VSS_CENTER = 0x0100,
    VSS_RIGHT = 0x0200,
    VSS_VCENTER = 0x0400,
    VSS_BOTTOM = 0x0800,
    VSS_WORDBREAK = 0x1000, // wrap long text at word boundaries
};
