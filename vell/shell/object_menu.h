#pragma once
// The object pop-up menu of the shell's view frames (VELL_MENU_OBJECTPOPUP): built for the
// selected objects or for the view's own object, shaped by the classes' menu hooks, and its
// commands carried out.
#include <vector>

#include "host/objects/objects.h"
#include "host/ws/container.h"

namespace vell::shell {

// Builds the menu for the record (its selection) or, with no record, for the view's object, and
// pops it up where VellQueryPopupPos says (beside the focused record when the keyboard asked for
// it), or at the screen point given, on its first item. Returns the menu window (0 when the frame
// is no registered view).
HWND popUpObjectMenu(HWND frame, HWND client, VellRecordCore* record, const VellPoint* at = nullptr);
// The VELL_MENU_* groups of items the menu for these objects offers: what all of them allow, as
// their classes filter it.
ULONG objectMenuFlags(const std::vector<VellObject*>& objects, HWND client);
// The menu's Delete: each object in turn (no confirmation). FALSE when one of them stayed.
bool deleteObjects(const std::vector<VellObject*>& objects);
// A command from the last menu of the frame: TRUE when it was the menu's (carried out, or handed
// to the class's vellMenuItemSelected).
bool objectMenuCommand(HWND frame, USHORT id);
// Help for an item of the last menu: the class's vellMenuItemHelpSelected, else the shell's help.
bool objectMenuHelp(HWND frame, USHORT id);
// An object's help panel (F1 on it), the help index when it has none that shows.
bool objectHelp(VellObject* o);
// The Help menu's Help index, General help, Using help and Keys help of a view with a menu bar
// (the Group View passes them on); false for any other id.
bool helpCommand(HWND frame, USHORT id);
// The frame goes: its menu state goes with it.
void forgetObjectMenu(HWND frame);

// Selects every record of the container, or none.
void selectAll(HWND cnr, bool on);

} // namespace vell::shell
