#pragma once
// Frames: top-level windows with frame controls, laid out by the frame procedure of class VC_FRAME.
// On a display a frame is a real top-level window: the window manager draws its title bar, border
// and buttons; the frame lays out the controls inside it (menu bar, client and any a subclass adds)
// through VM_FORMATFRAME. Headless, the frame behaves the same without being seen.
#include "host/sys/module.h"
#include "host/ws/types.h"

// Frame control flags: which controls and decorations a frame has.
enum : ULONG {
    VFCF_TITLEBAR = 0x0001,
    VFCF_SYSMENU = 0x0002, // the window menu, with a Close item (VellEnableCloseCommand)
    VFCF_MENU = 0x0004,    // a menu bar, from the resources given at creation
    VFCF_SIZEBORDER = 0x0008,
    VFCF_MINBUTTON = 0x0010,
    VFCF_MAXBUTTON = 0x0020,
    VFCF_HIDEBUTTON = 0x0040,    // a hide button in place of the minimise button
    VFCF_BORDER = 0x0080,        // a thin border that does not size
    VFCF_ICON = 0x0100,          // the frame's icon, from the resources
    VFCF_SHELLPOSITION = 0x0200, // place the new frame at the host's default position and size
    VFCF_TASKLIST = 0x0400,
    // The desktop's own window: no decorations, kept below every other window by the window
    // manager, over the screen's work area and following its changes.
    VFCF_DESKTOP = 0x0800,
};

// Ids of frame controls, children of their frame.
enum : ULONG {
    VFID_CLIENT = 0x7F00,
    VFID_MENU = 0x7F01,
    VFID_SYSMENU = 0x7F02,
    VFID_TITLEBAR = 0x7F03,
    VFID_MINMAX = 0x7F04,
};

// Creation data of a VC_FRAME window (VellCreateWindow's createData; NULL = VFCF_TITLEBAR |
// VFCF_SYSMENU | VFCF_SIZEBORDER | VFCF_MINBUTTON | VFCF_MAXBUTTON without resources).
struct VellFrameCData {
    ULONG cb;          // sizeof(VellFrameCData)
    ULONG flags;       // VFCF_*
    HMODULE resources; // module of the menu bar and icon resources (NULL = none)
    ULONG resId;       // their id
};

// Creates a frame and, when clientClass is given, its client (id VFID_CLIENT, owner the frame,
// filling the frame). The frame is created hidden; style VWS_VISIBLE shows it once complete.
// *flags: VFCF_*. client (may be NULL) receives the client window. 0 on failure.
HWND VellCreateFrame(HWND parent, ULONG style, const ULONG* flags, const char* clientClass, const char* title,
                     ULONG clientStyle, HMODULE resources, ULONG resId, HWND* client);
// The frame controls the frame was created with (VFCF_*); 0 for a window that is not a frame.
ULONG VellQueryFrameFlags(HWND frame);

// Re-formats the frame: asks VM_QUERYFRAMECTLCOUNT, then VM_FORMATFRAME, and applies the records.
BOOL VellFormatFrame(HWND frame);
// Frame rectangle to client rectangle (clientFromFrame TRUE) or the reverse, by VM_CALCFRAMERECT.
BOOL VellCalcFrameRect(HWND frame, VellRect* rect, BOOL clientFromFrame);

// The Close item of the frame's window menu: disabled, VSC_CLOSE does nothing (and on a display the
// window manager's close button does nothing).
BOOL VellEnableCloseCommand(HWND frame, BOOL enable);
BOOL VellIsCloseCommandEnabled(HWND frame);

// The host's position and size for the next new top-level window: a cascade down and to the right
// from near the top left of the screen (right of the desktop's first column of icons), starting
// over when it would leave the screen. Each call takes the
// next place.
BOOL VellQueryDefaultPos(VellSwp* swp);

// Stores the frame's position, size and state (minimised, maximised, the restored rectangle) in the
// user profile under app/key. FALSE when the profile cannot be written.
BOOL VellStoreWindowPos(const char* app, const char* key, HWND frame);
// Restores what VellStoreWindowPos stored and shows the frame in its stored state. FALSE (frame
// unchanged) when the key is missing (VWSERR_NOT_FOUND) or holds data of another size or version
// (VWSERR_BAD_DATA).
BOOL VellRestoreWindowPos(const char* app, const char* key, HWND frame);
