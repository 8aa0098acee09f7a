// Windows: the table, classes, words, the tree, subclassing and destruction.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "log.h"
#include "support/gui_app.h"

using namespace wstest;

namespace {

// Each test starts with Test.Log registered to loggingProc and with an empty log, so what a test
// finds there comes from its own windows and calls.
class WindowTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The 12 window bytes are a fixed point for the tests below: the class query expects the
        // number back, and the window-word offsets are chosen around it.
        ASSERT_TRUE(VellRegisterClass("Test.Log", loggingProc, 0, 12));
        log().clear();
    }
    // Makes a window with style 0 at 0,0, so it starts without VWS_VISIBLE. The 10 by 10 size
    // matters to the move and size test, which expects 10 as the old width.
    HWND make(HWND parent, ULONG id = 0, HWND owner = 0) {
        return VellCreateWindow(parent, "Test.Log", "t", 0, 0, 0, 10, 10, owner, id, nullptr);
    }
};

// Answering TRUE to VM_CREATE refuses the window: VellCreateWindow then returns 0.
MRESULT abortingProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return msg == VM_CREATE ? TRUE : VellDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(WindowTest, CreateFailsClearlyForBadArguments) {
    struct Case {
        const char* name;
        HWND parent;
        const char* cls;
        HWND owner;
        APIRET err;
    } cases[] = {
        {"unknown class", HWND_DESKTOP, "No.Such.Class", 0, VWSERR_CLASS_NOT_FOUND},
        {"null class", HWND_DESKTOP, nullptr, 0, VWSERR_CLASS_NOT_FOUND},
        {"invalid parent", 0x12345678, "Test.Log", 0, VWSERR_INVALID_WINDOW},
        {"invalid owner", HWND_DESKTOP, "Test.Log", 0x12345678, VWSERR_INVALID_WINDOW},
    };
    for (const Case& c : cases) {
        // The first two rows expect the same error code, so the error is read and dropped before
        // each create, and the value compared below is read straight after the failing call.
        VellQueryWsError();
        EXPECT_EQ(VellCreateWindow(c.parent, c.cls, "x", 0, 0, 0, 1, 1, c.owner, 0, nullptr), 0u) << c.name;
        EXPECT_EQ(VellQueryWsError(), c.err) << c.name;
    }
}

TEST_F(WindowTest, CreateNeedsAQueueOnTheCallingThread) {
    // Starts at 1, not 0, so the check for 0 passes only if the thread really stored a failed
    // result.
    HWND made = 1;
    APIRET err = 0;
    std::thread t([&] {
        made = VellCreateWindow(HWND_OBJECT, "Test.Log", "x", 0, 0, 0, 1, 1, 0, 0, nullptr);
        err = VellQueryWsError();
    });
    // The thread writes made and err through references; they are plain variables, so they may be
    // read only after the join.
    t.join();
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(err, VWSERR_NO_QUEUE);
}

TEST_F(WindowTest, CreateSendsCreateWithDataAndArgumentsAndCanBeRefused) {
    int data = 42;
    HWND h = VellCreateWindow(HWND_OBJECT, "Test.Log", "hello", 0x5, 1, 2, 3, 4, 0, 77, &data);
    ASSERT_NE(h, 0u);
    auto entries = log().all();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].msg, ULONG(VM_CREATE));
    // The creation data arrives in mp1 as the same pointer the caller passed, not as a copy.
    EXPECT_EQ(entries[0].mp1, MPARAM(&data));
    char text[16];
    EXPECT_EQ(VellQueryWindowText(h, sizeof text, text), 5u);
    EXPECT_STREQ(text, "hello");
    VellSwp swp;
    ASSERT_TRUE(VellQueryWindowPos(h, &swp));
    EXPECT_EQ(std::vector<LONG>({swp.x, swp.y, swp.cx, swp.cy}), std::vector<LONG>({1, 2, 3, 4}));
    EXPECT_EQ(VellQueryWindowULong(h, VWW_ID), 77u);

    ASSERT_TRUE(VellRegisterClass("Test.Refuse", abortingProc, 0, 0));
    EXPECT_EQ(VellCreateWindow(HWND_OBJECT, "Test.Refuse", "", 0, 0, 0, 1, 1, 0, 0, nullptr), 0u);
    // A null array with size 0 asks only for the count. A count of 1 shows that the refused window
    // was taken out of the tree again, and it holds only while nothing else is left under
    // HWND_OBJECT.
    EXPECT_EQ(VellQueryChildren(HWND_OBJECT, nullptr, 0), 1u); // only h remains
}

TEST_F(WindowTest, ClassInfoReportsWhatWasRegisteredAndReRegistrationReplacesIt) {
    VellClassInfo info;
    ASSERT_TRUE(VellQueryClassInfo("Test.Log", &info));
    EXPECT_EQ(info.proc, &loggingProc);
    EXPECT_EQ(info.cbWindowData, 12u);
    // Replaces the procedure, style and byte count under the same name. SetUp registers Test.Log
    // again for each test, so the change does not carry over.
    ASSERT_TRUE(VellRegisterClass("Test.Log", abortingProc, VCS_SIZEREDRAW, 4));
    ASSERT_TRUE(VellQueryClassInfo("Test.Log", &info));
    EXPECT_EQ(info.proc, &abortingProc);
    EXPECT_EQ(info.classStyle, ULONG(VCS_SIZEREDRAW));
    EXPECT_FALSE(VellQueryClassInfo("Nope", &info));
    EXPECT_TRUE(VellQueryClassInfo(VC_FRAME, &info)); // the host's own frame class
}

TEST_F(WindowTest, WindowWordsKeepValuesAndRejectOffsetsOutsideTheClassBytes) {
    HWND h = make(HWND_OBJECT, 5);
    int anchor = 0;
    EXPECT_TRUE(VellSetWindowPtr(h, VWW_USER, &anchor));
    EXPECT_EQ(VellQueryWindowPtr(h, VWW_USER), &anchor);
    // The three writes cover bytes 0-3, 8-11 and 4-5. All are made before the first is read back,
    // so a write that spilled into a neighbour would show. The one at 8 ends exactly at the limit,
    // 8 + 4 = 12.
    EXPECT_TRUE(VellSetWindowULong(h, 0, 0xDEADBEEF));
    EXPECT_TRUE(VellSetWindowULong(h, 8, 7));
    EXPECT_TRUE(VellSetWindowUShort(h, 4, 0xABCD));
    EXPECT_EQ(VellQueryWindowULong(h, 0), 0xDEADBEEFu);
    EXPECT_EQ(VellQueryWindowUShort(h, 4), 0xABCDu);
    EXPECT_EQ(VellQueryWindowULong(h, 8), 7u);
    // This overwrites the values stored at 0 and 4, so it has to come after they are read back.
    EXPECT_TRUE(VellSetWindowPtr(h, 0, &anchor)); // 8 bytes at 0 still fit in 12
    EXPECT_EQ(VellQueryWindowPtr(h, 0), &anchor);
    // 12 bytes: a ULONG at 9 or a pointer at 8 would run past them.
    EXPECT_FALSE(VellSetWindowULong(h, 9, 1));
    EXPECT_EQ(VellQueryWsError(), VWSERR_BAD_PARAMETER);
    EXPECT_FALSE(VellSetWindowPtr(h, 8, &anchor));
    // A negative offset is refused unless it is one of the named words, such as VWW_ID below.
    EXPECT_FALSE(VellSetWindowULong(h, -7, 1));
    EXPECT_TRUE(VellSetWindowULong(h, VWW_ID, 9));
    // The lookup follows the changed id: the window was made with 5 and is found under 9.
    EXPECT_EQ(VellWindowFromId(HWND_OBJECT, 9), h);
}

TEST_F(WindowTest, TreeQueriesFollowParentOwnerAndZOrder) {
    HWND parent = make(HWND_OBJECT);
    // b is owned by a but is still a child of parent; owner and parent are separate links. The
    // creation order a, b, c decides the z-order checked below.
    HWND a = make(parent, 1), b = make(parent, 2, a), c = make(parent, 3);
    HWND kids[8];
    ASSERT_EQ(VellQueryChildren(parent, kids, 8), 3u);
    EXPECT_EQ(std::vector<HWND>(kids, kids + 3), std::vector<HWND>({c, b, a})); // newest on top
    EXPECT_EQ(VellWindowFromId(parent, 2), b);
    EXPECT_EQ(VellWindowFromId(parent, 99), 0u);
    EXPECT_EQ(VellQueryWindow(b, VQW_OWNER), a);
    EXPECT_EQ(VellQueryWindow(b, VQW_PARENT), parent);
    EXPECT_EQ(VellQueryWindow(parent, VQW_FIRSTCHILD), c);
    EXPECT_EQ(VellQueryWindow(c, VQW_NEXT), b);
    EXPECT_EQ(VellQueryWindow(a, VQW_PREV), b);
    // Raising a turns the order c, b, a into a, c, b.
    EXPECT_TRUE(VellSetWindowPos(a, VHWND_TOP, 0, 0, 0, 0, VSWP_ZORDER));
    EXPECT_EQ(VellQueryWindow(parent, VQW_FIRSTCHILD), a);
    EXPECT_TRUE(VellIsChild(a, parent));
    EXPECT_FALSE(VellIsChild(parent, a));
    EXPECT_FALSE(VellSetParent(parent, a)); // never under its own descendant
    HWND other = make(HWND_OBJECT);
    EXPECT_TRUE(VellSetParent(b, other));
    // Only a and c are left under parent; b took its id 2 along to the new parent.
    EXPECT_EQ(VellQueryChildren(parent, nullptr, 0), 2u);
    EXPECT_EQ(VellWindowFromId(other, 2), b);
}

// The procedure that subclassProc passes messages on to. It is set from the result of
// VellSubclassWindow, so it must be stored before a message is sent to the window.
VellWndProc g_old = nullptr;
MRESULT subclassProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    log().add(h, msg, mp1, mp2, "sub");
    if (msg == VM_USER + 1) return 1234; // eaten here, never reaches the class
    return VellCallProc(g_old, h, msg, mp1, mp2);
}

TEST_F(WindowTest, SubclassSeesMessagesFirstAndCanPassThemOnOrKeepThem) {
    HWND h = make(HWND_OBJECT);
    g_old = VellSubclassWindow(h, subclassProc);
    EXPECT_EQ(g_old, &loggingProc);
    EXPECT_EQ(VellQueryWindowProc(h), &subclassProc);
    log().clear();
    VellSendMsg(h, VM_USER, 1, 2);
    EXPECT_EQ(VellSendMsg(h, VM_USER + 1, 0, 0), 1234u);
    auto e = log().all();
    // VM_USER is logged twice, first by the subclass and then by the class; VM_USER + 1 is logged
    // once, because the subclass answers it itself. That makes 2 + 1 = 3.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0].who, "sub");
    EXPECT_STREQ(e[1].who, "class");
    EXPECT_EQ(e[1].mp1, 1u);
    EXPECT_EQ(e[1].mp2, 2u);
    EXPECT_STREQ(e[2].who, "sub");
    EXPECT_EQ(VellSubclassWindow(0xBAD0001, subclassProc), nullptr);
}

// Records, for each window being told it is about to go, how many children it still has.
std::vector<std::pair<HWND, ULONG>> g_destroying;
// Windows in the order their VM_DESTROY arrived.
std::vector<HWND> g_destroyed;
MRESULT destroyWatchProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_DESTROYING) g_destroying.push_back({h, VellQueryChildren(h, nullptr, 0)});
    if (msg == VM_DESTROY) g_destroyed.push_back(h);
    return VellDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(WindowTest, DestroyWarnsWhileChildrenExistThenDestroysChildrenFirst) {
    ASSERT_TRUE(VellRegisterClass("Test.Watch", destroyWatchProc, 0, 0));
    auto mk = [](HWND p) { return VellCreateWindow(p, "Test.Watch", "", 0, 0, 0, 1, 1, 0, 0, nullptr); };
    HWND top = mk(HWND_OBJECT);
    HWND child = mk(top);
    HWND grandchild = mk(child);
    g_destroying.clear();
    g_destroyed.clear();
    ASSERT_TRUE(VellDestroyWindow(top));
    ASSERT_EQ(g_destroying.size(), 3u);
    // The warnings run from the top down while the tree is still whole: top still counts child,
    // and child still counts grandchild. VM_DESTROY then runs the other way, from grandchild up to
    // top.
    EXPECT_EQ(g_destroying[0], std::make_pair(top, 1u));
    EXPECT_EQ(g_destroying[1], std::make_pair(child, 1u));
    EXPECT_EQ(g_destroyed, std::vector<HWND>({grandchild, child, top}));
    // A stale handle must fail in every one of these calls, including a second destroy.
    for (HWND h : {top, child, grandchild}) {
        EXPECT_FALSE(VellIsWindow(h));
        EXPECT_EQ(VellSendMsg(h, VM_USER, 0, 0), 0u);
        EXPECT_FALSE(VellPostMsg(h, VM_USER, 0, 0));
        EXPECT_FALSE(VellSetWindowULong(h, VWW_ID, 1));
        EXPECT_FALSE(VellDestroyWindow(h));
    }
    EXPECT_FALSE(VellDestroyWindow(HWND_DESKTOP));
}

TEST_F(WindowTest, HandlesOfDestroyedWindowsAreNotReusedSoon) {
    std::set<HWND> seen;
    for (int i = 0; i < 2000; ++i) {
        HWND h = make(HWND_OBJECT);
        // Each window is destroyed before the next is made, so a table that handed out the freed
        // handle at once would fail on the second round.
        ASSERT_TRUE(seen.insert(h).second) << "handle " << h << " came back after " << i << " windows";
        VellDestroyWindow(h);
    }
}

TEST_F(WindowTest, SetTextGoesThroughTheProcedureChain) {
    HWND h = make(HWND_OBJECT);
    log().clear();
    EXPECT_TRUE(VellSetWindowText(h, "new title"));
    // Exactly one VM_SETTEXT in the log shows that the text is set by way of the window's
    // procedure, where a subclass could see it.
    EXPECT_EQ(log().only({VM_SETTEXT}).size(), 1u);
    EXPECT_EQ(VellQueryWindowTextLength(h), 9u);
    char small[4];
    // The size includes the terminator: 4 bytes hold "new" plus the zero, and the result counts
    // the 3 characters copied.
    EXPECT_EQ(VellQueryWindowText(h, sizeof small, small), 3u);
    EXPECT_STREQ(small, "new");
}

TEST_F(WindowTest, VisibilityFollowsAncestorsAndObjectWindowChildrenAreNeverVisible) {
    // Has VWS_VISIBLE itself, yet does not count as visible because its parent is HWND_OBJECT.
    HWND hidden = VellCreateWindow(HWND_OBJECT, "Test.Log", "", VWS_VISIBLE, 0, 0, 5, 5, 0, 0, nullptr);
    EXPECT_FALSE(VellIsWindowVisible(hidden));
    HWND top = VellCreateWindow(HWND_DESKTOP, "Test.Log", "", 0, 0, 0, 50, 50, 0, 0, nullptr);
    HWND child = VellCreateWindow(top, "Test.Log", "", VWS_VISIBLE, 0, 0, 5, 5, 0, 0, nullptr);
    // The child's own style bit is set; it is the hidden parent that makes the answer false.
    EXPECT_FALSE(VellIsWindowVisible(child));
    log().clear();
    EXPECT_TRUE(VellShowWindow(top, TRUE));
    EXPECT_TRUE(VellIsWindowVisible(child));
    // Showing top makes child visible too, but only one VM_SHOW is logged, although both windows
    // use the logging class.
    EXPECT_EQ(log().only({VM_SHOW}).size(), 1u);
    EXPECT_TRUE(VellEnableWindow(child, FALSE));
    EXPECT_FALSE(VellIsWindowEnabled(child));
    EXPECT_TRUE(VellQueryWindowStyle(child) & VWS_DISABLED);
    // The value is 0 and the mask VWS_VISIBLE, so only that bit is cleared. The parent is still
    // shown, so the next answer depends on the child's own bit.
    EXPECT_TRUE(VellSetWindowBits(child, 0, VWS_VISIBLE));
    EXPECT_FALSE(VellIsWindowVisible(child));
}

TEST_F(WindowTest, MovingAndSizingSendNoticesWithOldAndNewSize) {
    HWND h = make(HWND_OBJECT);
    log().clear();
    ASSERT_TRUE(VellSetWindowPos(h, 0, 5, 6, 30, 40, VSWP_MOVE | VSWP_SIZE));
    auto e = log().all();
    // The order is part of the check: the move notice comes before the size notice.
    ASSERT_EQ(log().only({VM_MOVE, VM_SIZE}), std::vector<ULONG>({VM_MOVE, VM_SIZE}));
    for (auto& x : e)
        if (x.msg == VM_SIZE) {
            // mp1 carries the old size and mp2 the new one, width in the low half and height in
            // the high half: the width was 10 from make, and the height becomes 40.
            EXPECT_EQ(VellMpLoShort(x.mp1), 10u);
            EXPECT_EQ(VellMpHiShort(x.mp2), 40u);
        }
    log().clear();
    VellSetWindowPos(h, 0, 5, 6, 30, 40, VSWP_MOVE | VSWP_SIZE); // no change, no notice
    EXPECT_TRUE(log().only({VM_MOVE, VM_SIZE}).empty());
    VellPoint pt{1, 1};
    // Converts the point in place. The window now sits at 5,6 in its parent, so 1,1 becomes 6,7.
    ASSERT_TRUE(VellMapWindowPoints(h, HWND_OBJECT, &pt, 1));
    EXPECT_EQ(pt.x, 6);
    EXPECT_EQ(pt.y, 7);
}

} // namespace
