// Frames: destruction notices, formatting with extra controls, the frame/client arithmetic,
// minimise / hide / restore, the close command, positions in the profile, default positions.
#include <gtest/gtest.h>

#include "host/sys/profile.h"
#include "log.h"
#include "support/gui_app.h"
#include "vell/ws/stored_pos.h"

using namespace wstest;

namespace {

// Drives real frame windows through layout, state changes, storing and destruction, then reads
// back their positions, styles and logged messages. The frames made here get a client of the
// logging class, so the shared log holds the client's messages, while the frame itself is watched
// by subclassing it. Each subclass procedure records or adjusts what it sees and passes the
// message on through g_frameProc, which a test must fill from VellSubclassWindow before it relies
// on the subclass. These globals outlive a test, so the tests set or clear them before use.
constexpr ULONG kLeftPaneId = 17920, kBarId = 17921;
VellWndProc g_frameProc = nullptr;
LONG g_split = 0; // like the view's split position; 0 = default proportions

// A frame subclass with two extra frame controls, laid out left of the client as the view does.
MRESULT twoPaneProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Has to agree with the n + 2 returned for VM_FORMATFRAME below, since a caller can size its
    // VellSwp array by this answer.
    if (msg == VM_QUERYFRAMECTLCOUNT) return VellCallProc(g_frameProc, h, msg, mp1, mp2) + 2;
    if (msg == VM_FORMATFRAME) {
        // The frame's own layout runs first and must have written at least one record, because the
        // last of them, s[n - 1], is taken as the client's.
        ULONG n = ULONG(VellCallProc(g_frameProc, h, msg, mp1, mp2));
        VellSwp* s = reinterpret_cast<VellSwp*>(mp1);
        VellSwp& client = s[n - 1];
        // A copy, because client refers into the array and is narrowed below, while the later sums
        // still need the full width.
        VellSwp r = client;
        // Starting both new records from the client's rectangle gives them its y and height, so
        // only x and cx are left to work out.
        s[n] = r;
        s[n + 1] = r;
        // With width 300 and split 120 the client gets 181 and starts at 119, which leaves 116 for
        // the pane and 3 for the bar. With no split, width 301 gives 602 / 3 = 200 and a client
        // that starts at 101.
        client.cx = g_split ? r.cx - g_split + 1 : (2 * r.cx) / 3;
        client.x = r.x + r.cx - client.cx;
        s[n].hwnd = VellWindowFromId(h, kLeftPaneId);
        s[n].cx = r.cx - client.cx - 3;
        // Replaces the flags copied from the client's record.
        s[n].fl = VSWP_MOVE | VSWP_SIZE;
        s[n + 1].hwnd = VellWindowFromId(h, kBarId);
        s[n + 1].x = s[n].x + s[n].cx;
        s[n + 1].cx = 3;
        s[n + 1].fl = VSWP_MOVE | VSWP_SIZE;
        return n + 2;
    }
    return VellCallProc(g_frameProc, h, msg, mp1, mp2);
}

// Fixture for the frame tests: it registers the logging class that serves as client, and its
// helpers create a frame and read back a window's position.
class FrameTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Log", loggingProc, 0, 0);
        // The log is one object for the whole program, so entries left by an earlier test would
        // otherwise be counted in this one.
        log().clear();
    }
    // Taking flags by value lets callers pass a constant although VellCreateFrame wants an
    // address; that address is good only during the call. With the default style of 0 the frame
    // starts hidden.
    HWND frameWithClient(ULONG flags, HWND* client, ULONG style = 0) {
        return VellCreateFrame(HWND_DESKTOP, style, &flags, "Test.Log", "Frame", 0, nullptr, 0, client);
    }
    static VellSwp pos(HWND h) {
        // Zeroed because the query's result is not checked: if nothing is written, the caller
        // compares zeros and not stray memory.
        VellSwp s{};
        VellQueryWindowPos(h, &s);
        return s;
    }
};

std::vector<std::pair<HWND, bool>> g_seen; // (window being destroyed, its client still existed)
MRESULT watchDestroyProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_DESTROYING) {
        // Looked up before the message is passed on, so the pair describes the moment the notice
        // arrives.
        HWND client = VellWindowFromId(h, VFID_CLIENT);
        g_seen.push_back({h, client && VellIsWindow(client)});
    }
    return VellCallProc(g_frameProc, h, msg, mp1, mp2);
}

TEST_F(FrameTest, DestroyingAFrameWarnsItWhileItsClientStillExists) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR, &client);
    ASSERT_NE(frame, 0u);
    g_frameProc = VellSubclassWindow(frame, watchDestroyProc);
    g_seen.clear();
    ASSERT_TRUE(VellDestroyWindow(frame));
    // Exactly one notice; the assertion also guards the g_seen[0] below.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0], std::make_pair(frame, true));
    EXPECT_FALSE(VellIsWindow(client));
    // These are the client's own messages, as the frame is not of the logging class: the client
    // too is warned first and destroyed after.
    EXPECT_EQ(log().only({VM_DESTROYING, VM_DESTROY}), std::vector<ULONG>({VM_DESTROYING, VM_DESTROY}));
}

TEST_F(FrameTest, ASubclassFormatsAClientAndTwoExtraControls) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR | VFCF_SIZEBORDER, &client);
    // Created with no size at all; the frame's layout finds the pane and the bar by their ids and
    // gives them their places.
    HWND pane = VellCreateWindow(frame, "Test.Log", "", VWS_VISIBLE, 0, 0, 0, 0, frame, kLeftPaneId, nullptr);
    HWND bar = VellCreateWindow(frame, "Test.Log", "", VWS_VISIBLE, 0, 0, 0, 0, 0, kBarId, nullptr);
    g_frameProc = VellSubclassWindow(frame, twoPaneProc);
    // One for the client and two added by the subclass; the title bar and size border flags bring
    // no counted control.
    EXPECT_EQ(VellSendMsg(frame, VM_QUERYFRAMECTLCOUNT, 0, 0), 3u);

    struct Case {
        const char* name;
        LONG split, width;
        LONG paneX, paneCx, barX, clientX, clientCx;
    } cases[] = {
        {"default: the client takes two thirds", 0, 300, 0, 97, 97, 100, 200},
        {"the division truncates", 0, 301, 0, 98, 98, 101, 200},
        {"a split the owner chose", 120, 300, 0, 116, 116, 119, 181},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the frame is resized, since twoPaneProc reads it while the layout runs.
        g_split = c.split;
        ASSERT_TRUE(VellSetWindowPos(frame, 0, 10, 10, c.width, 200, VSWP_MOVE | VSWP_SIZE));
        VellSendMsg(frame, VM_UPDATEFRAME, 0, 0); // same size as before in one case: re-format anyway
        EXPECT_EQ(pos(pane).x, c.paneX) << c.split << "/" << c.width;
        EXPECT_EQ(pos(pane).cx, c.paneCx) << c.split << "/" << c.width;
        EXPECT_EQ(pos(bar).x, c.barX) << c.split << "/" << c.width;
        EXPECT_EQ(pos(bar).cx, 3);
        EXPECT_EQ(pos(client).x, c.clientX) << c.split << "/" << c.width;
        EXPECT_EQ(pos(client).cx, c.clientCx) << c.split << "/" << c.width;
        // The client is as high as the frame in spite of the title bar flag, so decorations take
        // no room from the frame's rectangle.
        EXPECT_EQ(pos(client).cy, 200);
        EXPECT_EQ(pos(pane).cy, 200);
    }
}

TEST_F(FrameTest, MenuBarIsLaidOutAboveTheClientAndTheRectangleArithmeticGoesBothWays) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR | VFCF_MENU, &client);
    LONG menuH = VellQuerySysValue(VSV_CYMENU);
    VellRect r{0, 0, 400, 300};
    // TRUE turns a frame rectangle into its client rectangle, FALSE goes the other way.
    ASSERT_TRUE(VellCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(r.yTop, 0); // no menu window yet: the client is the whole frame
    // The VFID_MENU id is what makes this window the menu bar. The VFCF_MENU flag alone reserved
    // no room above, so the layout goes by the window that exists.
    HWND menu = VellCreateWindow(frame, "Test.Log", "", VWS_VISIBLE, 0, 0, 0, 0, frame, VFID_MENU, nullptr);
    EXPECT_EQ(VellSendMsg(frame, VM_QUERYFRAMECTLCOUNT, 0, 0), 2u);
    VellSetWindowPos(frame, 0, 0, 0, 400, 300, VSWP_SIZE);
    EXPECT_EQ(pos(menu).cy, menuH);
    EXPECT_EQ(pos(client).y, menuH);
    EXPECT_EQ(pos(client).cy, 300 - menuH);
    // Two records are enough because the count message has just answered 2.
    VellSwp swps[2];
    ASSERT_EQ(VellSendMsg(frame, VM_FORMATFRAME, MPARAM(swps), 0), 2u);
    EXPECT_EQ(swps[1].hwnd, client); // the client's record is always last

    // A rectangle away from the origin shows that the menu height is added to yTop: 5 becomes 5 +
    // menuH and returns to 5, while yBottom stays 305.
    r = VellRect{5, 5, 405, 305};
    ASSERT_TRUE(VellCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(r.yTop, 5 + menuH);
    ASSERT_TRUE(VellCalcFrameRect(frame, &r, FALSE));
    EXPECT_EQ(r.yTop, 5);
    EXPECT_EQ(r.yBottom, 305);
}

TEST_F(FrameTest, MinimiseMaximiseHideAndRestore) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR | VFCF_MINBUTTON | VFCF_MAXBUTTON, &client, VWS_VISIBLE);
    // The rectangle that restoring has to bring back after the frame was maximised.
    VellSetWindowPos(frame, 0, 20, 30, 200, 100, VSWP_MOVE | VSWP_SIZE);
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_MAXIMIZE, VCMDSRC_MENU);
    EXPECT_TRUE(pos(frame).fl & VSWP_MAXIMIZE);
    EXPECT_EQ(pos(frame).cx, VellQuerySysValue(VSV_CXSCREEN));
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_RESTORE, VCMDSRC_MENU);
    EXPECT_EQ(std::vector<LONG>({pos(frame).x, pos(frame).y, pos(frame).cx, pos(frame).cy}),
              std::vector<LONG>({20, 30, 200, 100}));
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_MINIMIZE, VCMDSRC_MENU);
    EXPECT_TRUE(VellQueryWindowStyle(frame) & VWS_MINIMIZED);
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_RESTORE, VCMDSRC_MENU);
    EXPECT_FALSE(VellQueryWindowStyle(frame) & VWS_MINIMIZED);
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_HIDE, VCMDSRC_MENU);
    EXPECT_FALSE(VellIsWindowVisible(frame));
    // The same restore command also undoes a hide, not just the minimised and maximised states.
    VellSendMsg(frame, VM_SYSCOMMAND, VSC_RESTORE, VCMDSRC_MENU);
    EXPECT_TRUE(VellIsWindowVisible(frame));
}

TEST_F(FrameTest, TheCloseRequestDestroysAFrameUnlessItsCloseCommandIsDisabled) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR | VFCF_SYSMENU, &client, VWS_VISIBLE);
    // The refused close has to be tried first, as the accepted one destroys the frame.
    ASSERT_TRUE(VellEnableCloseCommand(frame, FALSE));
    // TRUE comes back here as well as for the close that works, so only VellIsWindow tells whether
    // the frame was closed.
    EXPECT_TRUE(VellInputClose(frame));
    EXPECT_TRUE(VellIsWindow(frame));
    ASSERT_TRUE(VellEnableCloseCommand(frame, TRUE));
    EXPECT_TRUE(VellInputClose(frame));
    EXPECT_FALSE(VellIsWindow(frame));
    EXPECT_FALSE(VellIsWindow(client));
}

TEST_F(FrameTest, PositionIsSavedAndRestoredThroughTheProfile) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR | VFCF_SIZEBORDER, &client);
    VellSetWindowPos(frame, 0, 40, 50, 320, 240, VSWP_MOVE | VSWP_SIZE);
    // With only VSWP_MAXIMIZE given, the zeros are not taken as a position. The frame is now
    // maximised but still has 40, 50, 320, 240 to go back to, and the stored entry must carry
    // both.
    VellSetWindowPos(frame, 0, 0, 0, 0, 0, VSWP_MAXIMIZE);
    ASSERT_TRUE(VellStoreWindowPos("ExVantrel", "Frame:1A2B", frame));
    VellDestroyWindow(frame);
    VellPrfClose(); // as after a restart

    HWND again = frameWithClient(VFCF_TITLEBAR | VFCF_SIZEBORDER, &client);
    ASSERT_TRUE(VellRestoreWindowPos("ExVantrel", "Frame:1A2B", again));
    // The frame was created hidden, so a successful restore also shows it.
    EXPECT_TRUE(VellIsWindowVisible(again));
    EXPECT_TRUE(pos(again).fl & VSWP_MAXIMIZE);
    // Leaving the maximised state brings out the stored rectangle, which this new frame was never
    // given directly.
    VellSetWindowPos(again, 0, 0, 0, 0, 0, VSWP_RESTORE);
    EXPECT_EQ(std::vector<LONG>({pos(again).x, pos(again).y, pos(again).cx, pos(again).cy}),
              std::vector<LONG>({40, 50, 320, 240}));
    EXPECT_EQ(pos(client).cx, 320);
}

TEST(StoredRectangle, FitsInsideTheWorkAreaWithItsFrame) {
    using vell::ws::FrameEdges;
    using vell::ws::ScreenRect;
    // It spans 0 to 800 across and 30 to 600 down. With edges of 1, 20, 1 and 5 (left, top, right,
    // bottom) a client may reach from 1 to 799 and from 50 to 595. A 300 by 200 client that lies
    // too far right and down therefore moves to 799 - 300 = 499 and 595 - 200 = 395.
    const ScreenRect area{0, 30, 800, 570}; // a panel's room above
    struct Case {
        const char* name;
        // The rectangle of the client alone; the edges are added around it when it is tested
        // against the area.
        ScreenRect client;
        FrameEdges edges;
        ScreenRect want;
    } cases[] = {
        {"inside: as it was", {100, 100, 300, 200}, {1, 20, 1, 5}, {100, 100, 300, 200}},
        {"its frame just inside at the far corner", {99, 395, 700, 200}, {1, 20, 1, 5}, {99, 395, 700, 200}},
        {"right of and below the area: moved in", {700, 500, 300, 200}, {1, 20, 1, 5}, {499, 395, 300, 200}},
        {"left of and above: moved in, the title bar below the panel", {-50, 0, 300, 200}, {1, 20, 1, 5},
         {1, 50, 300, 200}},
        {"larger than the area: shrunk to it, frame and all", {-10, -10, 2400, 1500}, {1, 20, 1, 5},
         {1, 50, 798, 545}},
        {"twice the area (stored at half the scale)", {400, 300, 1600, 1140}, {0, 0, 0, 0}, {0, 30, 800, 570}},
        {"an area smaller than the decorations: one pixel", {10, 10, 50, 50}, {400, 300, 400, 300}, {400, 330, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Size is limited as well as position: 2400 by 1500 shrinks to 800 - 2 = 798 by 570 - 25 =
        // 545. Edges of 400 on both sides leave a width of 0, which is raised to 1.
        ScreenRect got = vell::ws::fitInside(c.client, c.edges, area);
        // Compared as lists so that a failure prints all four numbers together.
        EXPECT_EQ(std::vector<LONG>({got.x, got.y, got.cx, got.cy}), std::vector<LONG>({c.want.x, c.want.y, c.want.cx, c.want.cy}));
    }
}

std::vector<ULONG> g_order; // what the frame was sent, of VM_SAVEAPPLICATION and VM_DESTROYING
bool g_clientAtSave = false; // its client still stood when it was asked to save
MRESULT watchSaveProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Both messages go into one list, so the test can check their order as well as their presence.
    if (msg == VM_SAVEAPPLICATION || msg == VM_DESTROYING) g_order.push_back(msg);
    // Has to be asked before the message is passed on, while the frame has not yet acted on it.
    if (msg == VM_SAVEAPPLICATION) g_clientAtSave = VellIsWindow(VellWindowFromId(h, VFID_CLIENT));
    return VellCallProc(g_frameProc, h, msg, mp1, mp2);
}

TEST_F(FrameTest, AFrameOnTheDesktopIsAskedToSaveItsSettingsAsItIsDestroyed) {
    // An ordinary window that serves only as a parent other than the desktop.
    HWND owner = VellCreateWindow(HWND_DESKTOP, "Test.Log", "", 0, 0, 0, 100, 100, 0, 1, nullptr);
    struct Case {
        const char* name;
        HWND parent;
        std::vector<ULONG> want;
    } cases[] = {
        {"a frame on the desktop: saves, then is torn down", HWND_DESKTOP, {VM_SAVEAPPLICATION, VM_DESTROYING}},
        {"a frame inside another window: nothing to keep", owner, {VM_DESTROYING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG flags = VFCF_TITLEBAR;
        HWND client = 0;
        HWND frame = VellCreateFrame(c.parent, 0, &flags, "Test.Log", "Frame", 0, nullptr, 0, &client);
        ASSERT_NE(frame, 0u);
        g_frameProc = VellSubclassWindow(frame, watchSaveProc);
        g_order.clear();
        // Reset for each case, or a value left from the frame before would stand in for this
        // one's.
        g_clientAtSave = false;
        ASSERT_TRUE(VellDestroyWindow(frame));
        EXPECT_EQ(g_order, c.want);
        // The nested frame is not asked to save, so the flag has a meaning only for the desktop
        // case.
        if (c.parent == HWND_DESKTOP) EXPECT_TRUE(g_clientAtSave) << "the view was gone before it could save";
    }
    VellDestroyWindow(owner);
}

TEST_F(FrameTest, RestoreRefusesMissingOrForeignDataAndLeavesTheFrameAlone) {
    HWND client;
    HWND frame = frameWithClient(VFCF_TITLEBAR, &client);
    // A known size, so the checks below can tell that a refused restore changed nothing.
    VellSetWindowPos(frame, 0, 1, 2, 30, 40, VSWP_MOVE | VSWP_SIZE);
    VellPrfWriteData("App", "Short", "abc", 3);
    // The text has 22 characters; the rest of the array is zero, and all 24 bytes are written.
    char big[24] = "not a window position!";
    VellPrfWriteData("App", "Foreign", big, sizeof big);
    struct Case {
        const char* key;
        APIRET err;
    } cases[] = {{"Missing", VWSERR_NOT_FOUND}, {"Short", VWSERR_BAD_DATA}, {"Foreign", VWSERR_BAD_DATA}};
    for (const Case& c : cases) {
        EXPECT_FALSE(VellRestoreWindowPos("App", c.key, frame)) << c.key;
        // An absent entry and an unusable one are told apart by the error code, as both calls
        // return FALSE.
        EXPECT_EQ(VellQueryWsError(), c.err) << c.key;
        EXPECT_EQ(pos(frame).cx, 30) << c.key;
        // A successful restore shows the frame, so one that is still hidden was not partly
        // restored.
        EXPECT_FALSE(VellIsWindowVisible(frame)) << c.key;
    }
}

TEST_F(FrameTest, DefaultPositionsCascadeAndStartOverBeforeLeavingTheScreen) {
    LONG scx = VellQuerySysValue(VSV_CXSCREEN), scy = VellQuerySysValue(VSV_CYSCREEN);
    VellSwp first, prev;
    ASSERT_TRUE(VellQueryDefaultPos(&first));
    prev = first;
    bool wrapped = false;
    for (int i = 0; i < 100; ++i) {
        VellSwp s;
        // The query is not a plain read: each call takes a place in the cascade, so the next
        // answer differs.
        VellQueryDefaultPos(&s);
        EXPECT_LE(s.x + s.cx, scx);
        EXPECT_LE(s.y + s.cy, scy);
        EXPECT_EQ(s.cx, first.cx);
        // A smaller x is the sign of starting over. Otherwise x must grow, so an answer that
        // repeats the last x fails.
        if (s.x < prev.x)
            wrapped = true;
        else
            EXPECT_GT(s.x, prev.x);
        prev = s;
    }
    EXPECT_TRUE(wrapped);
    // A frame made with the shell-position flag takes the next place.
    HWND client;
    HWND f = frameWithClient(VFCF_TITLEBAR | VFCF_SHELLPOSITION, &client);
    // Only the width is compared, because the place depends on how far the cascade has got.
    EXPECT_EQ(pos(f).cx, first.cx);
}

} // namespace
