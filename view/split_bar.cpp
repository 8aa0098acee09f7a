// The split bar between the group pane and the contents pane. Any mouse button drags it; while it
// is dragged an inverted double line follows the pointer, and on release the frame gets the new
// position (0x1006). It paints itself in the group pane's background colour. It also takes the
// keyboard's focus (Tab, between the panes): the arrows move it, and it shows the highlight.
//
// Window words: 0 the tracking state (0 idle; while dragging 1 in the high 16 bits and the line's
// x, signed, frame coordinates, in the low 16 bits); 4 the group pane.
#include "shell/library.h"
#include "view/group_view.h"

namespace {

constexpr LONG WORD_TRACKING = 0;
constexpr LONG WORD_GROUP_PANE = 4;
constexpr ULONG TRACKING = 0x10000;
constexpr LONG KEY_STEP = 8; // pixels an arrow key moves the bar

// The exclusive-or double line at x (frame coordinates); drawn twice it is gone.
void trackingLine(HWND bar, LONG x) {
    HWND frame = VellQueryWindow(bar, VQW_PARENT);
    VellSwp pos{};
    VellQueryWindowPos(bar, &pos);
    HPS ps = VellGetPs(frame);
    if (!ps) return;
    VellPsSetMix(ps, VFM_XOR);
    VellPsSetLineType(ps, VLT_ALTERNATE);
    VellPsSetColor(ps, VCLR_DARKGRAY);
    LONG top = pos.y + 2, bottom = pos.y + pos.cy - 3;
    VellPoint a{x, bottom}, b{x, top};
    VellPsLine(ps, &a, &b);
    VellPoint c{x + 2, top}, d{x + 2, bottom};
    VellPsLine(ps, &c, &d);
    VellReleasePs(ps);
}

bool tracking(HWND bar) { return VellQueryWindowULong(bar, WORD_TRACKING) & TRACKING; }
LONG trackedX(HWND bar) { return int16_t(VellQueryWindowULong(bar, WORD_TRACKING) & 0xFFFF); }
void setTracked(HWND bar, LONG x) { VellSetWindowULong(bar, WORD_TRACKING, TRACKING | uint16_t(int16_t(x))); }

// The group pane's own background colour (not inherited), or the system window colour.
ULONG background(HWND pane) {
    ULONG found = 0;
    ULONG value = 0;
    if (pane && VellQueryPresParam(pane, VPP_BACKGROUNDCOLOR, VPP_BACKGROUNDCOLORINDEX, &found, sizeof value, &value,
                                   VQPF_NOINHERIT))
        return found == VPP_BACKGROUNDCOLORINDEX ? VellRgbFromIndex(LONG(value)) : value;
    return VellQuerySysColor(VSYSCLR_WINDOW);
}

void paint(HWND bar, HPS ps, const VellRect* area) {
    VellRect r{};
    VellQueryWindowRect(bar, &r);
    HWND pane = HWND(VellQueryWindowULong(bar, WORD_GROUP_PANE));
    VellPsSetRgbMode(ps, TRUE);
    VellPsFillRect(ps, area ? area : &r, LONG(background(pane)));
    // With the keyboard's focus the whole bar shows the highlight colour, so the user sees where
    // the arrow keys act.
    if (VellQueryFocus() == bar) VellPsFillRect(ps, &r, LONG(VellQuerySysColor(VSYSCLR_HILITEBACKGROUND)));
    VellPsSetColor(ps, LONG(VellQuerySysColor(VSYSCLR_TITLEBOTTOM)));
    VellPsSetLineType(ps, VLT_SOLID);
    LONG x = (r.xRight - r.xLeft) / 2;
    VellPoint a{x, r.yBottom - 3}, b{x, r.yTop + 2};
    VellPsLine(ps, &a, &b);
    VellPsResetColorTable(ps);
}

} // namespace

LONG ExClampSplit(HWND bar, LONG x) {
    HWND frame = VellQueryWindow(bar, VQW_PARENT);
    VellPoint p{x, 0};
    VellMapWindowPoints(bar, frame, &p, 1);
    LONG m = ExMinPaneWidth();
    VellRect fr{};
    VellQueryWindowRect(frame, &fr);
    LONG result = p.x;
    if (p.x < m)
        result = m;
    else if (p.x > fr.xRight - m)
        result = fr.xRight - m;
    return int16_t(result);
}

MRESULT ExSplitBarProc(HWND bar, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_PAINT:
        paint(bar, reinterpret_cast<HPS>(mp1), reinterpret_cast<const VellRect*>(mp2));
        return 0;
    case VM_PRESPARAMCHANGED:
    case VM_SETFOCUS:
        VellInvalidateRect(bar, nullptr, FALSE);
        return 0;
    case VM_CHAR: {
        // The keyboard's way to drag: Left and Right move the bar (Ctrl: by one pixel) and the
        // frame lays out and stores the place as after a drag; Tab goes on to the frame, which
        // keeps the order group pane, bar, contents pane.
        USHORT fl = VellMpLoShort(mp1);
        USHORT vkey = (fl & VKC_VIRTUALKEY) ? VellMpHiShort(mp2) : USHORT(VVK_NONE);
        HWND frame = VellQueryWindow(bar, VQW_PARENT);
        if (vkey == VVK_LEFT || vkey == VVK_RIGHT) {
            if (fl & VKC_KEYUP) return TRUE;
            LONG step = (fl & VKC_CTRL) ? 1 : KEY_STEP;
            // 1 is where a press on the bar takes its position from (ExClampSplit, as a drag).
            LONG x = ExClampSplit(bar, 1 + (vkey == VVK_LEFT ? -step : step));
            VellSendMsg(frame, EXM_SPLIT_MOVED, MPARAM(x), 0);
            return TRUE;
        }
        return VellSendMsg(frame, msg, mp1, mp2);
    }
    case VM_MOUSEMOVE:
        if (exLib.splitPointer) VellSetPointer(exLib.splitPointer);
        if (!tracking(bar)) return 0;
        trackingLine(bar, trackedX(bar));
        {
            LONG x = ExClampSplit(bar, VellMpLoSigned(mp1));
            trackingLine(bar, x);
            setTracked(bar, x);
        }
        return TRUE;
    case VM_BUTTON1DOWN:
    case VM_BUTTON2DOWN:
    case VM_BUTTON3DOWN: {
        if (!VellSetCapture(bar)) return 0;
        LONG x = ExClampSplit(bar, VellMpLoSigned(mp1));
        setTracked(bar, x);
        trackingLine(bar, x);
        return TRUE;
    }
    case VM_BUTTON1UP:
    case VM_BUTTON2UP:
    case VM_BUTTON3UP: {
        if (!tracking(bar)) return 0;
        LONG was = trackedX(bar);
        VellSetWindowULong(bar, WORD_TRACKING, 0);
        trackingLine(bar, was);
        VellSetCapture(0);
        LONG x = ExClampSplit(bar, VellMpLoSigned(mp1));
        VellSendMsg(VellQueryWindow(bar, VQW_PARENT), EXM_SPLIT_MOVED, MPARAM(x), 0);
        return TRUE;
    }
    default:
        return VellDefWindowProc(bar, msg, mp1, mp2);
    }
}
