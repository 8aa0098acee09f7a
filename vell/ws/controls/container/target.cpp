// The container as a drop target: the window system's drag messages become the owner's
// notifications, with the record under the pointer or, between records, an ordered position.
#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "vell/ws/controls/container/cnr.h"

namespace vell::ws::cnr {
namespace {

void feedback(Cnr& c, VellRecordCore* on, VellRecordCore* after) {
    if (c.dropOn == on && c.dropAfter == after) return;
    c.dropOn = on;
    c.dropAfter = after;
    redraw(c, nullptr);
}

// Where a point is: on a record, between records (after = the record before the gap, or the
// VCMA_FIRST marker), or over the background.
void locate(Cnr& c, LONG x, LONG y, VellRecordCore*& on, VellRecordCore*& after) {
    on = after = nullptr;
    VellRecordCore* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(c.hwnd, VCM_QUERYRECORDFROMPOINT, VellMpFromPoint(x, y), 0));
    bool ordered = (c.attr & (VCA_ORDEREDTARGETEMPH | VCA_MIXEDTARGETEMPH)) != 0;
    // Icons flow in rows: the gaps between records are at their left and right edges, and the
    // background stays the background (a drop there is the container's, not a position).
    bool icons = (c.attr & VCV_ICON) && !(c.attr & (VCV_NAME | VCV_TEXT));
    if (!ordered || (icons && !r)) {
        on = r;
        return;
    }
    if (!r) {
        // Below the last record: after it.
        if (c.recs.size() == 0) return;
        VellRecordCore* last = c.recs.at(c.recs.size() - 1);
        VellRect rl;
        if (VellSendMsg(c.hwnd, VCM_QUERYRECORDRECT, MPARAM(&rl), MPARAM(last)) && y >= rl.yBottom) after = last;
        return;
    }
    VellRect rr;
    if (!VellSendMsg(c.hwnd, VCM_QUERYRECORDRECT, MPARAM(&rr), MPARAM(r))) {
        on = r;
        return;
    }
    LONG extent = icons ? rr.xRight - rr.xLeft : rr.yBottom - rr.yTop;
    LONG along = icons ? x - rr.xLeft : y - rr.yTop;
    LONG edge = (c.attr & VCA_ORDEREDTARGETEMPH) ? extent / 2 : extent / 4;
    size_t i = c.recs.indexOf(r);
    if (along < edge)
        after = i == 0 ? VCMA_FIRST : c.recs.at(i - 1);
    else if (along >= extent - edge || (c.attr & VCA_ORDEREDTARGETEMPH))
        after = r;
    else
        on = r;
}

} // namespace

MRESULT handleDragMessage(Cnr& c, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* info = reinterpret_cast<VellDragInfo*>(mp1);
    switch (msg) {
    case VDM_DRAGOVER: {
        VellRecordCore *on, *after;
        locate(c, VellMpLoSigned(mp2), VellMpHiSigned(mp2), on, after);
        c.dragBetween = after != nullptr;
        c.dragRecord = after ? after : on;
        VellCnrDragInfo n{info, c.dragRecord};
        MRESULT answer = notifyOwner(c, after ? VCN_DRAGAFTER : VCN_DRAGOVER, MPARAM(&n));
        bool drop = VellMpLoShort(answer) == VDOR_DROP;
        feedback(c, drop ? on : nullptr, drop ? after : nullptr);
        return answer;
    }
    case VDM_DRAGLEAVE: {
        feedback(c, nullptr, nullptr);
        VellCnrDragInfo n{info, nullptr};
        notifyOwner(c, VCN_DRAGLEAVE, MPARAM(&n));
        c.dragRecord = nullptr;
        c.dragBetween = false;
        return 0;
    }
    case VDM_DROP: {
        feedback(c, nullptr, nullptr);
        VellCnrDragInfo n{info, c.dragRecord};
        MRESULT result = notifyOwner(c, VCN_DROP, MPARAM(&n));
        c.dragRecord = nullptr;
        c.dragBetween = false;
        return result;
    }
    default:
        return 0;
    }
}

} // namespace vell::ws::cnr
