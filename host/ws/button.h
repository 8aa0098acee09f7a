#pragma once
// Buttons (class VC_BUTTON): push buttons and check boxes. A push button reports a click to its
// owner with VM_COMMAND (posted; mp1 = the button's id, mp2 = VCMDSRC_BUTTON); a check box with
// VM_CONTROL VBN_CLICKED (sent). On a display the peer is a QPushButton or QCheckBox; the check
// state lives in the host's model either way.
//
// Messages 0x0220-0x023F (of the 0x0200-0x02FF range).
#include "host/ws/types.h"

// Class styles (the low 16 bits of the window style): one kind, plus VBS_DEFAULT.
enum : ULONG {
    VBS_PUSHBUTTON = 0x0000,
    VBS_CHECKBOX = 0x0001,     // the owner sets the check mark itself
    VBS_AUTOCHECKBOX = 0x0002, // a click toggles the check mark, then tells the owner
    VBS_KINDMASK = 0x000F,
    VBS_DEFAULT = 0x0400, // the push button Enter presses in a dialog
};

enum : ULONG {
    // Clicks the button as the user would. mp1, mp2: 0. Result: TRUE (FALSE when disabled).
    VBM_CLICK = 0x0220,
    // mp1, mp2: 0. Result: 1 when the check box is checked, else 0.
    VBM_QUERYCHECK = 0x0221,
    // mp1: 1 checked, 0 not. Result: the previous state.
    VBM_SETCHECK = 0x0222,
    // mp1: TRUE makes the push button the default one (VBS_DEFAULT), FALSE ordinary. Result: TRUE.
    VBM_SETDEFAULT = 0x0223,
};

// Notification codes (high short of mp1 of VM_CONTROL; mp2: the button window).
enum : USHORT {
    VBN_CLICKED = 1, // a check box was clicked (its new state is already set for VBS_AUTOCHECKBOX)
};
