// The Group View's layout: the contents pane is the frame's client; the group pane and the 3-pixel
// split bar are two more frame controls to its left. The split position (x of the bar in frame
// coordinates, 0 = not set) decides the share; unset, the contents pane takes two thirds.
#include "view/group_view.h"

namespace {
constexpr LONG SPLIT_BAR_WIDTH = 3;

MRESULT previousProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
    VellWndProc proc = exView.previousFrameProc ? exView.previousFrameProc : exView.frameClassProc;
    return VellCallProc(proc, frame, msg, mp1, mp2);
}
} // namespace

MRESULT ExFormatFrame(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2) {
    auto* swps = reinterpret_cast<VellSwp*>(mp1);
    ULONG n = ULONG(previousProc(frame, VM_FORMATFRAME, mp1, mp2));
    if (!swps || n == 0) return n;
    const VellSwp r = swps[n - 1]; // the client's record comes last
    LONG s = view->splitPosition;
    VellSwp& contents = swps[n - 1];
    VellSwp& groups = swps[n];
    VellSwp& bar = swps[n + 1];
    groups = r;
    bar = r;
    contents.cx = s != 0 ? r.cx - s + 1 : (2 * r.cx) / 3;
    contents.x = r.x + r.cx - contents.cx;
    groups.hwnd = view->groupPane;
    groups.x = r.x;
    groups.cx = r.cx - contents.cx - SPLIT_BAR_WIDTH;
    groups.fl |= VSWP_MOVE | VSWP_SIZE;
    bar.hwnd = VellWindowFromId(frame, EXID_SPLIT_BAR);
    bar.x = groups.x + groups.cx;
    bar.cx = SPLIT_BAR_WIDTH;
    bar.fl |= VSWP_MOVE | VSWP_SIZE;
    return n + 2;
}

MRESULT ExCalcFrameRect(HWND frame, ExViewState* view, MPARAM mp1, MPARAM mp2) {
    MRESULT ok = previousProc(frame, VM_CALCFRAMERECT, mp1, mp2);
    auto* r = reinterpret_cast<VellRect*>(mp1);
    // Only the client of a given frame rectangle changes: the client reported is the contents pane.
    if (!ok || !view || !r || !mp2) return ok;
    ULONG w = ULONG(r->xRight - r->xLeft + 1);
    LONG s = view->splitPosition;
    r->xLeft = s != 0 ? r->xLeft + s + 1 : LONG(r->xRight - LONG((2 * w) / 3) + 1);
    return ok;
}
