// Damaged profile bytes for the split and the frame are refused whole, so the view falls back to
// its defaults instead of laying out panes from values no window ever had.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "vell/ws/stored_pos.h"
#include "view/group_view.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes le(std::initializer_list<int64_t> values) {
    Bytes b;
    for (int64_t v : values)
        for (int i = 0; i < 4; ++i) b.push_back(BYTE(uint32_t(v) >> (8 * i)));
    return b;
}

TEST(StoredProfile, SplitPositionsTheBarNeverWroteAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
        LONG position;
    } const cases[] = {
        {"a position", le({150}), true, 150},
        {"not set", le({0}), true, 0},
        {"the largest the bar sends", le({32767}), true, 32767},
        {"beyond 16 bits", le({32768}), false, 0},
        {"negative", le({-5}), false, 0},
        {"the most negative", le({INT32_MIN}), false, 0},
        {"the largest", le({INT32_MAX}), false, 0},
        {"two bytes", Bytes{0x96, 0}, false, 0},
        {"five bytes", Bytes{0x96, 0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        LONG position = -1;
        EXPECT_EQ(ExDecodeSplitPosition(c.bytes.data(), ULONG(c.bytes.size()), &position), c.read) << c.what;
        if (c.read) EXPECT_EQ(position, c.position) << c.what;
        else EXPECT_EQ(position, -1) << c.what << ": left alone";
    }
}

TEST(StoredProfile, FramePositionsOutsideTheWindowSystemsRangeAreRefused) {
    using vell::ws::kStoredPosTag;
    struct Case {
        const char* what;
        Bytes bytes;
        bool read;
    } const cases[] = {
        {"a frame", le({kStoredPosTag, 40, 50, 320, 240, 0}), true},
        {"at the limits", le({kStoredPosTag, -32768, 32767, 32767, 0, 0}), true},
        {"x beyond 16 bits", le({kStoredPosTag, 32768, 50, 320, 240, 0}), false},
        {"y below", le({kStoredPosTag, 40, -32769, 320, 240, 0}), false},
        {"the largest width", le({kStoredPosTag, 40, 50, INT32_MAX, 240, 0}), false},
        {"a negative height", le({kStoredPosTag, 40, 50, 320, -1, 0}), false},
        {"another tag", le({kStoredPosTag + 1, 40, 50, 320, 240, 0}), false},
        {"cut short", Bytes(20, 0), false},
    };
    for (const Case& c : cases) {
        vell::ws::StoredPos pos{};
        EXPECT_EQ(vell::ws::decodeStoredPos(c.bytes.data(), ULONG(c.bytes.size()), &pos), c.read) << c.what;
    }
}

// The stored split shares out the client as the bar left it: groups, the 3-pixel bar, contents. A
// split the frame has outgrown is brought back within the bounds a drag of the bar has.
TEST(StoredProfile, TheSplitSharesOutTheClient) {
    const LONG minPane = 40;
    struct Case {
        const char* name;
        LONG clientWidth; // the frame is 8 wider (a border of 4 either side)
        LONG split;
        std::vector<LONG> expected; // groups x, cx; bar x, cx; contents x, cx
    } const cases[] = {
        {"as the bar left it", 600, 150, {4, 146, 150, 3, 153, 451}},
        {"unset: two thirds", 600, 0, {4, 197, 201, 3, 204, 400}},
        {"wider than the frame: the bar's bound", 442, 736, {4, 406, 410, 3, 413, 33}},
        {"narrower than the bar's bound", 600, 10, {4, 36, 40, 3, 43, 561}},
        {"too narrow for the bar's bounds: two thirds", 60, 30, {4, 17, 21, 3, 24, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VellSwp client{0, 4, 30, c.clientWidth, 400, 0, 0}, groups{}, bar{}, contents{};
        ExSplitClient(client, c.split, c.clientWidth + 8, minPane, &groups, &bar, &contents);
        EXPECT_EQ((std::vector<LONG>{groups.x, groups.cx, bar.x, bar.cx, contents.x, contents.cx}), c.expected);
        EXPECT_EQ(contents.x + contents.cx, 4 + c.clientWidth);
    }
}

} // namespace
