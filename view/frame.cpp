// The Group View frame procedure: what the frame handles itself, what goes to the panes' handlers,
// and what goes on to the procedure the frame had before (the host's handling of object views).
#include "host/shell/views.h"
#include "model/support.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

MRESULT previous(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return proc ? VellCallProc(proc, frame, msg, mp1, mp2) : VellDefWindowProc(frame, msg, mp1, mp2);
}

ExVantrel* folderOf(HWND frame) { return static_cast<ExVantrel*>(VellQueryWindowPtr(frame, VWW_USER)); }

// Source emphasis goes when the menu it was shown for ends.
MRESULT menuEnded(HWND frame, ExViewState* view, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!view) return previous(frame, msg, mp1, mp2);
    switch (VellMpLoShort(mp1)) {
    case EXMENU_GROUP_RECORD:
    case EXMENU_GROUP_PANE:
        ExGroupSourceEmphasis(frame, nullptr, FALSE);
        return 0;
    case EXMENU_SELECTED_COPY:
        ExContentsSourceEmphasis(frame, TRUE, FALSE);
        return 0;
    case EXMENU_FOLDER_COPY:
        ExContentsSourceEmphasis(frame, FALSE, FALSE);
        return 0;
    default:
        return previous(frame, VM_MENUEND, mp1, mp2);
    }
}

// Moves the cursored record of a pane one place up or down in the model (the view follows the
// notification): the group in the group pane, the member of the displayed group in the contents
// pane. TRUE when the key was ours, also at either end (nothing to move there).
BOOL moveCursoredOnePlace(ExViewState* view, HWND pane, bool up) {
    auto* cursored = reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_CURSORED));
    if (!cursored) return TRUE;
    auto neighbour = [&](VellRecordCore* r, USHORT cmd) {
        return reinterpret_cast<VellRecordCore*>(VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(cmd, VCMA_ITEMORDER)));
    };
    VellRecordCore* before = neighbour(cursored, VCMA_QPREV);
    // Up: after the record two places before (none: to the front); down: after the next one.
    VellRecordCore* after = nullptr;
    if (up) {
        if (!before) return TRUE;
        after = neighbour(before, VCMA_QPREV);
    } else {
        after = neighbour(cursored, VCMA_QNEXT);
        if (!after) return TRUE;
    }
    if (pane == view->groupPane) {
        Group* group = reinterpret_cast<ExGroupRecord*>(cursored)->group;
        view->folder->exMoveGroupAfter(group, after ? reinterpret_cast<ExGroupRecord*>(after)->group : nullptr);
        // The record was taken out and put back (it is the same record): the cursor stays on it.
        VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(cursored), VellMpFromShorts(TRUE, VCRA_CURSORED));
        return TRUE;
    }
    Group* shown = ExDisplayedGroup(view->groupPane);
    VellObject* object = VellQueryObject(VellQueryRecordObject(cursored));
    if (!shown || !object) return TRUE;
    view->folder->exMoveGroupObjectAfter(shown, object, after ? VellQueryObject(VellQueryRecordObject(after)) : nullptr);
    // The member's record was taken out and put back: the cursor goes with it.
    if (VellRecordCore* again = VellQueryObjectRecord(object->vellQueryHandle()))
        VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(again), VellMpFromShorts(TRUE, VCRA_CURSORED));
    return TRUE;
}

MRESULT keyboard(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2) {
    USHORT fl = VellMpLoShort(mp1);
    USHORT vkey = (fl & VKC_VIRTUALKEY) ? VellMpHiShort(mp2) : USHORT(VVK_NONE);
    HWND focus = VellQueryFocus();
    HWND bar = VellWindowFromId(frame, EXID_SPLIT_BAR);
    if (vkey == VVK_DELETE && focus == view->groupPane) {
        // Groups are never deleted from the keyboard.
        if (!(fl & VKC_KEYUP)) VellAlarm(VWA_NOTE);
        return TRUE;
    }
    // Ctrl+Up and Ctrl+Down: the focused group, or member of the displayed group, one place.
    if ((vkey == VVK_UP || vkey == VVK_DOWN) && (fl & VKC_CTRL) && !(fl & (VKC_ALT | VKC_SHIFT)) &&
        (focus == view->groupPane || focus == view->contentsPane))
        return (fl & VKC_KEYUP) ? TRUE : moveCursoredOnePlace(view, focus, vkey == VVK_UP);
    // Tab goes group pane, split bar, contents pane and round; back-tab the other way.
    if (vkey == VVK_TAB || vkey == VVK_BACKTAB) {
        bool back = vkey == VVK_BACKTAB;
        HWND next = 0;
        if (focus == view->groupPane) next = back ? view->contentsPane : bar;
        else if (focus == bar) next = back ? view->groupPane : view->contentsPane;
        else if (focus == view->contentsPane) next = back ? bar : view->groupPane;
        if (next) return (fl & VKC_KEYUP) ? VellSetFocus(next) : TRUE;
    }
    return previous(frame, VM_CHAR, mp1, mp2);
}

MRESULT saveApplication(HWND frame, ExViewState* view) {
    if (!view) return 0;
    char key[64];
    ExViewSettingKey(view->folder, "Frame", key, sizeof key);
    VellStoreWindowPos(EX_PROFILE_APP, key, frame);
    auto* shown = reinterpret_cast<ExGroupRecord*>(
        VellSendMsg(view->groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    view->folder->exSetSelectedGroupTitle(shown ? shown->title : nullptr);
    return 0;
}

// Runs while the frame and its children still exist.
void tearDown(HWND frame, ExViewState* view) {
    ExVantrel* folder = view->folder;
    VellSubclassWindow(frame, exView.frameClassProc);
    if (exView.containerProc) VellSubclassWindow(view->contentsPane, exView.containerProc);
    VellSetWindowPtr(frame, LONG(exView.frameClassDataSize), nullptr);
    VellSetPointer(VellQuerySysPointer(VSPTR_WAIT));
    VellShowWindow(frame, FALSE);
    ExRemoveAllContentsRecords(view->contentsPane);
    VellSetOwner(view->groupPane, 0);
    VellSendMsg(view->groupPane, VCM_REMOVERECORD, 0, VellMpFromShorts(0, VCMA_FREE));
    ExClosingView(folder, frame);
    // The last view of the folder gone: what it showed is worth keeping now.
    if (!folder->vellQueryOpenView(EX_VIEW_GROUP) && VellObjectModelActive()) folder->vellSaveDeferred();
    folder->vellFreeMem(view);
    VellSetPointer(VellQuerySysPointer(VSPTR_ARROW));
}

// The pane that has the input focus, or 0.
HWND focusedPane(ExViewState* view) {
    HWND focus = VellQueryFocus();
    if (!focus) return 0;
    if (focus == view->groupPane || VellIsChild(focus, view->groupPane)) return view->groupPane;
    if (focus == view->contentsPane || VellIsChild(focus, view->contentsPane)) return view->contentsPane;
    return 0;
}

MRESULT dispatch(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ExViewState* view = ExViewStateOf(frame);
    switch (msg) {
    case VM_NULL:
        return mp1 ? MRESULT(EX_VIEW_IDENTIFICATION) : previous(frame, msg, mp1, mp2);
    case VM_COMMAND:
        return view ? VantrelCommand(frame, view, VellMpLoShort(mp1), mp2) : previous(frame, msg, mp1, mp2);
    case VM_SYSCOMMAND:
        if (VellMpLoShort(mp1) != VSC_CLOSE) return previous(frame, msg, mp1, mp2);
        if (VellWindowFromId(frame, VFID_SYSMENU) && VellIsCloseCommandEnabled(frame)) VellDestroyWindow(frame);
        return 0;
    case VM_CLOSE:
        VellDestroyWindow(frame);
        return 0;
    case VM_SHELL_REMOVERECORD:
        if (HOBJECT h = VellQueryRecordObject(reinterpret_cast<VellRecordCore*>(mp1)))
            if (VellObject* object = VellQueryObject(h))
                object->vellCnrRemoveObject(VellWindowFromId(frame, VFID_CLIENT));
        return 0;
    case VM_CONTROL:
        if (view && VellMpLoShort(mp1) == EXID_GROUP_PANE)
            return VantrelGroupControl(frame, view, VellMpHiShort(mp1), mp2);
        if (view && VellMpLoShort(mp1) == VFID_CLIENT)
            return VantrelContentsControl(frame, view, VellMpHiShort(mp1), mp2);
        return previous(frame, msg, mp1, mp2);
    case VM_INITMENU:
        if (view && ExInitMenu(frame, view, HWND(mp2), VellMpLoShort(mp1))) return 0;
        return previous(frame, msg, mp1, mp2);
    case VM_PULLDOWNOPENING:
        if (!view) return previous(frame, msg, mp1, mp2);
        ExPreparePulldown(frame, view, HWND(mp1), ULONG(mp2));
        return 0;
    case VM_MENUEND:
    case EXM_MENU_ENDED:
        return menuEnded(frame, view, msg, mp1, mp2);
    case VM_DRAWITEM:
        if (!(exView.attributeMask & VCA_OWNERDRAW)) return previous(frame, msg, mp1, mp2);
        if (auto* item = reinterpret_cast<VellOwnerItem*>(mp2); view && item && item->hwnd == view->contentsPane)
            return ExDrawContentsItem(item->hwnd, item);
        return 0;
    case VM_CONTROLPOINTER:
        if (view && view->busyCount > 0) return VellQuerySysPointer(VSPTR_WAIT);
        return previous(frame, msg, mp1, mp2);
    case VM_SAVEAPPLICATION:
        return saveApplication(frame, view);
    case VM_DESTROYING:
        if (view) tearDown(frame, view);
        return previous(frame, msg, mp1, mp2);
    case VM_FORMATFRAME:
        return view ? ExFormatFrame(frame, view, mp1, mp2) : previous(frame, msg, mp1, mp2);
    case VM_QUERYFRAMECTLCOUNT:
        return previous(frame, msg, mp1, mp2) + 2;
    case VM_CALCFRAMERECT:
        return ExCalcFrameRect(frame, view, mp1, mp2);
    case VM_QUERYICON:
        return (VellQueryWindowStyle(frame) & VWS_MINIMIZED) ? previous(frame, msg, mp1, mp2) : 0;
    case VM_CHAR:
        return view ? keyboard(frame, view, mp1, mp2) : previous(frame, msg, mp1, mp2);
    case VM_CONTEXTMENU:
        if (HWND pane = view ? focusedPane(view) : 0) return VellSendMsg(pane, msg, mp1, mp2);
        return 0;
    case EXM_SPLIT_MOVED:
        if (!view) return 0;
        view->splitPosition = LONG(mp1);
        VellSendMsg(frame, VM_UPDATEFRAME, 0, 0);
        ExWriteSplitPosition(view->folder, view->splitPosition);
        return 0;
    case EXM_BATCH_BEGIN:
    case EXM_BATCH_END:
        if (!view) return 0;
        if (mp1 & EX_PANE_GROUPS) {
            if (msg == EXM_BATCH_BEGIN) VellEnableWindowUpdate(view->groupPane, FALSE);
            else VellShowWindow(view->groupPane, TRUE);
        }
        if (mp1 & EX_PANE_CONTENTS) {
            if (msg == EXM_BATCH_BEGIN) VellEnableWindowUpdate(view->contentsPane, FALSE);
            else VellShowWindow(view->contentsPane, TRUE);
        }
        return 0;
    case EXM_HAND_OVER:
        if (ExVantrel* folder = folderOf(frame))
            folder->exProcessNotifications(reinterpret_cast<ExList*>(mp1), ULONG(mp2));
        return 0;
    case EXM_PANE_PRESPARAM:
        if (view && ULONG(mp1) == EXID_GROUP_PANE)
            VellInvalidateRect(VellWindowFromId(frame, EXID_SPLIT_BAR), nullptr, FALSE);
        return 0;
    case EXM_FILL:
        if (view)
            ExFillContents(view->folder, frame, view->groupPane, view->contentsPane,
                           reinterpret_cast<Group*>(mp1), view);
        return 0;
    case EXM_CANCEL_FILL:
        return 0;
    case EXM_INTRODUCE:
        // Shown once the view is there: whoever asked for the view has had its answer.
        if (view) ExProductInformation();
        return 0;
    case EXM_GROUP_ADDED:
    case EXM_GROUP_REMOVED:
    case EXM_GROUP_TITLE:
    case EXM_OBJECT_ADDED:
    case EXM_OBJECT_REMOVED:
    case EXM_FOLDER_ATTR:
    case EXM_GROUP_MOVED:
    case EXM_OBJECT_MOVED:
    case EXM_GROUPS_SORTED:
    case EXM_GROUP_CONTENTS_SORTED:
    case EXM_FOLDER_FONT:
    case EXM_SELECT_GROUP:
        return view ? ExApplyNotification(frame, view, msg, mp1, mp2) : 0;
    default:
        return previous(frame, msg, mp1, mp2);
    }
}

} // namespace

ExViewState* ExViewStateOf(HWND frame) {
    return static_cast<ExViewState*>(VellQueryWindowPtr(frame, LONG(exView.frameClassDataSize)));
}

MRESULT ExGroupViewFrameProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ExGuardFrame g;
    return ExGuarded(__LINE__, g, [&]() -> MRESULT { return dispatch(frame, msg, mp1, mp2); });
}
