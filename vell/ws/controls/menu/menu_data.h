#pragma once
// Inside the menu control: the items a menu window keeps, and what the procedure, the pop-up
// sessions and the Qt peers share.
#include <string>
#include <vector>

#include "host/ws/menu.h"

namespace vell::ws::menu {

struct Item {
    USHORT style = VMIS_TEXT;
    USHORT attribute = 0;
    USHORT id = 0;
    HWND submenu = 0;
    ULONG handle = 0;
    std::string text;
};

struct MenuData {
    std::vector<Item> items;
};

// The items of a menu window (its first window word), or null for a window that is not a menu.
MenuData* dataOf(HWND menu);

// Where an item lives: the menu that holds it and its index there.
struct Found {
    HWND menu = 0;
    size_t index = 0;
    Item* item = nullptr;
};
// The first item with that id, in order; with search, also inside submenus (depth first).
Found findItem(HWND menu, USHORT id, bool search);

// The window that hears the menu's notices and commands: the first window of the owner chain,
// from the menu's owner on, that is not a menu (0 when there is none).
HWND noticeWindowOf(HWND menu);

// The natural size of the menu as it would show (Qt's size with a QApplication, else an estimate).
void naturalSize(HWND menu, LONG& cx, LONG& cy);

// The items of the menu changed: a menu bar on screen, or a pop-up showing, follows.
void itemsChanged(HWND menu);

// A pull-down or submenu of an item opens: the notices, and the submenu that is open now (it may
// have been replaced while its owner prepared it). 0 when the item has no submenu any more.
HWND openSubmenu(HWND menu, USHORT itemId);
// The user chose an item: every menu of the session is dismissed, then VM_COMMAND is posted.
void itemChosen(HWND menu, USHORT itemId);
// A menu showing in its own right was dismissed (a pop-up or one of its submenus, a pull-down):
// VM_MENUEND to it and its notice window, once.
void menuClosed(HWND menu);
// The session the menu belongs to: its root (the pop-up or menu bar), or 0 when it is not up.
HWND sessionRootOf(HWND menu);

// Registration of the class and its peers.
void registerPeers();
// Qt side of a pop-up session: shows the menu at the screen position (with the initial item),
// returning false when there is no display to show it on.
bool showPopup(HWND menu, LONG x, LONG y, USHORT initialItem, ULONG flags);
// Qt side of dismissing: hides whatever shows of the session.
void hidePopup(HWND root);
// Synthetic input opening a submenu of a pop-up that shows on the screen: the submenu's QMenu pops
// up beside its item, as the user would see it (its opening runs openSubmenu). False when menu is
// not showing, or the submenu did not open.
bool showSubmenu(HWND menu, USHORT itemId);

// Qt side of a menu bar's keyboard use (VMM_SELECTBAR): false when the bar does not show.
bool barKeyboard(HWND bar, bool on);
// The id of the highlighted title of a menu bar on the screen, or -1.
int barHighlighted(HWND bar);

// '~' mnemonics to Qt's '&' (a literal '&' doubled).
std::string qtMnemonicText(const std::string& text);

} // namespace vell::ws::menu
