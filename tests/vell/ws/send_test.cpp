// Sends across threads: the procedure runs on the window's thread, the sender waits and keeps
// answering sends to its own windows, and a window whose thread is gone answers 0 at once.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "log.h"
#include "support/gui_app.h"
#include "worker.h"

using namespace wstest;

namespace {

constexpr ULONG kAsk = VM_USER + 10;   // answer mp1 * 2, noting the thread
constexpr ULONG kRelay = VM_USER + 11; // send kAsk to window mp1 with mp2, answer its answer + 1

std::atomic<VellTid> g_ranOn{0};

MRESULT askProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kAsk) {
        g_ranOn = VellCurrentThread();
        return mp1 * 2;
    }
    if (msg == kRelay) return VellSendMsg(HWND(mp1), kAsk, mp2, 0) + 1;
    return VellDefWindowProc(h, msg, mp1, mp2);
}

class SendTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        VellRegisterClass("Test.Ask", askProc, 0, 0);
        mine = VellCreateWindow(HWND_OBJECT, "Test.Ask", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
        ASSERT_NE(mine, 0u);
    }
    HWND mine = 0;
};

TEST_F(SendTest, SendFromWorkerRunsOnTheGuiThreadIdleInQtAndReturnsTheResult) {
    std::atomic<MRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = VellSendMsg(mine, kAsk, 21, 0);
        done = true;
    });
    // The main thread only runs the Qt event loop; the send has to wake it.
    EXPECT_TRUE(vtest::runQtUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(result.load(), 42u);
    EXPECT_EQ(g_ranOn.load(), VellCurrentThread());
}

TEST_F(SendTest, SendToABackgroundThreadRunsThereAndWaitsForTheAnswer) {
    Worker w("Test.AskW", askProc);
    EXPECT_EQ(VellSendMsg(w.hwnd(), kAsk, 5, 0), 10u);
    EXPECT_EQ(g_ranOn.load(), w.tid());
    EXPECT_NE(g_ranOn.load(), VellCurrentThread());
}

TEST_F(SendTest, TwoThreadsSendingToEachOtherAtTheSameTimeBothComplete) {
    Worker w("Test.AskW", askProc);
    // The worker window relays to the main window while the main thread is itself blocked in a send
    // to the worker: each thread must answer the other's send while it waits.
    EXPECT_EQ(VellSendMsg(w.hwnd(), kRelay, mine, 7), 15u);
    EXPECT_EQ(g_ranOn.load(), VellCurrentThread());

    // And both starting at once, from two plain threads to two queue threads.
    Worker v("Test.AskV", askProc);
    std::atomic<int> go{0};
    MRESULT r1 = 0, r2 = 0;
    std::thread a([&] {
        ++go;
        while (go < 2) {
        }
        r1 = VellSendMsg(w.hwnd(), kRelay, v.hwnd(), 1);
    });
    std::thread b([&] {
        ++go;
        while (go < 2) {
        }
        r2 = VellSendMsg(v.hwnd(), kRelay, w.hwnd(), 2);
    });
    a.join();
    b.join();
    EXPECT_EQ(r1, 3u);
    EXPECT_EQ(r2, 5u);
}

TEST_F(SendTest, SendToAWindowWhoseThreadEndedReturnsZeroAtOnce) {
    Worker w("Test.AskW", askProc);
    HWND gone = w.hwnd();
    w.stop(/*destroyQueue=*/false); // the thread ends still owning its window
    EXPECT_FALSE(VellIsWindow(gone));
    EXPECT_EQ(VellSendMsg(gone, kAsk, 1, 0), 0u);
    EXPECT_EQ(VellQueryWsError(), VWSERR_INVALID_WINDOW);
}

TEST_F(SendTest, SendToAWindowOfAThreadThatDestroyedItsQueueReturnsZero) {
    Worker w("Test.AskW", askProc);
    HWND h = w.hwnd();
    w.stop(/*destroyQueue=*/true);
    EXPECT_FALSE(VellIsWindow(h));
    EXPECT_EQ(VellSendMsg(h, kAsk, 1, 0), 0u);
}

TEST_F(SendTest, CallsFromOtherThreadsThatChangeAWindowRunOnItsThread) {
    std::atomic<VellTid> sizedOn{0};
    struct Local {
        static MRESULT proc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
            if (msg == VM_SIZE) g_ranOn = VellCurrentThread();
            return VellDefWindowProc(h, msg, mp1, mp2);
        }
    };
    VellRegisterClass("Test.Sized", Local::proc, 0, 0);
    HWND h = VellCreateWindow(HWND_OBJECT, "Test.Sized", "", 0, 0, 0, 1, 1, 0, 0, nullptr);
    std::atomic<bool> done{false};
    std::thread t([&] {
        VellSetWindowPos(h, 0, 0, 0, 50, 50, VSWP_SIZE);
        done = true;
    });
    EXPECT_TRUE(vtest::runQtUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(g_ranOn.load(), VellCurrentThread());
    VellSwp swp;
    VellQueryWindowPos(h, &swp);
    EXPECT_EQ(swp.cx, 50);
}

} // namespace
