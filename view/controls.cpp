// What the panes report to the frame. The displayed group changes only through in-use emphasis in
// the group pane: gaining it starts a fill of the contents pane, losing it empties the pane.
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

MRESULT previous(HWND frame, USHORT id, USHORT code, MPARAM data) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return VellCallProc(proc, frame, VM_CONTROL, VellMpFromShorts(id, code), data);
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
    default:
        return 0;
    }
}

MRESULT VantrelContentsControl(HWND frame, ExViewState* view, USHORT code, MPARAM data) {
    if (code == VCN_SETFOCUS) view->lastFocusedPane = view->contentsPane;
    return previous(frame, USHORT(VFID_CLIENT), code, data);
}
