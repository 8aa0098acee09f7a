#pragma once
// The host shell's handling of registered object views. Every frame given to
// VellObject::vellRegisterView is subclassed once with the shell's view frame procedure, which
// keeps the procedure it replaced and passes on what it does not handle. A class's own view that
// subclasses the frame again (after registering it) passes its unhandled messages on to the
// shell's procedure and so gets everything below:
//
// - VM_SAVEAPPLICATION: the shell sends it to every registered frame when it ends (and when
//   VellSaveApplicationViews is called), on the frame's thread, and the window system sends it to
//   a frame as it is destroyed (a view closed). The shell's procedure answers 0 for views it does
//   not own; its own views store their position and settings.
// - VM_SHELL_REMOVERECORD: the shell's request to take an object's record out of the frame's
//   client (sent when the object is destroyed while its record stands in a container). The
//   shell's procedure asks the record's object to remove itself from the container
//   (vellCnrRemoveObject) and answers 0.
// - VM_CONTROL from the client container: enter opens the object (its default view; data files in
//   their program; programs started; shadows open their target; templates make a new object);
//   the context-menu request builds and pops up the object pop-up menu (VELL_MENU_OBJECTPOPUP)
//   for the selected records or for the background; a drag start drags the selected records;
//   drag over and drop go to the target object's vellDragOver / vellDrop.
// - VM_CHAR that the client container passes up while it has the focus: Delete (no Shift, Ctrl or
//   Alt) deletes the selected objects as the pop-up menu's Delete does, with a note alarm instead
//   when the menu would offer no Delete for them (or one of them could not be deleted); afterwards
//   the record that took the first deleted one's place is selected and cursored. With nothing
//   selected the key passes on. F10 alone in a frame without a menu bar pops up the view's own
//   menu (the one the container's background gives) by the container's top-left corner, its first
//   item highlighted.
// - VM_COMMAND with the pop-up menu's items (below): carried out for the objects the menu was
//   built for.
// - VM_DESTROYING: the registration ends. (A view that puts the frame class's own procedure back
//   during its tear-down still passes VM_DESTROYING on, so the shell sees it.)
//
// The use list stays the registering caller's: vellRegisterView adds no use item. The shell's own
// views add an open-view item (kind VELL_USAGE_OPENVIEW) and remove it when their frame goes.
// Messages 0x0E00-0x0EFF are the shell's requests to its view frames.
#include "host/sys/module.h"
#include "host/types.h"
#include "host/ws/types.h"

class VellObject;
struct VellRecordCore;

enum : ULONG {
    // Take an object's record out of the frame's client. mp1: VellRecordCore* (an object record,
    // VellQueryRecordObject names its object); mp2: the container it stands in (0 = the client).
    // Result: 0.
    VM_SHELL_REMOVERECORD = 0x0E00,
    // Open the selected objects of the client as enter would (the first parameter, when nonzero,
    // is the record to open instead). mp2: 0. Result: TRUE when something was opened.
    VM_SHELL_OPENRECORD = 0x0E01,
    // Start direct editing of an object's title in the client (a new object the user just made
    // names itself there). mp1: HOBJECT; mp2: 0. The record is selected alone and cursored first.
    // Result: TRUE when the editing opened (FALSE when the record is not in the client).
    VM_SHELL_EDITTITLE = 0x0E02,
};

// --- The object pop-up menu ----------------------------------------------------------------------
// The menu's id (its window id). Built for the selected objects (or the record under the pointer)
// or, over the background, for the view's own object (the folder).
constexpr ULONG VELL_MENU_OBJECTPOPUP = 0x8020;

// Item ids of the object pop-up menu. The submenus' items have the submenu's id as their
// menu's id. Items that do not apply are removed, not disabled.
enum : USHORT {
    VELL_MI_SELECT = 4,          // submenu: Select all (VELL_MI_SELECTALL), Deselect all
    VELL_MI_SORT = 5,            // submenu: by name (VELL_MI_SORTNAME), by type
    VELL_MI_ARRANGE = 309,       // lay the icons out again
    VELL_MI_REFRESH = 503,       // read the folder again
    VELL_MI_OPEN = 0x7001,       // submenu: one item per view (the item id is 0x7000 + view id)
    VELL_MI_CREATESHADOW = 0x7101,
    VELL_MI_COPY = 0x7102,       // copy into the folder chosen in a dialog (or the same folder)
    VELL_MI_MOVE = 0x7103,
    VELL_MI_DELETE = 0x7104,     // data files and emptied folders go to the trash
    VELL_MI_CREATEANOTHER = 0x7105, // a template: a new object from it in the same folder
    VELL_MI_CREATENEW = 0x7107,  // background submenu: a new folder, text file, object of a folder
                                 // class, or from each template, made in the folder and named there
    VELL_MI_SELECTALL = 0x7201,
    VELL_MI_DESELECTALL = 0x7202,
    VELL_MI_SORTNAME = 0x7211,
    VELL_MI_SORTTYPE = 0x7212,
    VELL_MI_WINDOW = 32809,      // submenu: the open views of the object (restore), the window list
    VELL_MI_WINDOWLIST = 0x7106, // in the Window submenu: every open view (VellOpenWindowList)
    VELL_MI_CLOSE = 32772,       // close the view the menu was raised in
    VELL_MI_HELPINDEX = 32787,   // the shell's help index
    // The Help menu of a view with a menu bar, passed to the host's frame procedure as commands.
    VELL_MI_HELPUSING = 601,     // how the help window works
    VELL_MI_HELPGENERAL = 602,   // what the view is: its object's help
    VELL_MI_HELPKEYS = 603,      // the keys
};
// The Open submenu's item for a view id.
constexpr USHORT VellOpenItemId(ULONG view) { return USHORT(0x7000 + view); }

// Flags vellFilterPopupMenu gets and returns: each names a group of items of the menu. A class
// clears a flag to take the items away.
enum : ULONG {
    VELL_MENU_OPEN = 0x0001,
    VELL_MENU_COPY = 0x0002,
    VELL_MENU_MOVE = 0x0004,
    VELL_MENU_SHADOW = 0x0008,
    VELL_MENU_DELETE = 0x0010,
    VELL_MENU_CREATEANOTHER = 0x0020,
    VELL_MENU_HELP = 0x0040,
    VELL_MENU_VIEWITEMS = 0x0080, // the background's Refresh, Select, Sort, Arrange
    VELL_MENU_WINDOW = 0x0100,    // Window submenu and Close
    VELL_MENU_CREATENEW = 0x0200, // the background's Create new submenu
};

// --- Functions -------------------------------------------------------------------------------------

// The object a frame was registered for (0 when the frame is not a registered view).
VellObject* VellQueryViewObject(HWND frame);
// Sends VM_SAVEAPPLICATION to every registered frame; returns how many were sent it.
ULONG VellSaveApplicationViews();
// What the minimise button of the object's views does: VELL_MINWIN_MINIMIZE or VELL_MINWIN_HIDE
// (host/objects/filesystem.h). A folder's own choice, else its class's; other objects minimise.
ULONG VellQueryMinWindowAction(VellObject* object);
// The frame controls for that: VFCF_HIDEBUTTON or VFCF_MINBUTTON.
ULONG VellMinWindowButton(VellObject* object);
// Gets a view of the object out of the way as its minimise button does: minimised, or hidden (the
// window list still reaches a hidden view). FALSE for an invalid frame.
BOOL VellMinimizeView(HWND frame, VellObject* object);
// Opens the shell's window list: every open view, minimised and hidden ones included; Enter or a
// double click on one restores and activates it. Returns its frame (the open one brought forward).
HWND VellOpenWindowList();

// Inserts the items of a module's menu template into menu, at position (VMIT_END = at the end),
// into the submenu carried by item submenuId when that is nonzero (searching submenus). Submenus
// of the template come along. FALSE when the template or the submenu is missing.
BOOL VellInsertModuleMenu(HWND menu, HMODULE module, ULONG menuResId, USHORT submenuId, int16_t position);
