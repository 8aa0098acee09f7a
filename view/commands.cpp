// The Group View's commands: one handler for every command the frame receives, from its menu bar,
// the group menus or the pull-downs copied from the host's pop-up menus. What is not the view's
// own goes unchanged to the procedure the frame had before (the host's handling of views).
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "model/support.h"
#include "shell/hooks.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

const char* const LOC_COMMAND = "Vantrel: VantrelCommand";

// What the fault path of a command must undo: kept in the guard's reach, not in the body's locals.
struct CommandFrame : ExGuardFrame {
    volatile bool batchOpen = false;
    volatile bool waitPointer = false;
};

VellRecordCore* nextWith(HWND pane, VellRecordCore* after, ULONG emphasis) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, after ? MPARAM(after) : MPARAM(VCMA_FIRST), emphasis));
}

VellRecordCore* nextRecord(HWND pane, VellRecordCore* r) {
    return reinterpret_cast<VellRecordCore*>(VellSendMsg(
        pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(r ? VCMA_QNEXT : VCMA_QFIRST, VCMA_ITEMORDER)));
}

VellRecordCore* previousRecord(HWND pane, VellRecordCore* r) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)));
}

bool isSelected(HWND pane, VellRecordCore* r) {
    return r && VellSendMsg(pane, VCM_QUERYRECORDINFO, MPARAM(&r), 1) && (r->flRecordAttr & VCRA_SELECTED);
}

Group* groupOf(VellRecordCore* r) { return r ? reinterpret_cast<ExGroupRecord*>(r)->group : nullptr; }

void setInUse(HWND pane, VellRecordCore* r, BOOL on) {
    VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(on, VCRA_INUSE));
}

// The menu record, else the first selected group record.
VellRecordCore* target(ExViewState* view) {
    return view->menuRecord ? view->menuRecord : nextWith(view->groupPane, nullptr, VCRA_SELECTED);
}

void viewContents(ExViewState* view) {
    VellRecordCore* t = target(view);
    if (!t) return;
    if (VellRecordCore* shown = nextWith(view->groupPane, nullptr, VCRA_INUSE)) setInUse(view->groupPane, shown, FALSE);
    setInUse(view->groupPane, t, TRUE);
}

void createGroups(ExViewState* view) {
    HWND pane = view->groupPane;
    ULONG count = 1;
    Group* after = nullptr;
    if (VellRecordCore* r = view->menuRecord) {
        after = groupOf(r);
        if (isSelected(pane, r)) {
            count = 0;
            for (VellRecordCore* s = nextWith(pane, nullptr, VCRA_SELECTED); s; s = nextWith(pane, s, VCRA_SELECTED)) {
                ++count;
                after = groupOf(s);
            }
        }
    }
    // Without a menu record, after stays none: exAddGroupAfter appends.
    Group* first = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        Group* made = view->folder->exAddGroupAfter(nullptr, after);
        if (!made) break;
        if (!first) first = made;
        after = made;
    }
    if (first) ExEditGroupTitle(view->folder, pane, first);
}

// The displayed group's record gives its in-use emphasis to the record after it, else the one
// before, before its group goes.
void deleteDisplayed(ExViewState* view, VellRecordCore* shown) {
    HWND pane = view->groupPane;
    VellRecordCore* heir = nextRecord(pane, shown);
    if (!heir) heir = previousRecord(pane, shown);
    setInUse(pane, shown, FALSE);
    if (heir) setInUse(pane, heir, TRUE);
    view->folder->exRemoveGroup(groupOf(shown));
}

void deleteGroups(ExViewState* view) {
    HWND pane = view->groupPane;
    VellRecordCore* t = target(view);
    if (!t) return;
    VellRecordCore* shown = nextWith(pane, nullptr, VCRA_INUSE);
    if (!isSelected(pane, t)) {
        if (t == shown) deleteDisplayed(view, t);
        else view->folder->exRemoveGroup(groupOf(t));
        return;
    }
    bool shownSelected = false;
    for (VellRecordCore* s = nextWith(pane, nullptr, VCRA_SELECTED); s;) {
        VellRecordCore* next = nextWith(pane, s, VCRA_SELECTED);
        if (s == shown) shownSelected = true;
        else view->folder->exRemoveGroup(groupOf(s));
        s = next;
    }
    if (shownSelected) deleteDisplayed(view, shown);
}

void selectAll(ExViewState* view, BOOL on) {
    for (VellRecordCore* r = nextRecord(view->contentsPane, nullptr); r; r = nextRecord(view->contentsPane, r))
        VellSendMsg(view->contentsPane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(on, VCRA_SELECTED));
}

void toggleHideOnOpen(HWND frame, ExViewState* view) {
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    bool checked = bar && (VellSendMsg(bar, VMM_QUERYITEMATTR, VellMpFromShorts(EXID_HIDE_ON_OPEN_ITEM, TRUE),
                                       VMIA_CHECKED) &
                           VMIA_CHECKED);
    view->folder->exSetHideOnOpen(checked ? FALSE : TRUE);
}

VellObject* objectOf(VellRecordCore* r) { return VellQueryObject(VellQueryRecordObject(r)); }

void selectedContents(ExViewState* view, USHORT id, CommandFrame& f) {
    ExVantrel* folder = view->folder;
    Group* to = groupOf(view->menuRecord);
    if (!EX_ASSERT_NONNULL(to, LOC_COMMAND)) return;
    VellSetPointer(VellQuerySysPointer(VSPTR_WAIT));
    f.waitPointer = true;
    Group* shown = ExDisplayedGroup(view->groupPane);
    // The pane's own emphasis is what VCM_QUERYRECORDEMPHASIS reads: the host's records are shared
    // between views, but their selection is kept per container.
    folder->exBeginChanges();
    f.batchOpen = true;
    HWND pane = view->contentsPane;
    for (VellRecordCore* r = nextWith(pane, nullptr, VCRA_SELECTED); r;) {
        VellRecordCore* next = nextWith(pane, r, VCRA_SELECTED);
        VellObject* o = objectOf(r);
        r = next;
        if (!o) continue;
        switch (id) {
        case EXCMD_CHANGE_GROUP:
            folder->exRemoveObjectFromGroup(o, shown);
            folder->exAddObjectToGroup(o, to);
            break;
        case EXCMD_ADD_TO:
            folder->exAddObjectToGroup(o, to);
            break;
        case EXCMD_REMOVE_FROM:
            folder->exRemoveObjectFromGroup(o, shown);
            if (folder->exGroupsIncludeCount(o) == 0) folder->exAddObjectToGroup(o, folder->exQueryMiscGroup());
            break;
        case EXCMD_COPY_TO:
        case EXCMD_SHADOW_IN: {
            VellObject* made = id == EXCMD_COPY_TO ? o->vellCopy(folder, TRUE) : o->vellCreateShadow(folder, TRUE);
            if (EX_ASSERT_NONNULL(made, LOC_COMMAND)) folder->exAddObjectToGroup(made, to);
            break;
        }
        default:
            break;
        }
    }
    folder->exEndChanges();
    f.batchOpen = false;
    view->menuRecord = nullptr;
    VellSetPointer(VellQuerySysPointer(VSPTR_ARROW));
    f.waitPointer = false;
}

MRESULT previous(HWND frame, USHORT id, MPARAM mp2) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return proc ? VellCallProc(proc, frame, VM_COMMAND, MPARAM(id), mp2) : 0;
}

MRESULT run(HWND frame, ExViewState* view, USHORT id, MPARAM mp2, CommandFrame& f) {
    switch (id) {
    case EXCMD_VIEW_CONTENTS:
        viewContents(view);
        break;
    case EXCMD_CREATE_GROUP:
        createGroups(view);
        break;
    case EXCMD_DELETE:
        deleteGroups(view);
        break;
    case EXCMD_RENAME:
        if (view->menuRecord) {
            VellCnrEditData edit{sizeof edit, view->groupPane, view->menuRecord, nullptr, nullptr, 0, EXID_GROUP_PANE};
            VellSendMsg(view->groupPane, VCM_OPENEDIT, MPARAM(&edit), 0);
        }
        break;
    case EXCMD_STANDARD_GROUPS:
        ExStartStandardGroups(view->folder);
        break;
    case EXCMD_SORT_GROUPS:
        view->folder->exSortGroups();
        return 0;
    case EXCMD_SORT_CONTENTS:
        if (Group* g = ExDisplayedGroup(view->groupPane)) view->folder->exSortGroupContents(g);
        return 0;
    case EXCMD_REFRESH:
        ExStartPopulate(view->folder, 1);
        return 0;
    case EXCMD_SELECT_ALL:
    case EXCMD_DESELECT_ALL:
        selectAll(view, id == EXCMD_SELECT_ALL);
        break;
    case EXID_HIDE_ON_OPEN_ITEM:
        toggleHideOnOpen(frame, view);
        return 0;
    case EXCMD_PRODUCT_INFO:
        ExProductInformation();
        return 0;
    case EXCMD_KEYS_HELP:
        // The keys of the Group View are the view's own: its panel, not the host's.
        VellShowHelpPanel(exLib.module, EX_HELP_LIBRARY, EXHELP_KEYS);
        return 0;
    case EXCMD_CHANGE_GROUP:
    case EXCMD_COPY_TO:
    case EXCMD_SHADOW_IN:
    case EXCMD_ADD_TO:
    case EXCMD_REMOVE_FROM:
        selectedContents(view, id, f);
        break;
    default:
        return previous(frame, id, mp2);
    }
    view->menuRecord = nullptr;
    return 0;
}

} // namespace

MRESULT VantrelCommand(HWND frame, ExViewState* view, USHORT id, MPARAM mp2) {
    CommandFrame f;
    MRESULT r = ExGuarded(__LINE__, f, [&]() -> MRESULT { return run(frame, view, id, mp2, f); });
    // A fault ended the command: the batch it opened is closed, so the views are told what did
    // change, and the wait pointer goes.
    if (f.batchOpen) view->folder->exEndChanges();
    if (f.waitPointer) VellSetPointer(VellQuerySysPointer(VSPTR_ARROW));
    if (f.batchOpen || f.waitPointer) view->menuRecord = nullptr;
    return r;
}
