#pragma once
// The host message set, by role. Every host message has a number below VM_USER; numbers from
// VM_USER up belong to the window classes of programs. For each message: what mp1 and mp2 carry and
// what the result means. "Default" is what the host's default procedures do with it.
//
// Number ranges: 0x0000-0x00FF core windows and frames (this header), 0x0100-0x01FF menus,
// 0x0200-0x02FF buttons, static texts and entry fields, 0x0300-0x03FF containers, 0x0400-0x04FF
// drag and drop, 0x0500-0x05FF dialogs and message boxes, 0x0E00-0x0EFF the host shell's own
// requests to its views. Each control's header declares its range.
#include "host/ws/types.h"

constexpr ULONG VM_USER = 0x1000;

enum : ULONG {
    // --- Life of a window ---------------------------------------------------------------------
    // Does nothing. mp1, mp2: free for the sender (a view may answer an identification value for a
    // nonzero mp1). Result: 0 by default.
    VM_NULL = 0x0000,
    // The window was made and linked into the tree. mp1: the creation data given to
    // VellCreateWindow; mp2: const VellCreateInfo*. Result: TRUE aborts the creation (the window is
    // destroyed and VellCreateWindow returns 0).
    VM_CREATE = 0x0001,
    // The window is about to be destroyed; it and all its children still exist and are usable.
    // Sent to a window before any of its children is destroyed. mp1, mp2: 0. Result: ignored.
    VM_DESTROYING = 0x0002,
    // Last message of a window: its children are gone; the handle stays valid until it returns.
    // mp1, mp2: 0. Result: ignored.
    VM_DESTROY = 0x0003,
    // A request to close (from the user, the window manager or a program). mp1, mp2: 0.
    // Default: a frame destroys itself; other windows ignore it. Result: 0.
    VM_CLOSE = 0x0004,
    // Ends a message loop: VellGetMsg returns FALSE when it takes this message. Posted to a queue
    // (hwnd 0). mp1, mp2: 0.
    VM_QUIT = 0x0005,

    // --- Window state (notices; sent after the change) ------------------------------------------
    // Draw the window. mp1: HPS for this paint; mp2: const VellRect* area to draw (window
    // coordinates). Only windows with a Qt peer receive it. Result: ignored.
    VM_PAINT = 0x0010,
    // Size changed. mp1: old (cx, cy) as two shorts; mp2: new (cx, cy). Default: a frame re-formats.
    VM_SIZE = 0x0011,
    // Position changed (relative to the parent). mp1, mp2: 0.
    VM_MOVE = 0x0012,
    // Visibility changed. mp1: TRUE shown, FALSE hidden. mp2: 0.
    VM_SHOW = 0x0013,
    // Enabled state changed. mp1: TRUE enabled, FALSE disabled. mp2: 0.
    VM_ENABLE = 0x0014,
    // A frame became the active top-level window or stopped being it. mp1: TRUE activated, FALSE
    // deactivated; mp2: the other frame (or 0).
    VM_ACTIVATE = 0x0015,
    // The input focus moved. mp1: the other window (the one losing the focus when gaining it, and
    // the reverse); mp2: TRUE when this window gains the focus, FALSE when it loses it.
    VM_SETFOCUS = 0x0016,
    // Set the window text (VellSetWindowText sends it, so a subclass can intercept). mp1: const
    // char* new text (NULL = empty); mp2: 0. Default: stores the text. Result: TRUE when stored.
    VM_SETTEXT = 0x0017,
    // Timer expiry, posted. mp1: timer id (low short); mp2: 0.
    VM_TIMER = 0x0018,
    // A presentation parameter of the window changed (its own, or one it inherits). mp1: the
    // VPP_* id; mp2: 0. Result: ignored.
    VM_PRESPARAMCHANGED = 0x0019,

    // --- Mouse and keyboard input (result TRUE = handled; FALSE lets the Qt peer handle the event
    //     natively, e.g. a native control) ---------------------------------------------------
    // mp1: pointer position in window coordinates (VellMpFromPoint; VellMpLoSigned = x,
    // VellMpHiSigned = y); mp2: high short = VKF_* key flags held, low short = 0.
    VM_MOUSEMOVE = 0x0020,
    VM_BUTTON1DOWN = 0x0021,
    VM_BUTTON1UP = 0x0022,
    VM_BUTTON1DBLCLK = 0x0023,
    VM_BUTTON2DOWN = 0x0024,
    VM_BUTTON2UP = 0x0025,
    VM_BUTTON2DBLCLK = 0x0026,
    VM_BUTTON3DOWN = 0x0027,
    VM_BUTTON3UP = 0x0028,
    VM_BUTTON3DBLCLK = 0x0029,
    // A key went down or up, sent to the focus window. mp1: low short = VKC_* flags, high short =
    // repeat count; mp2: low short = the character (Unicode, when VKC_CHAR), high short = VVK_*
    // virtual key (when VKC_VIRTUALKEY). Default: passed to the owner and its answer returned
    // (FALSE when there is no owner).
    VM_CHAR = 0x002A,
    // Context menu request. mp1: position in window coordinates (as VM_MOUSEMOVE), mp2: TRUE when
    // requested from the keyboard. Result: TRUE when handled.
    VM_CONTEXTMENU = 0x002B,
    // A control asks its owner which pointer to show over it. mp1: low short = the control's id;
    // mp2: HPOINTER the control would show. Result: the HPOINTER to show (default: mp2).
    VM_CONTROLPOINTER = 0x002C,

    // --- Commands and notices to owners ---------------------------------------------------------
    // A command from a menu, button or accelerator, sent (or posted) to the owner.
    // mp1: low short = command id; mp2: low short = VCMDSRC_*, high short = TRUE when the pointer
    // chose it. Default: a frame passes it to its client. Result: 0.
    VM_COMMAND = 0x0030,
    // A control's notification to its owner. mp1: low short = control id, high short =
    // notification code (the control's own); mp2: notification data. Result: per notification.
    // Default: a frame passes it to its client; otherwise 0.
    VM_CONTROL = 0x0031,
    // A system command. mp1: low short = VSC_*; mp2: as for VM_COMMAND. Default (frame): carries it
    // out (VSC_CLOSE only while the close command is enabled: it sends VM_CLOSE). Result: 0.
    VM_SYSCOMMAND = 0x0032,
    // Help requested. mp1: low short = id of the item or control; mp2: as for VM_COMMAND. Default: a
    // frame passes it to its client.
    VM_HELP = 0x0033,
    // A menu is about to be shown; sent to the menu's owner. mp1: low short = menu id; mp2: menu
    // window. Result: 0.
    VM_INITMENU = 0x0034,
    // A menu-bar pull-down is about to open; sent to the menu bar's owner. mp1: the menu bar
    // window; mp2: position (index) of the pull-down's item in the menu bar. Result: 0.
    VM_PULLDOWNOPENING = 0x0035,
    // A menu was dismissed; sent to its owner. mp1: low short = menu id; mp2: menu window.
    VM_MENUEND = 0x0036,
    // Owner drawing of an item of a control; sent to the control's owner. mp1: low short = the
    // control's id; mp2: the control's draw-item record. Result: TRUE when the owner drew it.
    VM_DRAWITEM = 0x0037,
    // Save your settings (position and the like): the session asks every frame when it ends, and a
    // frame on the desktop is sent it as it is destroyed, before VM_DESTROYING (a view closed and
    // opened again comes back as it was). mp1, mp2: 0.
    VM_SAVEAPPLICATION = 0x0038,

    // --- Frames ---------------------------------------------------------------------------------
    // How many position records VM_FORMATFRAME produces. mp1, mp2: 0. Result: the count. Default
    // (frame): one for the menu bar when there is one, and one for the client when there is one.
    VM_QUERYFRAMECTLCOUNT = 0x0040,
    // Lay out the frame controls. mp1: VellSwp* array with room for the VM_QUERYFRAMECTLCOUNT
    // count; mp2: const VellRect* area to lay out in frame coordinates (NULL = the whole frame).
    // Result: records filled. Default: the menu bar first, the client's record always last; the
    // records are only computed, the caller applies them (VellSetMultWindowPos). A subclass that
    // adds controls lets the default fill its records, then appends its own after them.
    VM_FORMATFRAME = 0x0041,
    // Convert between the frame rectangle and the client rectangle. mp1: VellRect* (in: one,
    // out: the other); mp2: TRUE = given the frame, compute the client; FALSE = the reverse.
    // Result: TRUE on success.
    VM_CALCFRAMERECT = 0x0042,
    // Frame controls were added, removed or changed: re-format and apply. mp1: VFCF_* of what
    // changed (0 = just re-format); mp2: 0.
    VM_UPDATEFRAME = 0x0043,
    // The frame is being minimised, maximised or restored. mp1: VellSwp* with VSWP_MINIMIZE,
    // VSWP_MAXIMIZE or VSWP_RESTORE; mp2: 0. Result: TRUE refuses the change.
    VM_MINMAXFRAME = 0x0044,
    // Which icon the frame shows. mp1, mp2: 0. Result: HPOINTER (0 = none).
    VM_QUERYICON = 0x0045,
    // Set the frame's icon. mp1: HPOINTER; mp2: 0. Result: TRUE.
    VM_SETICON = 0x0046,
};

// Where a command came from (low short of mp2 of VM_COMMAND, VM_SYSCOMMAND, VM_HELP).
enum : USHORT {
    VCMDSRC_OTHER = 0,
    VCMDSRC_MENU = 1,
    VCMDSRC_BUTTON = 2,
    VCMDSRC_ACCELERATOR = 3,
};

// System commands (low short of mp1 of VM_SYSCOMMAND).
enum : USHORT {
    VSC_CLOSE = 1,
    VSC_MINIMIZE = 2,
    VSC_MAXIMIZE = 3,
    VSC_RESTORE = 4,
    VSC_HIDE = 5,
};

// Key flags held during mouse messages (high short of mp2).
enum : USHORT {
    VKF_SHIFT = 0x0001,
    VKF_CTRL = 0x0002,
    VKF_ALT = 0x0004,
};

// VM_CHAR flags (low short of mp1).
enum : USHORT {
    VKC_CHAR = 0x0001,       // mp2's low short is a character
    VKC_VIRTUALKEY = 0x0002, // mp2's high short is a VVK_* key
    VKC_KEYUP = 0x0004,      // the key was released (otherwise pressed)
    VKC_PREVDOWN = 0x0008,   // the key was down already (auto-repeat)
    VKC_SHIFT = 0x0010,
    VKC_CTRL = 0x0020,
    VKC_ALT = 0x0040,
};

// Virtual keys (high short of mp2 of VM_CHAR).
enum : USHORT {
    VVK_NONE = 0,
    VVK_BACKSPACE = 1,
    VVK_TAB = 2,
    VVK_BACKTAB = 3,
    VVK_NEWLINE = 4, // Return
    VVK_ENTER = 5,   // keypad Enter
    VVK_ESC = 6,
    VVK_SPACE = 7,
    VVK_INSERT = 8,
    VVK_DELETE = 9,
    VVK_HOME = 10,
    VVK_END = 11,
    VVK_PAGEUP = 12,
    VVK_PAGEDOWN = 13,
    VVK_LEFT = 14,
    VVK_UP = 15,
    VVK_RIGHT = 16,
    VVK_DOWN = 17,
    VVK_SHIFT = 18,
    VVK_CTRL = 19,
    VVK_ALT = 20,
    VVK_MENU = 21,
    VVK_F1 = 0x20, // VVK_F1 + n - 1 for Fn, n = 1..12
    VVK_F12 = 0x2B,
};
