#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/errors.h"
#include "host/sys/mutex.h"

namespace {

class MutexTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(VellCreateMutex(&mtx), VELL_OK); }
    void TearDown() override {
        if (mtx) VellCloseMutex(mtx);
    }
    ULONG holds() {
        VellPid pid = 0;
        VellTid tid = 0;
        ULONG count = 99;
        EXPECT_EQ(VellQueryMutex(mtx, &pid, &tid, &count), VELL_OK);
        if (count == 0) {
            EXPECT_EQ(tid, 0u);
            return 0;
        }
        EXPECT_EQ(pid, VellCurrentProcess());
        return tid == VellCurrentThread() ? count : 0;
    }
    HMTX mtx = nullptr;
};

TEST_F(MutexTest, RecursiveHoldsCountUpAndDown) {
    EXPECT_EQ(holds(), 0u);
    ASSERT_EQ(VellRequestMutex(mtx, 10000), VELL_OK);
    EXPECT_EQ(holds(), 1u);
    ASSERT_EQ(VellRequestMutex(mtx, VELL_NO_WAIT), VELL_OK);
    EXPECT_EQ(holds(), 2u);
    ASSERT_EQ(VellReleaseMutex(mtx), VELL_OK);
    EXPECT_EQ(holds(), 1u);
    ASSERT_EQ(VellReleaseMutex(mtx), VELL_OK);
    EXPECT_EQ(holds(), 0u);
    EXPECT_EQ(VellReleaseMutex(mtx), VELLERR_NOT_OWNER);
}

TEST_F(MutexTest, HeldByAnotherThreadTimesOutAndRefusesRelease) {
    ASSERT_EQ(VellRequestMutex(mtx, VELL_WAIT_FOREVER), VELL_OK);
    APIRET noWait = 0, shortWait = 0, release = 0;
    ULONG otherSees = 99;
    std::chrono::milliseconds waited{};
    std::thread other([&] {
        noWait = VellRequestMutex(mtx, VELL_NO_WAIT);
        auto start = std::chrono::steady_clock::now();
        shortWait = VellRequestMutex(mtx, 200);
        waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        release = VellReleaseMutex(mtx);
        otherSees = holds();
    });
    other.join();
    EXPECT_EQ(noWait, VELLERR_TIMEOUT);
    EXPECT_EQ(shortWait, VELLERR_TIMEOUT);
    EXPECT_GE(waited.count(), 190);
    EXPECT_EQ(release, VELLERR_NOT_OWNER);
    EXPECT_EQ(otherSees, 0u);
    EXPECT_EQ(holds(), 1u); // the failed release on the other thread took nothing away
    EXPECT_EQ(VellReleaseMutex(mtx), VELL_OK);
}

TEST_F(MutexTest, WaiterGetsItWhenTheLastHoldIsReleased) {
    ASSERT_EQ(VellRequestMutex(mtx, VELL_WAIT_FOREVER), VELL_OK);
    ASSERT_EQ(VellRequestMutex(mtx, VELL_WAIT_FOREVER), VELL_OK);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        if (VellRequestMutex(mtx, 10000) == VELL_OK) {
            got = true;
            VellReleaseMutex(mtx);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(VellReleaseMutex(mtx), VELL_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()); // one hold is still there
    ASSERT_EQ(VellReleaseMutex(mtx), VELL_OK);
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST_F(MutexTest, ExcludesConcurrentWriters) {
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(VellRequestMutex(mtx, VELL_WAIT_FOREVER), VELL_OK);
            long v = counter;
            counter = v + 1;
            ASSERT_EQ(VellReleaseMutex(mtx), VELL_OK);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

TEST_F(MutexTest, CloseWakesWaitersAndInvalidatesTheHandle) {
    ASSERT_EQ(VellRequestMutex(mtx, VELL_WAIT_FOREVER), VELL_OK);
    APIRET waiterResult = 0, waiterQuery = 0;
    std::thread waiter([&] {
        waiterResult = VellRequestMutex(mtx, VELL_WAIT_FOREVER);
        // This thread had looked the handle up before the close: it must not use it again.
        waiterQuery = VellQueryMutex(mtx, nullptr, nullptr, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(VellCloseMutex(mtx), VELL_OK); // closed while held, as the header allows
    waiter.join();
    EXPECT_EQ(waiterResult, VELLERR_INVALID_HANDLE);
    EXPECT_EQ(waiterQuery, VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellRequestMutex(mtx, 0), VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellReleaseMutex(mtx), VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellQueryMutex(mtx, nullptr, nullptr, nullptr), VELLERR_INVALID_HANDLE);
    EXPECT_EQ(VellCloseMutex(mtx), VELLERR_INVALID_HANDLE);
    mtx = nullptr;
}

TEST(ThreadIds, DistinctPerThreadAndStable) {
    VellTid mine = VellCurrentThread();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(VellCurrentThread(), mine);
    VellTid other = 0;
    std::thread([&] { other = VellCurrentThread(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

} // namespace

// A program may end its object model in an exit handler, after the thread's own thread_local
// objects are gone: taking and closing there a mutex the thread used before must not touch them
// (the close released a destroyed reference, and the mutex was freed twice; the sanitizer build
// sees the freed memory read, a plain build only sometimes a corrupted heap).
TEST(MutexAtExit, AnExitHandlerTakesAndClosesAMutexTheThreadUsedBefore) {
    EXPECT_EXIT(
        {
            static HMTX m = nullptr;
            VellCreateMutex(&m);
            VellRequestMutex(m, VELL_NO_WAIT); // remembered by this thread
            VellReleaseMutex(m);
            std::atexit([] {
                bool ok = VellRequestMutex(m, VELL_NO_WAIT) == VELL_OK && VellReleaseMutex(m) == VELL_OK &&
                          VellCloseMutex(m) == VELL_OK && VellRequestMutex(m, VELL_NO_WAIT) == VELLERR_INVALID_HANDLE;
                std::_Exit(ok ? 0 : 3);
            });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
