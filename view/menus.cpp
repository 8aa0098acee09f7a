// Menus of the Group View: the group menus built from the library's resources with the items that
// do not apply taken out, and copies of the host's pop-up menus for the menu bar's pull-downs.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "model/support.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

// The items whose text is a format with one "%s" for the group title, ended by 0.
const USHORT SELECTED_CONTENTS_ITEMS[] = {EXCMD_CHANGE_GROUP, EXCMD_REMOVE_FROM, EXCMD_COPY_TO, EXCMD_SHADOW_IN,
                                          EXCMD_ADD_TO, 0};

// Room for 95 characters and the terminating null. snprintf cuts a longer text at that length, so
// a long group title shortens the item instead of overrunning the buffer.
constexpr ULONG ITEM_TEXT_SIZE = 96;
constexpr ULONG FORMAT_SIZE = EX_TITLE_SIZE;

// TRUE widens the search to submenus. prepareSelectedContents depends on it: it holds the outer
// menu and takes out items that sit one level down.
MRESULT removeItem(HWND menu, USHORT id) { return VellSendMsg(menu, VMM_DELETEITEM, VellMpFromShorts(id, TRUE), 0); }

// Feeding back the record just returned walks the records that carry the emphasis; a null after
// starts at the first one, and a null result ends the walk.
VellRecordCore* nextWith(HWND pane, VellRecordCore* after, ULONG emphasis) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, after ? MPARAM(after) : MPARAM(VCMA_FIRST), emphasis));
}

// The pane is asked for the record's info before the flag is read, so the answer rests on what the
// container reports now. A null record or a failed query counts as not selected.
bool isSelected(HWND pane, VellRecordCore* r) {
    return r && VellSendMsg(pane, VCM_QUERYRECORDINFO, MPARAM(&r), 1) && (r->flRecordAttr & VCRA_SELECTED);
}

bool isFrame(HWND h) {
    char cls[32] = {};
    VellQueryClassName(h, sizeof cls, cls);
    return std::strcmp(cls, VC_FRAME) == 0;
}

// The procedures the hidden pop-ups replaced, by menu window.
std::mutex g_hiddenMutex;
// ExHidePopup adds an entry and the menu's VM_DESTROY takes it out again. Both go through
// g_hiddenMutex.
std::map<HWND, VellWndProc> g_hiddenPrevious;

// Copies the procedure out before the entry is erased, so the destroy message itself still reaches
// the right one. The lock ends with this function: the caller runs the procedure without it, and a
// nested message to a hidden menu can take the mutex again. A menu without an entry falls back to
// the menu class's procedure.
VellWndProc hiddenPrevious(HWND menu, bool forget) {
    std::lock_guard<std::mutex> lock(g_hiddenMutex);
    auto it = g_hiddenPrevious.find(menu);
    if (it == g_hiddenPrevious.end()) return exView.menuProc;
    VellWndProc proc = it->second;
    if (forget) g_hiddenPrevious.erase(it);
    return proc;
}

// The "~Selected contents" submenu of a group record menu for one group: what the selected
// objects allow, the texts naming the group.
void prepareSelectedContents(HWND menu, HWND contentsPane, ExVantrel* folder, Group* group, bool displayed) {
    // The styles are OR-ed together, so one selected object that forbids shadows or copies is
    // enough to take that item out for the whole selection. In the same way one object already in
    // the group sets member, and the list is not searched again after that.
    ULONG count = 0, styles = 0;
    bool member = false;
    for (VellRecordCore* r = nextWith(contentsPane, nullptr, VCRA_SELECTED); r;
         r = nextWith(contentsPane, r, VCRA_SELECTED)) {
        HOBJECT h = VellQueryRecordObject(r);
        VellObject* o = VellQueryObject(h);
        // A selected record whose object cannot be found does not count. When no other is
        // selected, count stays 0 and the whole submenu goes.
        if (!o) continue;
        ++count;
        styles |= o->vellQueryStyle();
        if (!member) member = folder->exGroupObjectListIncludes(group, h) != FALSE;
    }
    if (count == 0) {
        removeItem(menu, EXMENU_SELECTED_CONTENTS);
        return;
    }
    if (styles & VELL_STYLE_NOSHADOW) removeItem(menu, EXCMD_SHADOW_IN);
    if (styles & VELL_STYLE_NOCOPY) removeItem(menu, EXCMD_COPY_TO);
    // With the displayed group and one of its members selected, EXCMD_CHANGE_GROUP and
    // EXCMD_ADD_TO go and EXCMD_REMOVE_FROM stays, beside the copy and shadow items if the styles
    // allow them. With another group that holds none of the selected objects, just
    // EXCMD_REMOVE_FROM goes here.
    if (displayed) removeItem(menu, EXCMD_CHANGE_GROUP);
    else removeItem(menu, EXCMD_REMOVE_FROM);
    if (member) {
        removeItem(menu, EXCMD_ADD_TO);
        removeItem(menu, EXCMD_CHANGE_GROUP);
    }
    // Read after the removals, so the item count tells what they left. A submenu with nothing in
    // it is taken out with its item.
    VellMenuItem sub{};
    if (!VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(EXMENU_SELECTED_CONTENTS, TRUE), MPARAM(&sub))) return;
    if (!sub.submenu || VellSendMsg(sub.submenu, VMM_QUERYITEMCOUNT, 0, 0) == 0) {
        removeItem(menu, EXMENU_SELECTED_CONTENTS);
        return;
    }
    for (const USHORT* id = SELECTED_CONTENTS_ITEMS; *id; ++id) {
        char format[FORMAT_SIZE] = "";
        // An item removed above has no text to give and is passed over.
        if (!VellSendMsg(menu, VMM_QUERYITEMTEXT, VellMpFromShorts(*id, FORMAT_SIZE), MPARAM(format))) continue;
        char text[ITEM_TEXT_SIZE] = "";
        std::snprintf(text, sizeof text, format, group->title ? group->title : "");
        ExFlattenLineBreaks(text);
        VellSendMsg(menu, VMM_SETITEMTEXT, VellMpFromShorts(*id, TRUE), MPARAM(text));
    }
}

// At the pointer, or beside the focused record when the keyboard asked for the menu (the host
// knows which).
void popUpMenu(HWND menu, HWND owner) {
    VellPoint pt{0, 0};
    VellQueryPopupPos(menu, &pt);
    // The first item is preselected, so the keyboard can start from it; an empty menu gives
    // VMIT_ERROR, and 0 is passed instead.
    ULONG initial = ULONG(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, 0, 0));
    VellPopupMenu(HWND_DESKTOP, owner, menu, pt.x, pt.y, initial == ULONG(VMIT_ERROR) ? 0 : initial,
                  VPU_HCONSTRAIN | VPU_VCONSTRAIN | VPU_SELECTITEM | VPU_KEYBOARD | VPU_MOUSEBUTTON1 |
                      VPU_MOUSEBUTTON2 | VPU_MOUSEBUTTON3);
}

} // namespace

// Serves new and reused menus alike: id and owner are set to the present ones, and the action bar
// style is cleared so that the menu works as a pop-up or submenu.
void ExSetUpMenu(HWND menu, HWND owner, ULONG id) {
    if (!EX_ASSERT_NONNULL(menu, "Vantrel: ExSetUpMenu")) return;
    VellSetWindowULong(menu, VWW_ID, id);
    VellSetWindowBits(menu, 0, VMS_ACTIONBAR);
    VellSetOwner(menu, owner);
}

// A menu from the resources is loaded under HWND_OBJECT without being told its owner, so
// ExSetUpMenu has to follow. If creation fails, ExSetUpMenu reports it and the caller gets 0.
HWND ExCreateMenu(HWND owner, ULONG id, BOOL fromResources) {
    HWND menu = fromResources ? VellLoadMenu(HWND_OBJECT, exLib.module, id)
                              : VellCreateWindow(HWND_OBJECT, VC_MENU, "", 0, 0, 0, 0, 0, owner, id, nullptr);
    ExSetUpMenu(menu, owner, id);
    return menu;
}

// Deletes whatever stands at position 0 until the count reaches 0. The break on an error matters:
// an item that cannot be deleted would otherwise keep the loop running forever. The menu is
// returned so that the call can be nested, as in ExCopyMenu.
HWND ExEmptyMenu(HWND menu) {
    while (VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0) > 0) {
        MRESULT id = VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, 0, 0);
        if (id == VMIT_ERROR || VellSendMsg(menu, VMM_DELETEITEM, VellMpFromShorts(USHORT(id), FALSE), 0) == VMIT_ERROR)
            break;
    }
    return menu;
}

// Copies item by item and calls itself for submenus. exclude is a list of ids ended by 0, or null,
// and applies to the top level, since the recursive call passes none. reuse is emptied before
// source is read, so the two must be different menus.
HWND ExCopyMenu(HWND source, HWND owner, ULONG id, const USHORT* exclude, HWND reuse) {
    ULONG count = ULONG(VellSendMsg(source, VMM_QUERYITEMCOUNT, 0, 0));
    HWND copy = reuse;
    if (copy) ExSetUpMenu(ExEmptyMenu(copy), owner, id);
    else copy = ExCreateMenu(owner, id, FALSE);
    if (!copy) return 0;
    // Submenus get this procedure too, through the recursion. It passes messages on to
    // exView.menuProc and not to the procedure replaced here, so subclassing a reused copy again
    // builds no chain; registerClasses must have filled that field first.
    VellSubclassWindow(copy, &ExCopiedMenuProc);
    for (ULONG pos = 0; pos < count; ++pos) {
        MRESULT itemId = VellSendMsg(source, VMM_ITEMIDFROMPOSITION, MPARAM(pos), 0);
        if (itemId == VMIT_ERROR) continue;
        VellMenuItem item{};
        if (!VellSendMsg(source, VMM_QUERYITEM, VellMpFromShorts(USHORT(itemId), FALSE), MPARAM(&item))) continue;
        bool excluded = false;
        for (const USHORT* x = exclude; x && *x; ++x) excluded = excluded || *x == item.id;
        if (excluded) continue;
        char text[ITEM_TEXT_SIZE] = "";
        VellSendMsg(source, VMM_QUERYITEMTEXT, VellMpFromShorts(item.id, ITEM_TEXT_SIZE), MPARAM(text));
        if ((item.style & VMIS_SUBMENU) && item.submenu) {
            HWND sub = ExCopyMenu(item.submenu, copy, item.id, nullptr, 0);
            // Just the low 16 style bits are taken over from the source; the mask leaves the upper
            // half as the new window was created.
            VellSetWindowBits(sub, VellQueryWindowStyle(item.submenu) & 0xFFFF, 0xFFFF);
            item.submenu = sub;
        }
        // The source position could be wrong once items were skipped; appending keeps the order
        // without gaps.
        item.position = VMIT_END;
        VellSendMsg(copy, VMM_INSERTITEM, MPARAM(&item), MPARAM(text));
    }
    return copy;
}

// Climbs the owner chain from the menu, because a submenu is owned by its parent menu and not by
// the frame. The window found gets the menu's id and handle; if there is none, nothing is sent.
// VM_MENUEND still goes on to the menu class afterwards.
MRESULT ExCopiedMenuProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_MENUEND) {
        HWND h = VellQueryWindow(menu, VQW_OWNER);
        while (h && !isFrame(h)) h = VellQueryWindow(h, VQW_OWNER);
        if (h) VellSendMsg(h, EXM_MENU_ENDED, VellQueryWindowULong(menu, VWW_ID), MPARAM(menu));
    }
    return VellCallProc(exView.menuProc, menu, msg, mp1, mp2);
}

// Adds the hide flag to the position the host is about to apply, and answers TRUE without asking
// the previous procedure. On VM_DESTROY the stored procedure is fetched and forgotten in one step.
MRESULT ExHiddenPopupProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VMM_ADJUSTPOS) {
        if (auto* swp = reinterpret_cast<VellSwp*>(mp1)) swp->fl |= VSWP_HIDE;
        return TRUE;
    }
    return VellCallProc(hiddenPrevious(menu, msg == VM_DESTROY), menu, msg, mp1, mp2);
}

void ExHidePopup(HWND menu) {
    VellWndProc previous = VellSubclassWindow(menu, &ExHiddenPopupProc);
    // On a second call for the same menu the replaced procedure is our own. Storing it would make
    // ExHiddenPopupProc call itself without end, so the first entry is kept.
    if (previous == &ExHiddenPopupProc) return;
    std::lock_guard<std::mutex> lock(g_hiddenMutex);
    g_hiddenPrevious[menu] = previous;
}

// pos moves on past a kept item only; after a deletion the next item has slid into the same place.
// With S for a separator, S A S S B S loses the leading S, then the second of the pair, and the
// check after the loop drops the last one, leaving A S B. A failed query returns FALSE with the
// menu tidied up to that point.
BOOL ExTidyMenuSeparators(HWND menu) {
    bool afterSeparator = false;
    ULONG pos = 0;
    for (;; ) {
        ULONG count = ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0));
        if (pos >= count) break;
        MRESULT id = VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, MPARAM(pos), 0);
        VellMenuItem item{};
        if (id == VMIT_ERROR ||
            !VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(USHORT(id), FALSE), MPARAM(&item)))
            return FALSE;
        // Separators often share an id: the item is read by id, but taken out by its position.
        bool separator = (item.style & VMIS_SEPARATOR) != 0;
        if (separator && (pos == 0 || afterSeparator)) {
            VellSendMsg(menu, VMM_DELETEITEMAT, MPARAM(pos), 0);
            continue;
        }
        afterSeparator = separator;
        ++pos;
    }
    // A separator left at the end (its items were taken out) separates nothing.
    if (afterSeparator && pos > 0) VellSendMsg(menu, VMM_DELETEITEMAT, MPARAM(pos - 1), 0);
    VellMenuItem last{};
    if (VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(0xFFFF, TRUE), MPARAM(&last)) &&
        (last.style & VMIS_SEPARATOR))
        removeItem(menu, 0xFFFF);
    return TRUE;
}

// A null record asks for the menu of no group in particular: groups stays 0, so delete, rename and
// the selected contents go while EXCMD_VIEW_CONTENTS stays.
HWND ExBuildGroupMenu(ExVantrel* folder, ULONG id, HWND owner, HWND groupPane, HWND contentsPane,
                      VellRecordCore* record, BOOL popUp) {
    HWND menu = ExCreateMenu(owner, id, TRUE);
    if (!menu) return 0;
    Group* misc = folder->exQueryMiscGroup();
    ULONG groups = 0;
    bool deletable = record != nullptr;
    // A record inside the selection stands for the whole selection; one outside it stands for
    // itself. If the misc group is among those meant, the delete item goes for all of them.
    if (record && isSelected(groupPane, record)) {
        for (VellRecordCore* r = nextWith(groupPane, nullptr, VCRA_SELECTED); r; r = nextWith(groupPane, r, VCRA_SELECTED)) {
            ++groups;
            if (reinterpret_cast<ExGroupRecord*>(r)->group == misc) deletable = false;
        }
    } else if (record) {
        groups = 1;
        if (reinterpret_cast<ExGroupRecord*>(record)->group == misc) deletable = false;
    }
    // The in-use emphasis marks the group whose contents are displayed; ExOpenVantrel sets it on
    // the first one.
    auto* shown = reinterpret_cast<VellRecordCore*>(
        VellSendMsg(groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    if (!deletable) removeItem(menu, EXCMD_DELETE);
    if (groups != 1) removeItem(menu, EXCMD_RENAME);
    if (groups > 1 || (record && record == shown)) removeItem(menu, EXCMD_VIEW_CONTENTS);
    // groups is 1 only when record is not null, and then record is that one group, so it may be
    // dereferenced in the else branch.
    if (groups != 1) removeItem(menu, EXMENU_SELECTED_CONTENTS);
    else prepareSelectedContents(menu, contentsPane, folder, reinterpret_cast<ExGroupRecord*>(record)->group,
                                 record == shown);
    // Comes after the removals, since these are what leave separators doubled or at the ends.
    ExTidyMenuSeparators(menu);
    if (popUp) popUpMenu(menu, owner);
    return menu;
}
