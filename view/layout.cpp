// The Group View's layout: the contents pane is the frame's client; the group pane and the 3-pixel
// split bar are two more frame controls to its left. The split position (x of the bar in frame
// coordinates, 0 = not set) decides the share; unset, the contents pane takes two thirds.
#include "view/group_view.h"

namespace {
MRESULT previousProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return VellCallProc(proc, frame, msg, mp1, mp2);
}
} // namespace

LONG ExMinPaneWidth() { return 2 * VellQuerySysValue(VSV_CXVSCROLL) + VellQuerySysValue(VSV_CXSIZEBORDER); }

MRESULT ExFormatFrame(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2) {
    auto* swps = reinterpret_cast<VellSwp*>(mp1);
    ULONG n = ULONG(previousProc(frame, VM_FORMATFRAME, mp1, mp2));
    if (!swps || n == 0) return n;
    const VellSwp r = swps[n - 1]; // the client's record comes last
    VellSwp& contents = swps[n - 1];
    VellSwp& groups = swps[n];
    VellSwp& bar = swps[n + 1];
    VellRect fr{};
    VellQueryWindowRect(frame, &fr);
    ExSplitClient(r, view->splitPosition, fr.xRight, ExMinPaneWidth(), &groups, &bar, &contents);
    groups.hwnd = view->groupPane;
    groups.fl |= VSWP_MOVE | VSWP_SIZE;
    bar.hwnd = VellWindowFromId(frame, EXID_SPLIT_BAR);
    bar.fl |= VSWP_MOVE | VSWP_SIZE;
    return n + 2;
}

MRESULT ExCalcFrameRect(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2) {
    auto* r = reinterpret_cast<VellRect*>(mp1);
    LONG frameWidth = r ? r->xRight - r->xLeft : 0; // the frame rectangle, before it becomes the client's
    MRESULT ok = previousProc(frame, VM_CALCFRAMERECT, mp1, mp2);
    // Only the client of a given frame rectangle changes: the client reported is the contents pane.
    if (!ok || !view || !r || !mp2) return ok;
    r->xLeft = ExSplitClientLeft(r->xLeft, r->xRight, view->splitPosition, frameWidth, ExMinPaneWidth());
    return ok;
}
