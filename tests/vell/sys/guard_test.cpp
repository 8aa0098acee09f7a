#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/errors.h"
#include "host/sys/guard.h"
#include "host/sys/thread.h"
#include "support/temp_home.h"

namespace {

struct Caught {
    int signo = 0;
    void* address = nullptr;
    int passes = 0;
};
thread_local Caught t_caught;

int jumpBack(VellGuard* g, int signo, void* address) {
    t_caught.signo = signo;
    t_caught.address = address;
    siglongjmp(g->resume, -1);
}

int passOn(VellGuard*, int, void*) {
    ++t_caught.passes;
    return VELL_GUARD_CONTINUE_SEARCH;
}

// A page that faults on every access.
volatile char* noAccessPage() {
    void* p = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<volatile char*>(p);
}

// A page of a file mapped beyond the file's end: reading it raises SIGBUS.
volatile char* busPage(const std::string& dir) {
    std::string path = dir + "/empty";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return nullptr;
    void* p = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<volatile char*>(p);
}

// Reads *where under one guard; returns the value read, or -1 after a caught fault.
int guardedRead(volatile char* where, VellGuardHandler handler = jumpBack) {
    VellGuard g{};
    g.handler = handler;
    VellRegisterGuard(&g);
    if (sigsetjmp(g.resume, 1) == 0) {
        int v = *where;
        VellDeregisterGuard(&g);
        return v;
    }
    VellDeregisterGuard(&g);
    return -1;
}

TEST(Guard, CatchesSegvAndBusWithTheFaultAddress) {
    vtest::TempDir dir;
    struct Case {
        const char* what;
        volatile char* page;
        int signo;
    } cases[] = {{"no-access page", noAccessPage(), SIGSEGV},
                 {"past end of file", busPage(dir.path()), SIGBUS}};
    for (const auto& c : cases) {
        ASSERT_NE(c.page, nullptr) << c.what;
        t_caught = {};
        EXPECT_EQ(guardedRead(c.page + 8), -1) << c.what;
        EXPECT_EQ(t_caught.signo, c.signo) << c.what;
        EXPECT_EQ(t_caught.address, (void*)(c.page + 8)) << c.what;
    }
    // Afterwards ordinary memory reads normally and the guard chain is empty again.
    volatile char fine = 5;
    EXPECT_EQ(guardedRead(&fine), 5);
}

TEST(Guard, InnermostCatchesAndContinueSearchReachesTheOuter) {
    volatile char* bad = noAccessPage();
    ASSERT_NE(bad, nullptr);
    VellGuard outer{};
    outer.handler = jumpBack;
    VellRegisterGuard(&outer);
    volatile int outerCaught = 0;
    if (sigsetjmp(outer.resume, 1) == 0) {
        t_caught = {};
        EXPECT_EQ(guardedRead(bad), -1); // inner catches; the outer never hears of it
        guardedRead(bad, passOn);        // inner passes on: the outer jumps
        ADD_FAILURE() << "not reached";
    } else {
        outerCaught = 1;
    }
    VellDeregisterGuard(&outer); // also drops the inner guard the jump went past
    EXPECT_EQ(outerCaught, 1);
    EXPECT_EQ(t_caught.passes, 1);
    // With the chain empty again a new guard is the only one asked.
    t_caught = {};
    EXPECT_EQ(guardedRead(bad), -1);
    EXPECT_EQ(t_caught.passes, 0);
}

TEST(Guard, EachThreadHasItsOwnChain) {
    volatile char* bad = noAccessPage();
    ASSERT_NE(bad, nullptr);
    std::atomic<int> caught{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (guardedRead(bad + i) == -1) ++caught;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(caught.load(), 800);
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
void recurse(volatile char* depth) {
    volatile char frame[4096];
    frame[0] = *depth;
    recurse(frame);
    frame[1] = 0; // keeps the call from becoming a loop
}

struct OverflowRun {
    std::atomic<bool> done{false};
    bool caught = false;
};

void overflowThread(void* arg) {
    auto* run = static_cast<OverflowRun*>(arg);
    VellGuard g{};
    g.handler = jumpBack;
    VellRegisterGuard(&g);
    if (sigsetjmp(g.resume, 1) == 0) {
        volatile char start = 0;
        recurse(&start);
    } else {
        run->caught = true;
    }
    VellDeregisterGuard(&g);
    run->done = true;
}

TEST(Guard, CatchesStackOverflowOnItsOwnSignalStack) {
    OverflowRun run;
    ASSERT_EQ(VellStartThread(overflowThread, &run, 0, nullptr), VELL_OK);
    for (int i = 0; i < 1000 && !run.done; ++i)
        VellSleep(10);
    ASSERT_TRUE(run.done.load());
    EXPECT_TRUE(run.caught);
}

// Under the sanitizers an unguarded fault is reported by their handler (and the process exits),
// which is exactly what "as if we had no handler" means there.
#if defined(__SANITIZE_ADDRESS__)
#define EXPECT_DIES_OF(statement, signo) EXPECT_DEATH(statement, "AddressSanitizer")
#else
#define EXPECT_DIES_OF(statement, signo) EXPECT_EXIT(statement, testing::KilledBySignal(signo), "")
#endif

void faultOutsideAfterGuardsWereUsed() {
    volatile char* bad = noAccessPage();
    guardedRead(bad);
    (void)*bad;
}

void divideByZeroInsideGuard() {
    VellGuard g{};
    g.handler = jumpBack;
    VellRegisterGuard(&g);
    if (sigsetjmp(g.resume, 1) == 0) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build stops at a division by zero before it traps; the signal is the point.
        raise(SIGFPE);
#else
        // Not 1 / x: the compiler turns that into a comparison that never traps.
        volatile int zero = 0, seven = 7;
        volatile int r = seven / zero;
        (void)r;
#endif
    }
    VellDeregisterGuard(&g);
    _exit(0); // reached only if the guard swallowed the signal
}

void faultWhenEveryGuardPassesOn() {
    volatile char* bad = noAccessPage();
    guardedRead(bad, passOn);
    _exit(0);
}

TEST(GuardDeathTest, UnguardedFaultsAndOtherSignalsAreUntouched) {
    EXPECT_DIES_OF(faultOutsideAfterGuardsWereUsed(), SIGSEGV);
    EXPECT_DIES_OF(divideByZeroInsideGuard(), SIGFPE);
    EXPECT_DIES_OF(faultWhenEveryGuardPassesOn(), SIGSEGV);
}

void chainedHandler(int) {
    _exit(42);
}

void faultWithAnEarlierHandler() {
    struct sigaction sa {};
    sa.sa_handler = chainedHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, nullptr);
    volatile char* bad = noAccessPage();
    guardedRead(bad); // installs ours on top of it
    (void)*bad;
}

TEST(GuardDeathTest, UnguardedFaultGoesToTheEarlierHandler) {
    EXPECT_EXIT(faultWithAnEarlierHandler(), testing::ExitedWithCode(42), "");
}

} // namespace
