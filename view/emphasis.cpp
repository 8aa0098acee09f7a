// Source emphasis on the panes (what a menu or a drag applies to), and the procedure both panes run
// on top of the host container's: the source-emphasis guard, the owner-painted background, and the
// report of changed presentation to the frame (the split bar follows the group pane's colour).
#include "view/group_view.h"

namespace {

VellRecordCore* nextWith(HWND pane, VellRecordCore* after, ULONG emphasis) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, after ? MPARAM(after) : MPARAM(VCMA_FIRST), emphasis));
}

void setSource(HWND pane, VellRecordCore* record, BOOL on) {
    VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(record), VellMpFromShorts(on ? TRUE : FALSE, VCRA_SOURCE));
}

// The guard: the pane's user word. While it is 1, requests that change source emphasis alone are
// answered without effect.
bool guarded(HWND pane) { return VellQueryWindowPtr(pane, VWW_USER) != nullptr; }

BOOL paintBackground(HWND pane, const VellOwnerBackground* bg) {
    ULONG found = 0, value = 0;
    if (!bg || !VellQueryPresParam(pane, VPP_BACKGROUNDCOLOR, VPP_BACKGROUNDCOLORINDEX, &found, sizeof value, &value,
                                   VQPF_NOINHERIT))
        return FALSE;
    ULONG rgb = found == VPP_BACKGROUNDCOLORINDEX ? VellRgbFromIndex(LONG(value)) : value;
    VellPsSetRgbMode(bg->hps, TRUE);
    VellPsFillRect(bg->hps, &bg->rclBackground, LONG(rgb));
    return TRUE;
}

} // namespace

void ExGroupSourceEmphasis(HWND frame, VellRecordCore* record, BOOL on) {
    ExViewState* view = ExViewStateOf(frame);
    if (!view) return;
    HWND pane = view->groupPane;
    if (!on) {
        VellRecordCore* r = nextWith(pane, nullptr, VCRA_SOURCE);
        if (!r) setSource(pane, nullptr, FALSE);
        for (; r; r = nextWith(pane, r, VCRA_SOURCE)) setSource(pane, r, FALSE);
    } else if (!record) {
        setSource(pane, nullptr, TRUE);
    } else if (VellSendMsg(pane, VCM_QUERYRECORDINFO, MPARAM(&record), 1) && (record->flRecordAttr & VCRA_SELECTED)) {
        for (VellRecordCore* r = nextWith(pane, nullptr, VCRA_SELECTED); r; r = nextWith(pane, r, VCRA_SELECTED))
            setSource(pane, r, TRUE);
    } else {
        setSource(pane, record, TRUE);
    }
    VellUpdateWindow(pane);
    VellUpdateWindow(view->contentsPane);
}

void ExContentsSourceEmphasis(HWND frame, BOOL selectedOnly, BOOL on) {
    ExViewState* view = ExViewStateOf(frame);
    if (!view) return;
    HWND pane = view->contentsPane;
    if (ULONG(on ? 1 : 0) != view->contentsSourceEmphasis) {
        VellSendMsg(pane, EXM_PANE_GUARD_OFF, 0, 0);
        view->contentsSourceEmphasis = on ? 1 : 0;
        VellRecordCore* first = selectedOnly ? nextWith(pane, nullptr, VCRA_SELECTED) : nullptr;
        if (first) {
            for (VellRecordCore* r = first; r; r = nextWith(pane, r, VCRA_SELECTED)) setSource(pane, r, on);
        } else {
            setSource(pane, nullptr, on);
        }
        VellSendMsg(pane, EXM_PANE_GUARD_ON, 0, 0);
    }
    VellUpdateWindow(pane);
    VellUpdateWindow(view->groupPane);
}

MRESULT ExPaneProc(HWND pane, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_PRESPARAMCHANGED: {
        MRESULT r = VellCallProc(exView.containerProc, pane, msg, mp1, mp2);
        VellSendMsg(VellQueryWindow(pane, VQW_OWNER), EXM_PANE_PRESPARAM, VellQueryWindowULong(pane, VWW_ID), 0);
        return r;
    }
    case VCM_PAINTBACKGROUND:
        return paintBackground(pane, reinterpret_cast<const VellOwnerBackground*>(mp1));
    case VCM_SETRECORDEMPHASIS:
        if (VellMpHiShort(mp2) == VCRA_SOURCE && guarded(pane)) return TRUE;
        break;
    case EXM_PANE_GUARD_OFF:
        VellSetWindowPtr(pane, VWW_USER, nullptr);
        return 0;
    case EXM_PANE_GUARD_ON:
        VellSetWindowPtr(pane, VWW_USER, reinterpret_cast<void*>(uintptr_t(1)));
        return 0;
    case VM_CHAR: {
        // Ctrl+Up and Ctrl+Down move the focused record one place (the frame does it); the
        // container would only move its cursor.
        USHORT fl = VellMpLoShort(mp1);
        USHORT vkey = (fl & VKC_VIRTUALKEY) ? VellMpHiShort(mp2) : USHORT(VVK_NONE);
        if ((vkey == VVK_UP || vkey == VVK_DOWN) && (fl & VKC_CTRL) && !(fl & (VKC_ALT | VKC_SHIFT)) &&
            !VellWindowFromId(pane, VCID_EDIT))
            return VellSendMsg(VellQueryWindow(pane, VQW_OWNER), msg, mp1, mp2);
        break;
    }
    default:
        break;
    }
    return VellCallProc(exView.containerProc, pane, msg, mp1, mp2);
}
