#pragma once
// Menus (class VC_MENU): pop-up menus, their submenus, and menu bars. A menu is a window whose items
// the menu procedure keeps; every operation on it is a message through its procedure chain, so a
// subclass can intercept any of it (a hidden pop-up intercepts VMM_ADJUSTPOS). On a display a pop-up
// shows as a QMenu and a menu bar as a QMenuBar, both rebuilt from the items the procedure keeps.
//
// A submenu is a menu window of its own: a child of the menu whose item carries it, with that menu
// as owner (a window not shown by itself). The menu's id is its window id; a menu bar is a menu
// with style VMS_ACTIONBAR, the child VFID_MENU of its frame.
//
// Notices: VM_INITMENU before a menu or pull-down shows, VM_PULLDOWNOPENING before a menu-bar
// pull-down opens, VM_MENUEND when a menu is dismissed (to the menu itself, then to the notice
// window), VM_COMMAND (posted, VCMDSRC_MENU) when an item is chosen. They go to the notice window:
// the first window of the owner chain, starting at the menu's owner, that is not a menu (for a
// pop-up, the owner VellPopupMenu was given).
//
// Messages 0x0100-0x011F.
#include "host/sys/module.h"
#include "host/ws/types.h"

// Menu styles (the low 16 bits of the window style).
enum : ULONG {
    VMS_ACTIONBAR = 0x0010, // a menu bar: its items are the titles of pull-downs
};

// Item styles.
enum : USHORT {
    VMIS_TEXT = 0x0001,
    VMIS_SEPARATOR = 0x0004,
    VMIS_SUBMENU = 0x0010, // the item carries a submenu (VellMenuItem::submenu)
};

// Item attributes.
enum : USHORT {
    VMIA_CHECKED = 0x2000,
    VMIA_DISABLED = 0x4000,
};

// Positions and the error answer.
constexpr int16_t VMIT_END = -1; // insert at the end
constexpr MRESULT VMIT_ERROR = MRESULT(-1); // no such item, or the operation failed

// One item, as VMM_INSERTITEM takes it and VMM_QUERYITEM fills it in.
struct VellMenuItem {
    int16_t position;  // place in its menu (VMIT_END to append); filled in by the query
    USHORT style;      // VMIS_*
    USHORT attribute;  // VMIA_*
    USHORT id;
    HWND submenu;      // with VMIS_SUBMENU: the submenu window
    ULONG handle;      // free for the program
};

// For messages that name an item by id: mp1 = VellMpFromShorts(id, TRUE to search submenus too).
enum : ULONG {
    // Inserts an item. mp1: const VellMenuItem*; mp2: const char* text ('~' marks the mnemonic;
    // NULL = empty). A submenu given becomes a child of this menu with this menu as owner. Result:
    // the position it took, or VMIT_ERROR.
    VMM_INSERTITEM = 0x0100,
    // Deletes the item and destroys its submenu. mp1: id, search flag. Result: the number of items
    // left in the menu that held it, or VMIT_ERROR when no item has that id.
    VMM_DELETEITEM = 0x0101,
    // Removes the item, leaving its submenu alive (a child of the object window). As VMM_DELETEITEM.
    VMM_REMOVEITEM = 0x0102,
    // Reads an item. mp1: id, search flag; mp2: VellMenuItem* to fill. Result: TRUE when found.
    VMM_QUERYITEM = 0x0103,
    // mp1, mp2: 0. Result: the number of items.
    VMM_QUERYITEMCOUNT = 0x0104,
    // mp1: a position. Result: the id of the item there, or VMIT_ERROR.
    VMM_ITEMIDFROMPOSITION = 0x0105,
    // mp1: id, search flag. Result: the item's position in the menu that holds it, or VMIT_ERROR.
    VMM_ITEMPOSITIONFROMID = 0x0106,
    // mp1: id, search flag; mp2: const char* new text. Result: TRUE when the item exists.
    VMM_SETITEMTEXT = 0x0107,
    // mp1: id (low short), buffer size (high short); mp2: char* buffer (cut to it, always
    // terminated). Searches submenus. Result: the length copied (0 when there is no such item).
    VMM_QUERYITEMTEXT = 0x0108,
    // mp1: id, search flag. Result: the length of the item's text in bytes, or VMIT_ERROR.
    VMM_QUERYITEMTEXTLENGTH = 0x0109,
    // mp1: id, search flag; mp2: VellMpFromShorts(mask, values) of VMIA_*. Result: TRUE when the
    // item exists.
    VMM_SETITEMATTR = 0x010A,
    // mp1: id, search flag; mp2: mask. Result: the item's attributes within the mask (0 when there
    // is no such item).
    VMM_QUERYITEMATTR = 0x010B,
    // Replaces an item's style, attribute, submenu and handle (id, position and text stay). mp1:
    // id, search flag; mp2: const VellMenuItem*. A submenu replaced is not destroyed. Result: TRUE
    // when the item exists.
    VMM_SETITEM = 0x010C,
    // The position and size a pop-up is about to take, asked before it shows (and by
    // VellQueryMenuSize). mp1: VellSwp* (in: screen position; cx or cy below 0 asks for the natural
    // size); the procedure may change it, and VSWP_HIDE in fl keeps the menu off the screen. Default:
    // fills in the natural size. Result: TRUE when the record is valid.
    VMM_ADJUSTPOS = 0x0110,
    // Deletes the item at a position and destroys its submenu (ids need not be unique: several
    // separators often share one). mp1: the position; mp2: 0. Result: the number of items left, or
    // VMIT_ERROR when there is no item there.
    VMM_DELETEITEMAT = 0x0111,
    // A menu bar takes the keyboard or gives it back (F10 in a frame does this). mp1: TRUE to take
    // it: the first pull-down's title is highlighted, not yet open; Left and Right move along the
    // titles, Down or Enter opens the pull-down, mnemonics choose, Escape gives the keyboard back.
    // FALSE gives it back to the window that had it. mp2: 0. Result: TRUE when the bar is in the
    // state asked for; FALSE for a menu that is no menu bar shown on a display.
    VMM_SELECTBAR = 0x0112,
    // mp1, mp2: 0. Result: the id of the title a menu bar highlights (while it has the keyboard or
    // a pull-down of it is open), or VMIT_ERROR when none is.
    VMM_QUERYSELITEMID = 0x0113,
};

// VellPopupMenu flags.
enum : ULONG {
    VPU_POSITIONONITEM = 0x0001, // the initial item (not the menu's corner) lies at the position
    VPU_HCONSTRAIN = 0x0002,     // keep the menu on the screen horizontally
    VPU_VCONSTRAIN = 0x0004,     // ... and vertically
    VPU_SELECTITEM = 0x0008,     // the initial item starts selected
    VPU_KEYBOARD = 0x0010,       // operable with the keyboard
    VPU_MOUSEBUTTON1 = 0x0020,   // operable with mouse button 1 (2, 3)
    VPU_MOUSEBUTTON2 = 0x0040,
    VPU_MOUSEBUTTON3 = 0x0080,
};

// The menu template id of the module as a menu window: a child of parent (HWND_OBJECT for a pop-up)
// with the template's id and, unless parent is a root window, parent as owner. Submenus, check
// marks and disabled items as the template says. 0 when the module has no such menu.
HWND VellLoadMenu(HWND parent, HMODULE module, ULONG id);

// Pops up the menu for owner at (x, y) in parent's coordinates (HWND_DESKTOP = screen): sends the
// owner VM_INITMENU, then asks the menu's chain for its position (VMM_ADJUSTPOS), then shows it
// unless the answer hides it; a hidden pop-up is dismissed at once (VM_MENUEND). initialItem: the
// id of the item the menu opens on (0 = the first). flags: VPU_*. Returns at once; the choice
// arrives as a posted VM_COMMAND. FALSE for an invalid window.
BOOL VellPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, ULONG initialItem, ULONG flags);
// The natural size of the menu, through its VMM_ADJUSTPOS. FALSE when the chain does not answer.
BOOL VellQueryMenuSize(HWND menu, LONG* cx, LONG* cy);
// Where the pop-up menu asked for now belongs (screen coordinates, the menu's top-left corner, the
// whole menu on the screen). While a window answers a context-menu request from the keyboard (the
// menu key or Shift+F10, VM_CONTEXTMENU with mp2 TRUE): beside what has the keyboard in it (a
// container's cursored record: to its right, else to its left), or by the window's top-left corner
// when nothing in it has. Otherwise at the pointer (to its left when the menu does not fit to its
// right, higher when it does not fit below). FALSE when pt is NULL.
BOOL VellQueryPopupPos(HWND menu, VellPoint* pt);
// Dismisses the menu and every menu opened from it (VM_MENUEND to each). FALSE when it is not up.
BOOL VellDismissMenu(HWND menu);
// TRUE while the menu is popped up (shown, or up without a display).
BOOL VellIsMenuUp(HWND menu);

// Synthetic input, for tests and scripted drivers: the user selects item id of the menu, which is
// up (a pop-up, or a pull-down or submenu open in it) or is a menu bar. An item with a submenu
// opens it (from a menu bar: VM_PULLDOWNOPENING, then VM_INITMENU); any other item is chosen: every
// menu of the session is dismissed (VM_MENUEND, innermost first) and VM_COMMAND is posted. The menu's
// model is driven directly; a QMenu showing follows. FALSE for a disabled item, a separator, an
// unknown id or a menu that is not up.
BOOL VellInputMenuItem(HWND menu, ULONG id);
