#pragma once
// The host shell's object pop-up menu as the folder's menu hooks and the Group View's pull-downs
// see it: the menu's id, the ids of the host items they look for, and the menu flag of the Copy
// item. These mirror the host's own definitions of its pop-up menu.
#include "host/types.h"

enum : USHORT {
    EXHOST_MI_SELECT = 4,          // submenu: Select all, Deselect all
    EXHOST_MI_SORT = 5,            // submenu of sort orders
    EXHOST_MI_ARRANGE = 309,
    EXHOST_MI_REFRESH = 503,
    EXHOST_MI_OPEN = 0x7001,       // the Open submenu
    EXHOST_MI_SELECTALL = 0x7201,
    EXHOST_MI_DESELECTALL = 0x7202,
    EXHOST_MI_WINDOW = 32809,      // submenu of the object's open views
    EXHOST_MI_CLOSE = 32772,
};
constexpr ULONG EXHOST_MENU_COPY = 0x0002; // the vellFilterPopupMenu flag of the Copy item
