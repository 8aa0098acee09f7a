/*
 * Starts threads through VellStartThread and lets each one record, in a Probe owned by the test,
 * the id and stack it sees from inside. The threads are detached and cannot be joined, so a test
 * polls done, which the thread sets last, before it reads the plain fields.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/errors.h"
#include "host/sys/mutex.h"
#include "host/sys/thread.h"

namespace {

struct Probe {
    std::atomic<bool> done{false};
    VellTid seenTid = 0;
    size_t stack = 0;
    bool detached = false;
    int depthReached = 0;
};

void probe(void* arg) {
    auto* p = static_cast<Probe*>(arg);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &p->stack);
        int state = 0;
        pthread_attr_getdetachstate(&attr, &state);
        p->detached = state == PTHREAD_CREATE_DETACHED;
        pthread_attr_destroy(&attr);
    }
    p->seenTid = VellCurrentThread();
    // Use far more than the 40,000 bytes callers ask for; only the raised stack survives this.
    volatile char big[200 * 1024];
    // One write every 4096 bytes touches the whole array: 204,800 bytes in 50 steps.
    for (size_t i = 0; i < sizeof big; i += 4096)
        big[i] = 1;
    p->depthReached = big[0];
    p->done = true;
}

bool waitFor(const std::atomic<bool>& flag) {
    // Gives up after 500 sleeps of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !flag; ++i)
        VellSleep(10);
    return flag;
}

TEST(Threads, RunsDetachedWithRaisedStackAndReportsItsId) {
    Probe p;
    VellTid tid = 0;
    ASSERT_EQ(VellStartThread(probe, &p, 40000, &tid), VELL_OK);
    ASSERT_TRUE(waitFor(p.done));
    EXPECT_NE(tid, 0u);
    EXPECT_EQ(p.seenTid, tid);
    EXPECT_NE(tid, VellCurrentThread());
    EXPECT_TRUE(p.detached);
    EXPECT_GE(p.stack, size_t{VELL_MIN_STACK});
    EXPECT_EQ(p.depthReached, 1);
}

TEST(Threads, LargerStackIsKept) {
    Probe p;
    ASSERT_EQ(VellStartThread(probe, &p, 4 * 1024 * 1024, nullptr), VELL_OK);
    ASSERT_TRUE(waitFor(p.done));
    EXPECT_GE(p.stack, size_t{4 * 1024 * 1024});
}

TEST(Threads, NullRoutineIsRefused) {
    // Starts at 7 to show that a refused start sets the id to zero.
    VellTid tid = 7;
    EXPECT_EQ(VellStartThread(nullptr, nullptr, 0, &tid), VELLERR_INVALID_PARAMETER);
    EXPECT_EQ(tid, 0u);
}

TEST(Threads, SleepWaitsAtLeastThatLong) {
    auto start = std::chrono::steady_clock::now();
    VellSleep(60);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

} // namespace
