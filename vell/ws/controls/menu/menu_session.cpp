// Menus that are up: pop-ups with the submenus opened from them, and the pull-downs of menu bars.
// The notices (initialisation, pull-down opening, end, command) come from here, whether the user
// works a QMenu or a test drives the menu with synthetic input.
#include <algorithm>
#include <map>
#include <mutex>

#include "host/ws/frame.h"
#include "host/ws/input.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/menu/menu_data.h"
#include "vell/ws/table.h"

namespace vell::ws::menu {
namespace {

struct Session {
    bool bar = false;
    std::vector<HWND> open; // showing menus, outermost first (a menu bar itself is not in it)
};

std::mutex g_m;
std::map<HWND, Session> g_sessions; // by root: the pop-up, or the menu bar

bool isBar(HWND menu) {
    return dataOf(menu) && (VellQueryWindowStyle(menu) & VMS_ACTIONBAR);
}

ULONG idOf(HWND menu) {
    return VellQueryWindowULong(menu, VWW_ID);
}

void sendEnd(HWND menu) {
    if (!VellIsWindow(menu)) return;
    ULONG id = idOf(menu);
    HWND notice = noticeWindowOf(menu);
    VellSendMsg(menu, VM_MENUEND, id, menu); // the menu itself hears it first
    if (notice) VellSendMsg(notice, VM_MENUEND, id, menu);
}

// Closes the menus of the session from index on, innermost first; the session ends when nothing
// of it shows any more.
void closeFrom(HWND root, size_t index) {
    std::vector<HWND> closing;
    {
        std::lock_guard<std::mutex> lock(g_m);
        auto it = g_sessions.find(root);
        if (it == g_sessions.end() || index >= it->second.open.size()) return;
        closing.assign(it->second.open.begin() + index, it->second.open.end());
        it->second.open.resize(index);
        if (it->second.open.empty()) g_sessions.erase(it);
    }
    for (auto m = closing.rbegin(); m != closing.rend(); ++m)
        sendEnd(*m);
}

// Where the menu shows in a session: (root, index), or root 0.
std::pair<HWND, size_t> placeOf(HWND menu) {
    std::lock_guard<std::mutex> lock(g_m);
    for (auto& [root, s] : g_sessions) {
        auto it = std::find(s.open.begin(), s.open.end(), menu);
        if (it != s.open.end()) return {root, size_t(it - s.open.begin())};
    }
    return {0, 0};
}

void dismissAll(HWND root) {
    closeFrom(root, 0);
    hidePopup(root);
}

void keepOnScreen(VellSwp& swp, ULONG flags) {
    LONG scx = VellQuerySysValue(VSV_CXSCREEN), scy = VellQuerySysValue(VSV_CYSCREEN);
    if (flags & VPU_HCONSTRAIN) swp.x = std::max<LONG>(0, std::min(swp.x, scx - swp.cx));
    if (flags & VPU_VCONSTRAIN) swp.y = std::max<LONG>(0, std::min(swp.y, scy - swp.cy));
}

} // namespace

HWND sessionRootOf(HWND menu) {
    {
        std::lock_guard<std::mutex> lock(g_m);
        if (g_sessions.count(menu)) return menu;
    }
    return placeOf(menu).first;
}

HWND openSubmenu(HWND menu, USHORT itemId) {
    Found f = findItem(menu, itemId, false);
    if (!f.item || !f.item->submenu || (f.item->attribute & VMIA_DISABLED)) return 0;
    bool bar = isBar(menu);
    if (bar) {
        closeFrom(menu, 0); // the pull-down open before ends first
        // The owner may fill or replace the pull-down now, so it is looked up again afterwards.
        if (HWND notice = noticeWindowOf(menu)) VellSendMsg(notice, VM_PULLDOWNOPENING, menu, f.index);
        f = findItem(menu, itemId, false);
        if (!f.item || !f.item->submenu) return 0;
    }
    HWND sub = f.item->submenu;
    // Whatever was open beside it closes first.
    HWND root = bar ? menu : sessionRootOf(menu);
    if (!root) return 0;
    if (bar) {
        closeFrom(menu, 0);
    } else {
        auto [r, index] = placeOf(menu);
        closeFrom(r, index + 1);
    }
    if (HWND notice = noticeWindowOf(sub)) VellSendMsg(notice, VM_INITMENU, idOf(sub), sub);
    std::lock_guard<std::mutex> lock(g_m);
    Session& s = g_sessions[root];
    s.bar = bar;
    s.open.push_back(sub);
    return sub;
}

// A choice from a frame's window menu (or a submenu of it) is a system command.
bool inWindowMenu(HWND menu) {
    for (HWND m = menu; m && dataOf(m); m = VellQueryWindow(m, VQW_OWNER))
        if (VellQueryWindowULong(m, VWW_ID) == VFID_SYSMENU) return true;
    return false;
}

void itemChosen(HWND menu, USHORT itemId) {
    HWND notice = noticeWindowOf(menu);
    ULONG msg = inWindowMenu(menu) ? VM_SYSCOMMAND : VM_COMMAND;
    if (HWND root = sessionRootOf(menu)) dismissAll(root);
    if (notice) VellPostMsg(notice, msg, itemId, VellMpFromShorts(VCMDSRC_MENU, TRUE));
}

void menuClosed(HWND menu) {
    auto [root, index] = placeOf(menu);
    if (root) closeFrom(root, index);
}

} // namespace vell::ws::menu

using namespace vell::ws;
using namespace vell::ws::menu;

BOOL VellPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, ULONG initialItem, ULONG flags) {
    if (!dataOf(menu) || (owner && !VellIsWindow(owner))) {
        setWsError(VWSERR_INVALID_WINDOW);
        return FALSE;
    }
    if (HWND root = sessionRootOf(menu)) dismissAll(root);
    VellSetOwner(menu, owner);
    VellPoint pt{x, y};
    if (parent != HWND_DESKTOP) VellMapWindowPoints(parent, HWND_DESKTOP, &pt, 1);
    if (HWND notice = noticeWindowOf(menu)) VellSendMsg(notice, VM_INITMENU, idOf(menu), menu);
    // The menu's chain places it (and may keep it off the screen).
    VellSwp swp{VSWP_SIZE | VSWP_MOVE | VSWP_ZORDER | VSWP_SHOW, pt.x, pt.y, -1, -1, menu, VHWND_TOP};
    if (!VellSendMsg(menu, VMM_ADJUSTPOS, MPARAM(&swp), 0)) swp.fl |= VSWP_HIDE;
    {
        std::lock_guard<std::mutex> lock(g_m);
        g_sessions[menu] = Session{false, {menu}};
    }
    if (swp.fl & VSWP_HIDE) {
        closeFrom(menu, 0);
        return TRUE;
    }
    keepOnScreen(swp, flags);
    VellSetWindowPos(menu, 0, swp.x, swp.y, std::max<LONG>(swp.cx, 0), std::max<LONG>(swp.cy, 0),
                     VSWP_MOVE | VSWP_SIZE);
    showPopup(menu, swp.x, swp.y, USHORT(initialItem), flags);
    return TRUE;
}

BOOL VellDismissMenu(HWND menu) {
    HWND root = sessionRootOf(menu);
    if (!root) return FALSE;
    dismissAll(root);
    return TRUE;
}

BOOL VellIsMenuUp(HWND menu) {
    return sessionRootOf(menu) ? TRUE : FALSE;
}

BOOL VellInputMenuItem(HWND menu, ULONG id) {
    Found f = findItem(menu, USHORT(id), false);
    if (!f.item || (f.item->attribute & VMIA_DISABLED) || (f.item->style & VMIS_SEPARATOR)) return FALSE;
    if (!isBar(menu) && !sessionRootOf(menu)) return FALSE;
    if (f.item->submenu) {
        // On the screen the submenu shows beside its item, as for the user; its opening is the same.
        if (!isBar(menu) && showSubmenu(menu, USHORT(id))) return TRUE;
        return openSubmenu(menu, USHORT(id)) ? TRUE : FALSE;
    }
    itemChosen(menu, USHORT(id));
    return TRUE;
}
