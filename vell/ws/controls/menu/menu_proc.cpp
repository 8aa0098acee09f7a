// The menu procedure: the items of a menu window, every operation on them a message; loading a
// menu from a module's template; the natural size through the menu's own chain.
#include <algorithm>
#include <cstring>

#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/resource.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/controls/menu/menu_data.h"
#include "vell/ws/internal.h"
#include "vell/ws/table.h"

namespace vell::ws::menu {

// The class is checked first because window word 0 means something else in other classes; an entry
// field, for one, keeps its own data there. noticeWindowOf relies on the null to see where the
// menus end.
MenuData* dataOf(HWND menu) {
    char cls[32] = {};
    VellQueryClassName(menu, sizeof cls, cls);
    if (std::strcmp(cls, VC_MENU) != 0) return nullptr;
    return static_cast<MenuData*>(VellQueryWindowPtr(menu, 0));
}

Found findItem(HWND menu, USHORT id, bool search) {
    MenuData* d = dataOf(menu);
    if (!d) return {};
    // All of this menu's own items are tried before any submenu, so a match late in this menu wins
    // over one inside an earlier item's submenu. The item pointer returned aims into the vector
    // and is good only until items are inserted or erased.
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].id == id) return Found{menu, i, &d->items[i]};
    if (search)
        for (Item& item : d->items)
            if (item.submenu)
                if (Found f = findItem(item.submenu, id, true); f.item) return f;
    return {};
}

HWND noticeWindowOf(HWND menu) {
    HWND h = VellQueryWindow(menu, VQW_OWNER);
    // The count ends the walk even if the owners form a loop.
    for (int guard = 0; h && dataOf(h) && guard < 64; ++guard)
        h = VellQueryWindow(h, VQW_OWNER);
    return h;
}

namespace {

// A submenu joins the menu that carries it.
void adopt(HWND menu, HWND submenu) {
    if (!submenu || !VellIsWindow(submenu)) return;
    // The parent is changed only when it differs, as a submenu made by VellLoadMenu already has
    // the right one. The owner link is what lets noticeWindowOf climb from a submenu to the window
    // above the menus.
    if (VellQueryWindow(submenu, VQW_PARENT) != menu) VellSetParent(submenu, menu);
    VellSetOwner(submenu, menu);
}

MRESULT insertItem(HWND menu, MenuData& d, const VellMenuItem* in, const char* text) {
    // An item that claims a submenu must name a live window, or nothing is inserted.
    if (!in || ((in->style & VMIS_SUBMENU) && !VellIsWindow(in->submenu))) return VMIT_ERROR;
    Item item;
    item.style = in->style;
    item.attribute = in->attribute;
    item.id = in->id;
    item.submenu = (in->style & VMIS_SUBMENU) ? in->submenu : 0;
    item.handle = in->handle;
    item.text = text ? text : "";
    // A negative position or one past the end appends: with three items, 7 becomes 3, while 1 puts
    // the item before the present second one. The answer is the position really used.
    size_t pos = in->position < 0 || size_t(in->position) > d.items.size() ? d.items.size() : size_t(in->position);
    d.items.insert(d.items.begin() + pos, item);
    adopt(menu, item.submenu);
    itemsChanged(menu);
    return MRESULT(pos);
}

MRESULT dropFound(Found f, bool destroySubmenu) {
    if (!f.item) return VMIT_ERROR;
    MenuData* d = dataOf(f.menu);
    // The submenu handle is copied out because the erase below ends the life of the item that f
    // points to.
    HWND sub = f.item->submenu;
    d->items.erase(d->items.begin() + f.index);
    size_t left = d->items.size();
    // Deleting an item destroys its submenu; removing it keeps the submenu alive under
    // HWND_OBJECT, ready to be inserted elsewhere. The count of items left was taken before, so
    // the menu's data is not needed after these calls.
    if (sub && destroySubmenu) VellDestroyWindow(sub);
    else if (sub) VellSetParent(sub, HWND_OBJECT);
    itemsChanged(f.menu);
    return MRESULT(left);
}

MRESULT dropItem(MPARAM mp1, HWND menu, bool destroySubmenu) {
    // The low word is the id; a nonzero high word also searches submenus. The count returned is
    // then that of the menu that held the item, which need not be the one asked.
    return dropFound(findItem(menu, VellMpLoShort(mp1), VellMpHiShort(mp1)), destroySubmenu);
}

// The text is not part of this structure; it is fetched with VMM_QUERYITEMTEXT.
void fill(const Found& f, VellMenuItem* out) {
    out->position = int16_t(f.index);
    out->style = f.item->style;
    out->attribute = f.item->attribute;
    out->id = f.item->id;
    out->submenu = f.item->submenu;
    out->handle = f.item->handle;
}

MRESULT menuProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_CREATE) {
        VellSetWindowPtr(h, 0, new MenuData);
        return FALSE;
    }
    MenuData* d = static_cast<MenuData*>(VellQueryWindowPtr(h, 0));
    // Messages that arrive before VM_CREATE has stored the items, or after VM_DESTROY has freed
    // them, get the default treatment.
    if (!d) return VellDefWindowProc(h, msg, mp1, mp2);
    auto found = [&] { return findItem(h, VellMpLoShort(mp1), VellMpHiShort(mp1)); };
    switch (msg) {
    case VM_DESTROYING:
        // The items still exist at this point, so a menu that is up can be closed properly: its
        // end is announced first, and the pop-up is hidden only when this menu is the root of the
        // session.
        if (HWND root = sessionRootOf(h)) {
            menuClosed(h);
            if (root == h) hidePopup(h);
        }
        return 0;
    case VM_DESTROY:
        VellSetWindowPtr(h, 0, nullptr);
        delete d;
        return 0;
    case VM_BUTTON1DOWN:
    case VM_BUTTON2DOWN:
    case VM_BUTTON3DOWN:
        return FALSE; // the menu bar opens its pull-down; the focus stays where it was
    case VMM_INSERTITEM:
        return insertItem(h, *d, reinterpret_cast<const VellMenuItem*>(mp1), reinterpret_cast<const char*>(mp2));
    case VMM_DELETEITEM:
    case VMM_REMOVEITEM:
        return dropItem(mp1, h, msg == VMM_DELETEITEM);
    case VMM_DELETEITEMAT:
        // Here mp1 is a position in this menu, not an id, so submenus are not searched. An item's
        // submenu is destroyed with it.
        if (mp1 >= d->items.size()) return VMIT_ERROR;
        return dropFound(Found{h, size_t(mp1), &d->items[mp1]}, true);
    case VMM_QUERYITEM: {
        Found f = found();
        if (!f.item || !mp2) return FALSE;
        fill(f, reinterpret_cast<VellMenuItem*>(mp2));
        return TRUE;
    }
    case VMM_QUERYITEMCOUNT:
        return d->items.size();
    case VMM_ITEMIDFROMPOSITION:
        return mp1 < d->items.size() ? MRESULT(d->items[mp1].id) : VMIT_ERROR;
    case VMM_ITEMPOSITIONFROMID: {
        Found f = found();
        return f.item ? MRESULT(f.index) : VMIT_ERROR;
    }
    case VMM_SETITEMTEXT: {
        Found f = found();
        if (!f.item) return FALSE;
        f.item->text = mp2 ? reinterpret_cast<const char*>(mp2) : "";
        itemsChanged(f.menu);
        return TRUE;
    }
    case VMM_QUERYITEMTEXT: {
        // The high word carries the buffer size here, leaving no room for the search flag, so
        // submenus are always searched.
        Found f = findItem(h, VellMpLoShort(mp1), true);
        char* buffer = reinterpret_cast<char*>(mp2);
        if (!f.item) {
            // When no item is found, a buffer with room for at least one character is left as an
            // empty string.
            if (buffer && VellMpHiShort(mp1)) buffer[0] = 0;
            return 0;
        }
        return copyText(f.item->text, VellMpHiShort(mp1), buffer);
    }
    case VMM_QUERYITEMTEXTLENGTH: {
        Found f = found();
        return f.item ? MRESULT(f.item->text.size()) : VMIT_ERROR;
    }
    case VMM_SETITEMATTR: {
        Found f = found();
        if (!f.item) return FALSE;
        USHORT mask = VellMpLoShort(mp2), values = VellMpHiShort(mp2);
        // Only the bits in the mask change: attribute 5 with mask 3 and value 2 keeps 4, takes 2
        // and becomes 6.
        f.item->attribute = USHORT((f.item->attribute & ~mask) | (values & mask));
        itemsChanged(f.menu);
        return TRUE;
    }
    case VMM_QUERYITEMATTR: {
        Found f = found();
        return f.item ? MRESULT(f.item->attribute & mp2) : 0;
    }
    case VMM_SETITEM: {
        Found f = found();
        auto* in = reinterpret_cast<const VellMenuItem*>(mp2);
        if (!f.item || !in) return FALSE;
        // The item keeps its id, text and place; the position and id in the structure passed in
        // are ignored.
        f.item->style = in->style;
        f.item->attribute = in->attribute;
        f.item->submenu = (in->style & VMIS_SUBMENU) ? in->submenu : 0;
        f.item->handle = in->handle;
        adopt(f.menu, f.item->submenu);
        itemsChanged(f.menu);
        return TRUE;
    }
    case VMM_ADJUSTPOS: {
        auto* swp = reinterpret_cast<VellSwp*>(mp1);
        if (!swp) return FALSE;
        // A negative width or height asks for the natural one; a size the caller has already set
        // is kept.
        if (swp->cx < 0 || swp->cy < 0) {
            LONG cx, cy;
            naturalSize(h, cx, cy);
            if (swp->cx < 0) swp->cx = cx;
            if (swp->cy < 0) swp->cy = cy;
        }
        return TRUE;
    }
    case VMM_SELECTBAR:
        if (!(VellQueryWindowStyle(h) & VMS_ACTIONBAR)) return FALSE;
        return barKeyboard(h, mp1 != 0);
    case VMM_QUERYSELITEMID: {
        // Only a menu bar can have a highlighted title to report, so other menus answer
        // VMIT_ERROR, as does a bar with nothing highlighted.
        int id = (VellQueryWindowStyle(h) & VMS_ACTIONBAR) ? barHighlighted(h) : -1;
        return id < 0 ? VMIT_ERROR : MRESULT(id);
    }
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

} // namespace
} // namespace vell::ws::menu

namespace vell::ws {

namespace {

void registerMenu() {
    VellRegisterClass(VC_MENU, menu::menuProc, VCS_PUBLIC, sizeof(void*));
    menu::registerPeers();
}

const bool registered = controls::addBuiltinClass(registerMenu);

} // namespace

} // namespace vell::ws

using namespace vell::ws;

HWND VellLoadMenu(HWND parent, HMODULE module, ULONG id) {
    const VellMenuTemplate* t = VellLoadMenuTemplate(module, id);
    if (!t) {
        setWsError(VWSERR_NOT_FOUND);
        return 0;
    }
    // The object window and the desktop can be the parent but are not made the owner, so
    // noticeWindowOf finds no window for such a menu until it is given one.
    HWND owner = parent == HWND_OBJECT || parent == HWND_DESKTOP ? 0 : parent;
    HWND root = VellCreateWindow(parent, VC_MENU, nullptr, 0, 0, 0, 0, 0, owner, id, nullptr);
    if (!root) return 0;
    // Items come depth first: the menu of level n is the last submenu opened at level n - 1.
    std::vector<HWND> levels{root};
    for (ULONG i = 0; i < t->count; ++i) {
        const VellMenuTemplateItem& ti = t->items[i];
        // An item may go at most one level below the last one, and only if that one opened a
        // submenu. With only the root open, level 1 is bad data, and the half-built menu is
        // destroyed.
        if (ti.level >= levels.size()) {
            VellDestroyWindow(root);
            setWsError(VWSERR_BAD_DATA);
            return 0;
        }
        // Returning to a lower level drops the deeper menus: after a submenu item at level 0 the
        // list is root and submenu, a level 1 item goes into the submenu, and the next level 0
        // item cuts the list back to the root.
        levels.resize(ti.level + 1);
        HWND menu = levels.back();
        VellMenuItem item{VMIT_END, VMIS_TEXT, USHORT(ti.attribute), USHORT(ti.id), 0, 0};
        if (ti.style & VELL_MIS_SEPARATOR) item.style = VMIS_SEPARATOR;
        if (ti.style & VELL_MIS_SUBMENU) {
            item.style = VMIS_TEXT | VMIS_SUBMENU;
            item.submenu = VellCreateWindow(menu, VC_MENU, nullptr, 0, 0, 0, 0, 0, menu, ti.id, nullptr);
            levels.push_back(item.submenu);
        }
        // Insertion goes through the menu's own message, which copies the text into the item and
        // links the submenu to its menu.
        VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&item), MPARAM(ti.text));
    }
    return root;
}

BOOL VellQueryMenuSize(HWND menu, LONG* cx, LONG* cy) {
    VellSwp swp{};
    VellQueryWindowPos(menu, &swp);
    // The size of -1 by -1 makes VMM_ADJUSTPOS fill in the natural size. If either is still
    // negative afterwards, the window did not answer as a menu and the call fails, leaving the
    // caller's values alone.
    swp = VellSwp{VSWP_SIZE | VSWP_MOVE | VSWP_ZORDER | VSWP_SHOW, swp.x, swp.y, -1, -1, menu, VHWND_TOP};
    if (!VellSendMsg(menu, VMM_ADJUSTPOS, MPARAM(&swp), 0) || swp.cx < 0 || swp.cy < 0) return FALSE;
    // Either pointer may be null when the caller wants just one of the two.
    if (cx) *cx = swp.cx;
    if (cy) *cy = swp.cy;
    return TRUE;
}
