#pragma once
// Message boxes of the host window system. A box is described by one record and shown modally; the
// call returns the button the user pressed. Where no display is available the box is written to
// standard error and answered with its default button, so nothing ever waits for a user who is not
// there.
//
//   VellMsgBox box{.caption = "Invalid List", .text = "ExListCount", .id = 20,
//                  .icon = VELL_MB_ICON_INFORMATION};
//   ULONG pressed = VellShowMessageBox(&box);
#include "host/types.h"

// Button sets. The default button is counted in the order listed (1 = first).
enum VellMbButtons : ULONG {
    VELL_MB_OK = 1,
    VELL_MB_OK_CANCEL = 2,
    VELL_MB_YES_NO = 3,
    VELL_MB_YES_NO_CANCEL = 4,
    VELL_MB_RETRY_CANCEL = 5,
    VELL_MB_ABORT_RETRY_IGNORE = 6,
    VELL_MB_CANCEL = 7,
    VELL_MB_ENTER = 8,
    VELL_MB_ENTER_CANCEL = 9,
};

enum VellMbIcon : ULONG {
    VELL_MB_ICON_NONE = 0,
    VELL_MB_ICON_INFORMATION = 1,
    VELL_MB_ICON_WARNING = 2,
    VELL_MB_ICON_ERROR = 3,
    VELL_MB_ICON_QUESTION = 4,
};

enum VellMbModality : ULONG {
    VELL_MB_APPLICATION_MODAL = 0, // blocks the application's other windows
    VELL_MB_SYSTEM_MODAL = 1,      // additionally stays above every other window
};

// What VellShowMessageBox returns: the button pressed, or VELL_MBID_ERROR for a box that could not
// be shown (no record, unknown button set or icon, default button outside the set).
enum VellMbResult : ULONG {
    VELL_MBID_ERROR = 0,
    VELL_MBID_OK = 1,
    VELL_MBID_CANCEL = 2,
    VELL_MBID_YES = 3,
    VELL_MBID_NO = 4,
    VELL_MBID_RETRY = 5,
    VELL_MBID_ABORT = 6,
    VELL_MBID_IGNORE = 7,
    VELL_MBID_ENTER = 8,
};

struct VellMsgBox {
    HWND parent = HWND_DESKTOP;
    HWND owner = HWND_DESKTOP;
    const char* caption = ""; // NULL counts as empty
    const char* text = "";    // NULL counts as empty
    ULONG id = 0;             // window identifier of the box
    VellMbButtons buttons = VELL_MB_OK;
    VellMbIcon icon = VELL_MB_ICON_NONE;
    ULONG defaultButton = 1; // 1-based position in the button set
    VellMbModality modality = VELL_MB_APPLICATION_MODAL;
    BOOL movable = TRUE;
};

// Shows the box and waits for the answer. Safe to call from any thread.
ULONG VellShowMessageBox(const VellMsgBox* box);
