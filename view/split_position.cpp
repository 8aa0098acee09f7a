// The split position: as the profile keeps it, and the share of the frame's client it gives the
// two panes. Apart from the windows, so that damaged profile bytes can be tested and fuzzed.
#include "shell/little_endian.h"
#include "view/group_view.h"

namespace {
constexpr LONG SPLIT_BAR_WIDTH = 3;
// The bar only ever sends a 16-bit x (ExClampSplit); a stored value beyond it is damaged data,
// and would make the panes' arithmetic overflow.
constexpr LONG SPLIT_LIMIT = 32767;
} // namespace

BOOL ExDecodeSplitPosition(const BYTE* bytes, ULONG size, LONG* position) {
    if (!bytes || size != 4) return FALSE;
    LONG x = LONG(int32_t(ExGetLong(bytes)));
    if (x < 0 || x > SPLIT_LIMIT) return FALSE;
    *position = x;
    return TRUE;
}

LONG ExUsableSplit(LONG clientWidth, LONG split, LONG minPane) {
    if (split == 0) return 0;
    // The group pane is split - 4 wide and the contents pane width - split + 1 (the layout's
    // arithmetic); a split the frame has outgrown (a stored one, the frame made narrower since)
    // is brought back so that both keep minPane and the bar stays where the pointer can reach it.
    LONG low = minPane + SPLIT_BAR_WIDTH + 1, high = clientWidth + 1 - minPane;
    if (low > high) return 0; // too narrow for both: the default proportions
    return split < low ? low : split > high ? high : split;
}

void ExSplitClient(const VellSwp& client, LONG split, LONG minPane, VellSwp* groups, VellSwp* bar,
                   VellSwp* contents) {
    const VellSwp r = client;
    split = ExUsableSplit(r.cx, split, minPane);
    *groups = r;
    *bar = r;
    *contents = r;
    contents->cx = split != 0 ? r.cx - split + 1 : LONG((2 * int64_t(r.cx)) / 3);
    contents->x = r.x + r.cx - contents->cx;
    groups->x = r.x;
    groups->cx = r.cx - contents->cx - SPLIT_BAR_WIDTH;
    bar->x = groups->x + groups->cx;
    bar->cx = SPLIT_BAR_WIDTH;
}

LONG ExSplitClientLeft(LONG xLeft, LONG xRight, LONG split, LONG minPane) {
    ULONG w = ULONG(xRight - xLeft + 1);
    split = ExUsableSplit(LONG(w), split, minPane);
    return split != 0 ? xLeft + split + 1 : LONG(xRight - LONG((2 * w) / 3) + 1);
}
