// What the panes report to the frame. The displayed group changes only through in-use emphasis in
// the group pane: gaining it starts a fill of the contents pane, losing it empties the pane.
#include <cstdio>

#include "host/ws/dragdrop.h"
#include "host/shell/views.h"
#include "host/ws/help.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

void emptyContents(ExViewState* view) {
    VellSetPointer(VellQuerySysPointer(VSPTR_WAIT));
    VellUpdateWindow(view->groupPane);
    VellEnableWindowUpdate(view->contentsPane, FALSE);
    ExRemoveAllContentsRecords(view->contentsPane);
    VellShowWindow(view->contentsPane, TRUE);
    VellSetPointer(VellQuerySysPointer(VSPTR_ARROW));
}

void inUseChanged(HWND frame, ExViewState* view, const VellNotifyRecordEmphasis* n) {
    if (!n || !n->pRecord || !(n->fEmphasisMask & VCRA_INUSE)) return;
    VellRecordCore* r = n->pRecord;
    VellSendMsg(view->groupPane, VCM_QUERYRECORDINFO, MPARAM(&r), 1);
    if (r->flRecordAttr & VCRA_INUSE) {
        // A newer selection stops the fill in progress before its own fill starts.
        VellPostMsg(frame, EXM_CANCEL_FILL, 0, 0);
        VellPostMsg(frame, EXM_FILL, MPARAM(reinterpret_cast<ExGroupRecord*>(r)->group), 0);
    } else {
        emptyContents(view);
    }
}

void opened(ExViewState* view, const VellNotifyRecordEnter* e) {
    if (!e || !e->pRecord) return;
    HWND pane = view->groupPane;
    auto* shown = reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
    if (shown == e->pRecord) return;
    if (shown) VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(shown), VellMpFromShorts(FALSE, VCRA_INUSE));
    VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(e->pRecord), VellMpFromShorts(TRUE, VCRA_INUSE));
}

// What a screen reader says of a group record beyond its title: how many objects the group holds.
MRESULT describeGroup(ExViewState* view, VellCnrDescription* d) {
    auto* r = d ? reinterpret_cast<ExGroupRecord*>(d->pRecord) : nullptr;
    if (!r || !r->group || !d->pszText || d->cbText == 0) return FALSE;
    ULONG n = view->folder->exGroupObjectListCount(r->group);
    std::snprintf(d->pszText, d->cbText, n == 1 ? "%lu object" : "%lu objects", static_cast<unsigned long>(n));
    return TRUE;
}

MRESULT previous(HWND frame, USHORT id, USHORT code, MPARAM data) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return VellCallProc(proc, frame, VM_CONTROL, VellMpFromShorts(id, code), data);
}

MRESULT passOn(HWND frame, USHORT code, MPARAM data) { return previous(frame, USHORT(VFID_CLIENT), code, data); }

VellRecordCore* displayedRecord(ExViewState* view) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(view->groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE));
}

void contentsHelp(ExViewState* view, VellRecordCore* record) {
    if (!record) {
        VellShowHelpPanel(exLib.module, EX_HELP_LIBRARY, EXHELP_CONTENTS_PANE);
        return;
    }
    VellObject* o = VellQueryObject(VellQueryRecordObject(record));
    ULONG panel = 0;
    char library[EX_HELP_LIBRARY_SIZE] = "";
    if (!EX_ASSERT_TRUE(o && o->vellQueryDefaultHelp(&panel, library), "Vantrel: VantrelContentsControl")) return;
    VellShowHelpPanel(nullptr, library, panel);
}

// An ordered position in the contents pane: members of the displayed group are reordered by a
// plain or move drag from this pane; anything else is the host's to judge.
MRESULT contentsDragAfter(HWND frame, ExViewState* view, MPARAM data) {
    auto* n = reinterpret_cast<const VellCnrDragInfo*>(data);
    VellDragInfo* info = n ? n->pDragInfo : nullptr;
    VellDragItem* first = info ? VellQueryDragItemPtr(info, 0) : nullptr;
    if (first && info->hwndSource == view->contentsPane &&
        (info->usOperation == VDO_MOVE || info->usOperation == VDO_DEFAULT)) {
        bool refused = !n->pRecord || ExIsOrderedPositionRefused(view->contentsPane,
                                                                 reinterpret_cast<VellRecordCore*>(first->ulItemID),
                                                                 n->pRecord);
        view->contentsDragAfterRecord = refused ? nullptr : n->pRecord;
        return VellMrFromDragOver(refused ? VDOR_NODROP : VDOR_DROP, VDO_MOVE);
    }
    MRESULT answer = passOn(frame, VCN_DRAGAFTER, data);
    view->contentsDragAfterRecord = VellMpLoShort(answer) == VDOR_DROP ? n->pRecord : nullptr;
    return answer;
}

MRESULT contentsDragOver(HWND frame, ExViewState* view, USHORT code, MPARAM data) {
    view->contentsDragAfterRecord = nullptr;
    return passOn(frame, code, data);
}

MRESULT contentsDrop(HWND frame, ExViewState* view, MPARAM data) {
    auto* n = reinterpret_cast<const VellCnrDragInfo*>(data);
    VellDragInfo* info = n ? n->pDragInfo : nullptr;
    // The default operation orders too: the position was accepted for it (as for groups).
    if (info && info->hwndSource == view->contentsPane &&
        (info->usOperation == VDO_MOVE || info->usOperation == VDO_DEFAULT) && view->contentsDragAfterRecord &&
        n->pRecord)
        return view->folder->vellDrop(view->contentsPane, info, VellQueryDragItemPtr(info, 0));
    // The host hands drops on the pane to the object under the pointer, the folder on the background.
    return passOn(frame, VCN_DROP, data);
}

} // namespace

MRESULT VantrelGroupControl(HWND frame, ExViewState* view, USHORT code, MPARAM data) {
    switch (code) {
    case VCN_EMPHASIS:
        inUseChanged(frame, view, reinterpret_cast<const VellNotifyRecordEmphasis*>(data));
        return 0;
    case VCN_ENTER:
        opened(view, reinterpret_cast<const VellNotifyRecordEnter*>(data));
        return 0;
    case VCN_SETFOCUS:
        view->lastFocusedPane = view->groupPane;
        return 0;
    case VCN_REALLOCPSZ:
        return ExGroupTitleEdited(view, reinterpret_cast<VellCnrEditData*>(data));
    case VCN_CONTEXTMENU:
        ExGroupContextMenu(frame, view, reinterpret_cast<VellRecordCore*>(data));
        return 0;
    case VCN_INITDRAG:
        if (auto* init = reinterpret_cast<const VellCnrDragInit*>(data)) ExDragGroups(frame, view, init->pRecord);
        return 0;
    case VCN_DRAGAFTER:
        return ExGroupDragAfter(view, reinterpret_cast<const VellCnrDragInfo*>(data));
    case VCN_DRAGLEAVE:
        view->dragAfterRecord = nullptr;
        return 0;
    case VCN_DRAGOVER:
        return ExGroupDragOver(view, reinterpret_cast<const VellCnrDragInfo*>(data));
    case VCN_DROP: {
        auto* n = reinterpret_cast<const VellCnrDragInfo*>(data);
        if (!n) return 0;
        return MRESULT(ExContentsDrop(view->folder, view->contentsPane, n->pDragInfo, n->pRecord,
                                      displayedRecord(view)));
    }
    case VCN_HELP:
        VellShowHelpPanel(exLib.module, EX_HELP_LIBRARY, EXID_GROUP_PANE);
        return 0;
    case VCN_QUERYDESCRIPTION:
        return describeGroup(view, reinterpret_cast<VellCnrDescription*>(data));
    default:
        return 0;
    }
}

MRESULT VantrelContentsControl(HWND frame, ExViewState* view, USHORT code, MPARAM data) {
    switch (code) {
    case VCN_HELP:
        contentsHelp(view, reinterpret_cast<VellRecordCore*>(data));
        return 0;
    case VCN_SETFOCUS:
        view->lastFocusedPane = view->contentsPane;
        return 0;
    case VCN_CONTEXTMENU:
        // This menu is for the contents: a group menu dismissed earlier must not leave its record
        // as the place of this menu's "Create group" (it appends, as the folder's menu does).
        view->menuRecord = nullptr;
        VellSendMsg(view->contentsPane, EXM_PANE_GUARD_OFF, 0, 0);
        return passOn(frame, code, data);
    case VCN_INITDRAG: {
        VellSendMsg(view->contentsPane, EXM_PANE_GUARD_OFF, 0, 0);
        MRESULT r = passOn(frame, code, data);
        VellSendMsg(view->contentsPane, EXM_PANE_GUARD_ON, 0, 0);
        return r;
    }
    case VCN_DRAGAFTER:
        return contentsDragAfter(frame, view, data);
    case VCN_DRAGOVER:
    case VCN_DRAGLEAVE:
        return contentsDragOver(frame, view, code, data);
    case VCN_DROP:
        return contentsDrop(frame, view, data);
    case VCN_ENTER: {
        // Out of the way first, as the folder's minimise button would do it; then the host opens.
        auto* e = reinterpret_cast<const VellNotifyRecordEnter*>(data);
        if (e && e->pRecord && view->folder->exQueryHideOnOpen()) VellMinimizeView(frame, view->folder);
        return passOn(frame, code, data);
    }
    default:
        return passOn(frame, code, data);
    }
}
