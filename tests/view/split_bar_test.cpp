// The split bar, dragged with synthetic mouse input: the clamp at both ends, the layout that
// follows, the stored position.
#include "host/sys/profile.h"
#include "view_fixture.h"

namespace vtest {
namespace {

class SplitBarTest : public ViewTest {
protected:
    LONG storedSplit() {
        unsigned char bytes[4] = {};
        ULONG size = sizeof bytes;
        if (!VellPrfQueryData("ExVantrel", key("SplitBarX").c_str(), bytes, &size) || size != 4) return -1;
        return LONG(int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                            uint32_t(bytes[3]) << 24));
    }
    static LONG margin() { return 2 * VellQuerySysValue(VSV_CXVSCROLL) + VellQuerySysValue(VSV_CXSIZEBORDER); }
};

TEST_F(SplitBarTest, ADragStopsAtBothEndsAndTheLayoutFollows) {
    HWND frame = open();
    ASSERT_NE(frame, 0u);
    HWND bar = splitBar(frame);
    LONG width = position(frame).cx;
    LONG m = margin();
    struct Row {
        const char* name;
        ULONG button;
        bool move;
        LONG toFrameX; // where the pointer goes, frame coordinates
        LONG expected;
    };
    const Row rows[] = {
        {"into the middle", VINPUT_BUTTON1, true, 150, 150},
        {"past the left end", VINPUT_BUTTON2, true, -500, m},
        {"past the right end", VINPUT_BUTTON3, true, width + 500, width - m},
        {"just inside the left end", VINPUT_BUTTON1, true, m + 1, m + 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LONG barX = position(bar).x;
        ASSERT_TRUE(VellInputButton(bar, r.button, 1, 10, TRUE, 0));
        VellInputMouseMove(bar, r.toFrameX - barX, 10, 0);
        VellInputButton(bar, r.button, r.toFrameX - barX, 10, FALSE, 0);
        EXPECT_EQ(storedSplit(), r.expected);
        VellSwp c = position(contentsPane(frame)), g = position(groupPane(frame)), b = position(bar);
        LONG client = c.x + c.cx - g.x;
        EXPECT_EQ(c.cx, client - r.expected + 1);
        EXPECT_EQ(b.x, g.x + g.cx);
        EXPECT_EQ(c.x, b.x + 3);
        EXPECT_GE(g.cx, m - 4) << "the group pane never gets narrower than the clamp allows";
    }
}

TEST_F(SplitBarTest, APressAndAnImmediateReleaseStillSendsThePosition) {
    HWND frame = open();
    HWND bar = splitBar(frame);
    LONG at = position(bar).x + 1;
    ASSERT_EQ(storedSplit(), -1);
    VellInputClick(bar, VINPUT_BUTTON1, 1, 5, 0);
    EXPECT_EQ(storedSplit(), at);
}

TEST_F(SplitBarTest, MovingOverTheBarWithoutAButtonChangesNothing) {
    HWND frame = open();
    HWND bar = splitBar(frame);
    VellSwp before = position(bar);
    VellInputMouseMove(bar, 1, 5, 0);
    VellInputMouseMove(bar, 40, 5, 0);
    EXPECT_EQ(storedSplit(), -1);
    EXPECT_EQ(position(bar).x, before.x);
}

TEST_F(SplitBarTest, AStoredZeroMeansTheDefaultProportions) {
    unsigned char zero[4] = {};
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", key("SplitBarX").c_str(), zero, sizeof zero));
    HWND frame = open();
    VellSwp c = position(contentsPane(frame)), g = position(groupPane(frame));
    LONG client = c.x + c.cx - g.x;
    EXPECT_EQ(c.cx, (2 * client) / 3);
    EXPECT_GT(g.cx, 0);
}

// A stored split wider than the frame (the frame made narrower since): both panes keep the bar's
// margin, the bar stays on the frame where a drag can take it, and the stored split is kept for a
// wider frame.
TEST_F(SplitBarTest, AStoredSplitWiderThanTheFrameKeepsBothPanesAndTheBarInReach) {
    const unsigned char wide[4] = {0xE0, 0x02, 0, 0}; // 736
    ASSERT_TRUE(VellPrfWriteData("ExVantrel", key("SplitBarX").c_str(), wide, sizeof wide));
    HWND frame = open();
    ASSERT_NE(frame, 0u);
    VellSwp f = position(frame);
    VellSetWindowPos(frame, 0, f.x, f.y, 450, f.cy, VSWP_SIZE);
    settle();
    LONG m = margin();
    VellSwp c = position(contentsPane(frame)), g = position(groupPane(frame)), b = position(splitBar(frame));
    EXPECT_GE(g.cx, m);
    EXPECT_GE(c.cx, m);
    EXPECT_LT(b.x + b.cx, position(frame).cx);
    EXPECT_EQ(c.x, b.x + 3);
    // The bar still moves: a drag to the middle is stored and laid out.
    HWND bar = splitBar(frame);
    ASSERT_TRUE(VellInputButton(bar, VINPUT_BUTTON1, 1, 10, TRUE, 0));
    VellInputMouseMove(bar, 200 - b.x, 10, 0);
    VellInputButton(bar, VINPUT_BUTTON1, 200 - b.x, 10, FALSE, 0);
    EXPECT_EQ(storedSplit(), 200);
    EXPECT_EQ(position(splitBar(frame)).x, position(groupPane(frame)).x + position(groupPane(frame)).cx);
}

} // namespace
} // namespace vtest
