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

LONG ExUsableSplit(LONG frameWidth, LONG split, LONG minPane) {
    if (split == 0) return 0;
    // The bounds a drag of the bar has (ExClampSplit): a split the frame has outgrown (a stored
    // one, the frame made narrower since) is brought back within them, so both panes keep a width
    // and the bar stays where the pointer can reach it.
    LONG low = minPane, high = frameWidth - minPane;
    if (low > high) return 0; // too narrow for both: the default proportions
    return split < low ? low : split > high ? high : split;
}

void ExSplitClient(const VellSwp& client, LONG split, LONG frameWidth, LONG minPane, VellSwp* groups, VellSwp* bar,
                   VellSwp* contents) {
    const VellSwp r = client;
    split = ExUsableSplit(frameWidth, split, minPane);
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

LONG ExSplitClientLeft(LONG xLeft, LONG xRight, LONG split, LONG frameWidth, LONG minPane) {
    ULONG w = ULONG(xRight - xLeft + 1);
    split = ExUsableSplit(frameWidth, split, minPane);
    return split != 0 ? xLeft + split + 1 : LONG(xRight - LONG((2 * w) / 3) + 1);
}
