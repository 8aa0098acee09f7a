// Posted messages: the Qt loop drains them when nobody pumps; a pumping routine sees them in order
// and can stop on one; filters; quit and shutdown; timers.
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <thread>

#include "log.h"
#include "support/gui_app.h"
#include "worker.h"

using namespace wstest;

namespace {

constexpr ULONG kNote = VM_USER + 1;
constexpr ULONG kCancel = VM_USER + 0x102; // like the view's "cancel fill"
constexpr ULONG kFill = VM_USER + 0x100;   // like the view's "fill": pumps between its steps

// What the fill saw: the messages it dispatched while pumping and whether it stopped on kCancel.
std::vector<MPARAM> g_pumped;
bool g_stopped = false;

MRESULT fillProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    log().add(h, msg, mp1, mp2);
    if (msg == kFill) {
        for (int step = 0; step < 50; ++step) {
            VellQmsg q;
            while (VellPeekMsg(&q, 0, 0, 0, VPM_REMOVE)) {
                if (q.hwnd == h && q.msg == kCancel) {
                    g_stopped = true;
                    return step;
                }
                g_pumped.push_back(q.mp1);
                VellDispatchMsg(&q);
            }
            if (step == 0 && mp1) {
                // Another thread posts while we pump: its messages are seen, in order.
                std::thread([h] {
                    VellPostMsg(h, kNote, 100, 0);
                    VellPostMsg(h, kNote, 101, 0);
                    VellPostMsg(h, kCancel, 0, 0);
                }).join();
            }
        }
        return 999;
    }
    return VellDefWindowProc(h, msg, mp1, mp2);
}

class QueueTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Fill", fillProc, 0, 0);
        h = VellCreateWindow(HWND_OBJECT, "Test.Fill", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
        log().clear();
        g_pumped.clear();
        g_stopped = false;
    }
    std::vector<MPARAM> notes() {
        std::vector<MPARAM> out;
        for (auto& e : log().all())
            if (e.msg == kNote) out.push_back(e.mp1);
        return out;
    }
    HWND h = 0;
};

TEST_F(QueueTest, TheQtLoopDrainsPostedMessagesInOrderWhenNobodyPumps) {
    for (MPARAM i = 1; i <= 3; ++i)
        ASSERT_TRUE(VellPostMsg(h, kNote, i, 0));
    std::thread([this] { VellPostMsg(h, kNote, 4, 0); }).join();
    EXPECT_TRUE(vtest::runQtUntil([&] { return notes().size() == 4; }));
    EXPECT_EQ(notes(), std::vector<MPARAM>({1, 2, 3, 4}));
}

TEST_F(QueueTest, APumpingRoutineDispatchesOthersAndStopsOnItsCancelMessage) {
    VellPostMsg(h, kFill, 0, 0);
    VellPostMsg(h, kNote, 1, 0);
    VellPostMsg(h, kNote, 2, 0);
    VellPostMsg(h, kCancel, 0, 0);
    VellPostMsg(h, kNote, 3, 0);
    // The Qt loop starts the fill; the fill's own pump takes everything after it, and the Qt drain
    // must not steal those messages from it.
    EXPECT_TRUE(vtest::runQtUntil([&] { return notes().size() == 3; }));
    EXPECT_TRUE(g_stopped);
    EXPECT_EQ(g_pumped, std::vector<MPARAM>({1, 2}));
    EXPECT_EQ(notes(), std::vector<MPARAM>({1, 2, 3})); // 3 was left for the Qt loop after the fill
    for (auto& e : log().all())
        EXPECT_NE(e.msg, kCancel) << "the cancel message is consumed, not dispatched";
}

TEST_F(QueueTest, APumpSeesMessagesPostedFromOtherThreadsWhileItRuns) {
    VellSendMsg(h, kFill, 1, 0);
    EXPECT_TRUE(g_stopped);
    EXPECT_EQ(g_pumped, std::vector<MPARAM>({100, 101}));
}

TEST_F(QueueTest, PeekLetsQtProcessPendingEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    VellQmsg q;
    EXPECT_FALSE(VellPeekMsg(&q, 0, 0, 0, VPM_REMOVE));
    EXPECT_TRUE(ran);
}

TEST_F(QueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
    HWND child = VellCreateWindow(h, "Test.Fill", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    HWND other = VellCreateWindow(HWND_OBJECT, "Test.Fill", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    VellPostMsg(other, kNote, 1, 0);
    VellPostMsg(child, kNote + 5, 2, 0);
    VellPostMsg(h, kNote, 3, 0);
    struct Case {
        const char* name;
        HWND hwnd;
        ULONG first, last;
        MPARAM want; // mp1 of the message found, 0 = none
    } cases[] = {
        {"no filter: the oldest", 0, 0, 0, 1},
        {"a window or its children", h, 0, 0, 2},
        {"the child itself", child, 0, 0, 2},
        {"the range excludes the child's message", h, kNote, kNote, 3},
        {"a range alone", 0, kNote + 1, kNote + 9, 2},
        {"window and range that match nothing", other, kNote + 1, kNote + 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VellQmsg q{};
        BOOL found = VellPeekMsg(&q, c.hwnd, c.first, c.last, VPM_NOREMOVE);
        EXPECT_EQ(found ? q.mp1 : 0, c.want) << "filter " << c.hwnd << " " << c.first << "-" << c.last;
    }
    VellQmsg q;
    ASSERT_TRUE(VellPeekMsg(&q, h, kNote, kNote, VPM_REMOVE));
    EXPECT_FALSE(VellPeekMsg(&q, h, kNote, kNote, VPM_REMOVE));
    EXPECT_TRUE(VellPeekMsg(&q, 0, 0, 0, VPM_NOREMOVE)); // the others stay
}

TEST_F(QueueTest, GetMsgReturnsFalseOnQuitAndShutdownSkipsExcludedQueues) {
    Worker normal("Test.N", VellDefWindowProc);
    Worker excluded("Test.E", VellDefWindowProc, /*exclude=*/true);
    ULONG posted = VellShutdownQueues();
    normal.join();
    EXPECT_TRUE(normal.gotQuit());
    // The main thread's queue got one too; the excluded worker still runs.
    VellQmsg q;
    EXPECT_FALSE(VellGetMsg(&q, 0, 0, 0));
    EXPECT_EQ(q.msg, ULONG(VM_QUIT));
    EXPECT_EQ(posted, 2u);
    EXPECT_TRUE(VellIsWindow(excluded.hwnd()));
    EXPECT_EQ(VellSendMsg(excluded.hwnd(), VM_CONTROLPOINTER, 0, 77), 77u);
}

TEST_F(QueueTest, QueuesArePerThreadAndOnlyTheirThreadDestroysThem) {
    EXPECT_EQ(VellQueryQueue(), hmq);
    EXPECT_EQ(VellCreateMsgQueue(VellInitialize(0), 0), 0u);
    EXPECT_EQ(VellQueryWsError(), VWSERR_QUEUE_EXISTS);
    Worker w("Test.N", VellDefWindowProc);
    EXPECT_NE(w.hmq(), hmq);
    EXPECT_FALSE(VellDestroyMsgQueue(w.hmq()));
    EXPECT_FALSE(VellPostQueueMsg(0xFFFF, kNote, 0, 0));
}

std::atomic<int> g_ticks{0};
MRESULT tickProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_TIMER && mp1 == 7 && ++g_ticks == 3) VellStopTimer(h, 7);
    return VellDefWindowProc(h, msg, mp1, mp2);
}

TEST_F(QueueTest, TimersTickOnTheGuiThreadInQtAndOnABackgroundThreadInItsPump) {
    VellRegisterClass("Test.Tick", tickProc, 0, 0);
    HWND t = VellCreateWindow(HWND_OBJECT, "Test.Tick", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
    g_ticks = 0;
    ASSERT_TRUE(VellStartTimer(t, 7, 5));
    EXPECT_TRUE(vtest::runQtUntil([] { return g_ticks >= 3; }));
    vtest::runQtUntil([] { return false; }, 50);
    EXPECT_EQ(g_ticks.load(), 3); // stopped

    g_ticks = 0;
    Worker w("Test.TickW", tickProc);
    ASSERT_TRUE(VellStartTimer(w.hwnd(), 7, 5));
    for (int i = 0; i < 500 && g_ticks < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_ticks.load(), 3);
    EXPECT_FALSE(VellStopTimer(w.hwnd(), 7)); // the procedure stopped it already
}

} // namespace

namespace {

// Whether the thread below has run every one of its thread-exit handlers.
std::atomic<bool> g_threadGone{false};
std::atomic<bool> g_exiting{false};

// Holds the process's exit (after every later static has gone) until the thread has ended, or a
// while: the thread's clean-up must run against what exit has already destroyed.
struct HoldExit {
    ~HoldExit() {
        for (int i = 0; i < 500 && !g_threadGone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};
// The first destructor exit runs: from here on statics are going.
struct MarkExit {
    ~MarkExit() { g_exiting = true; }
};
// The thread's last handler (constructed first): it has ended.
struct ThreadGone {
    ~ThreadGone() { g_threadGone = true; }
};
// The thread's first handler (constructed last): it lingers until the process is exiting, as a
// detached thread that finishes its function just as the process ends.
struct Linger {
    ~Linger() {
        while (!g_exiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

[[noreturn]] void exitWhileAThreadWithAQueueEnds() {
    static HoldExit hold; // before anything of the window system exists, so destroyed after it
    std::atomic<bool> ready{false};
    std::thread([&ready] {
        thread_local ThreadGone gone;
        // As the shell's request threads do: a queue of its own, destroyed before the thread ends.
        HAB hab = VellInitialize(0);
        HMQ hmq = VellCreateMsgQueue(hab, 0);
        VellDestroyMsgQueue(hmq);
        VellTerminate(hab);
        thread_local Linger linger;
        (void)gone, (void)linger;
        ready = true;
    }).detach();
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    static MarkExit mark;
    std::exit(0);
}

} // namespace

// The shell's request threads are detached; one may still be running its thread-exit handlers
// when the process exits. The window system must not have gone from under them.
TEST(QueueEnd, AThreadEndingWhileTheProcessExitsLeavesItSound) {
    EXPECT_EXIT(exitWhileAThreadWithAQueueEnds(), testing::ExitedWithCode(0), "");
}
