// The status line: paints its text and progress bar in the dialog colours; the text is the
// window's own text, the bar's values its two window words.
#include "vell/shell/status_line.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "host/ws/draw.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"

namespace vell::shell {

namespace {

// Offsets of the two values in the window's own storage. They must fit within the 8 that
// createStatusLine passes when it registers the class.
constexpr LONG kWordDone = 0, kWordTotal = 4;
constexpr LONG kBarWidth = 180, kMargin = 6;
// The running block of the busy bar: a quarter of the bar, a step every tick.
constexpr ULONG kBusyTimer = 1, kBusyTickMs = 80;
// Pixels the block moves for each tick counted in kWordDone.
constexpr LONG kBusyStep = 9;

void paint(HWND h, HPS ps) {
    VellRect r{};
    VellQueryWindowRect(h, &r);
    VellPsSetRgbMode(ps, TRUE);
    const LONG back = LONG(VellQuerySysColor(VSYSCLR_DIALOGBACKGROUND));
    const LONG text = LONG(VellQuerySysColor(VSYSCLR_WINDOWTEXT));
    const LONG line = LONG(VellQuerySysColor(VSYSCLR_TITLEBOTTOM));
    VellPsFillRect(ps, &r, back);
    VellPsSetColor(ps, line);
    VellPoint a{r.xLeft, r.yTop}, b{r.xRight, r.yTop};
    VellPsLine(ps, &a, &b);

    ULONG done = VellQueryWindowULong(h, kWordDone), total = VellQueryWindowULong(h, kWordTotal);
    VellRect textBox{r.xLeft + kMargin, r.yTop + 1, r.xRight - kMargin, r.yBottom};
    if (total) {
        // The bar: an outline, filled to the share done, with the count in its middle.
        VellRect bar{std::max(r.xLeft + kMargin, r.xRight - kMargin - kBarWidth), r.yTop + 4, r.xRight - kMargin,
                     r.yBottom - 3};
        // The text box ends one margin before the bar, so a long text does not run underneath it.
        textBox.xRight = bar.xLeft - kMargin;
        VellPsFillRect(ps, &bar, LONG(VellQuerySysColor(VSYSCLR_WINDOW)));
        LONG width = bar.xRight - bar.xLeft;
        VellRect filled = bar;
        if (total == kStatusBusy) {
            // For a bar 180 wide the block is 45 and travel is 135, so one round trip is 270. At
            // tick 15 the offset is 135, the right end; at tick 20 it is 180, folded back to 90.
            // The minimum of 1 keeps the modulus below from being zero in a very narrow bar.
            LONG block = width / 4, travel = std::max<LONG>(width - block, 1);
            LONG at = LONG(done * kBusyStep) % (2 * travel); // there and back
            filled.xLeft = bar.xLeft + (at < travel ? at : 2 * travel - at);
            filled.xRight = filled.xLeft + block;
        } else {
            // The share is worked out in double, so width times done cannot overflow a LONG, and
            // min() holds it at the full width. With 50 of 200 and a width of 180, 45 are filled.
            filled.xRight = bar.xLeft + LONG(double(width) * std::min(done, total) / total);
        }
        if (filled.xRight > filled.xLeft) VellPsFillRect(ps, &filled, LONG(VellQuerySysColor(VSYSCLR_HILITEBACKGROUND)));
        VellPsSetColor(ps, line);
        VellPoint c[] = {{bar.xLeft, bar.yTop}, {bar.xRight, bar.yTop}, {bar.xRight, bar.yBottom}, {bar.xLeft, bar.yBottom}};
        for (int i = 0; i < 4; ++i) VellPsLine(ps, &c[i], &c[(i + 1) % 4]);
        // While busy, kWordDone holds a tick count and total is only a marker, so there is no
        // count to show.
        if (total != kStatusBusy) {
            char count[48];
            std::snprintf(count, sizeof count, "%lu of %lu", static_cast<unsigned long>(std::min(done, total)),
                          static_cast<unsigned long>(total));
            VellPsDrawText(ps, -1, count, &bar, text, 0, VDT_CENTER | VDT_VCENTER);
        }
    }
    char words[256] = "";
    VellQueryWindowText(h, sizeof words, words);
    VellPsDrawText(ps, -1, words, &textBox, text, back, VDT_LEFT | VDT_VCENTER);
    VellPsResetColorTable(ps);
}

MRESULT statusProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case VM_PAINT:
        paint(h, reinterpret_cast<HPS>(mp1));
        return 0;
    case VM_STATUS_SETPROGRESS: {
        // The old total has to be read before it is overwritten below, because starting and
        // stopping the timer depend on the change between the two states.
        bool wasBusy = VellQueryWindowULong(h, kWordTotal) == kStatusBusy, busy = ULONG(mp2) == kStatusBusy;
        // A repeated busy message leaves the tick count alone, so the block keeps running instead
        // of jumping back to the left. Entering the busy state starts it at 0, and any other
        // message stores the caller's done.
        if (!(busy && wasBusy)) VellSetWindowULong(h, kWordDone, busy ? 0 : ULONG(mp1));
        VellSetWindowULong(h, kWordTotal, ULONG(mp2));
        if (busy && !wasBusy) VellStartTimer(h, kBusyTimer, kBusyTickMs);
        if (!busy && wasBusy) VellStopTimer(h, kBusyTimer);
        VellInvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case VM_TIMER:
        if (VellMpLoShort(mp1) == kBusyTimer) {
            // Each tick only advances the count; paint() derives the block's position from it.
            VellSetWindowULong(h, kWordDone, VellQueryWindowULong(h, kWordDone) + 1);
            VellInvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        return VellDefWindowProc(h, msg, mp1, mp2);
    case VM_DESTROY:
        // The window may be destroyed while the bar is still busy, with its timer running.
        VellStopTimer(h, kBusyTimer);
        return VellDefWindowProc(h, msg, mp1, mp2);
    case VM_SETTEXT: {
        // The default procedure handles the new text first, since paint() reads it back from the
        // window.
        MRESULT r = VellDefWindowProc(h, msg, mp1, mp2);
        VellInvalidateRect(h, nullptr, FALSE);
        return r;
    }
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

std::once_flag g_registered;

} // namespace

HWND createStatusLine(HWND frame) {
    std::call_once(g_registered, [] { VellRegisterClass(VC_STATUSLINE, statusProc, 0, 8); });
    // Created with no size: the frame's layout has to place it, using statusLineHeight().
    return VellCreateWindow(frame, VC_STATUSLINE, "", VWS_VISIBLE, 0, 0, 0, 0, frame, kStatusLineId, nullptr);
}

// A menu height of 20 gives 24; one of 16 would give 20 and is raised to 22.
LONG statusLineHeight() { return std::max<LONG>(VellQuerySysValue(VSV_CYMENU) + 4, 22); }

// Either pointer may be null. While total is kStatusBusy, done is the number of ticks so far and
// not a value the caller sent.
void queryStatusProgress(HWND status, ULONG* done, ULONG* total) {
    if (done) *done = VellQueryWindowULong(status, kWordDone);
    if (total) *total = VellQueryWindowULong(status, kWordTotal);
}

} // namespace vell::shell
