// Guarded routines: a memory fault ends the routine with 0 and gives back exactly its own lock hold
// and temporary memory; other signals and faults outside a guard are not caught.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <vector>

#include "foundation/ex_guard.h"
#include "host/errors.h"

namespace {

// A write the compiler cannot prove invalid, so it really reaches the address.
void touchInvalidMemory() {
    volatile int* volatile p = reinterpret_cast<int*>(uintptr_t(16));
    *p = 1;
}

ULONG holdCount(HMTX m) {
    VellPid pid = 0;
    VellTid tid = 0;
    ULONG count = 0;
    EXPECT_EQ(VellQueryMutex(m, &pid, &tid, &count), VELL_OK);
    return count;
}

class GuardTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(VellCreateMutex(&mutex), VELL_OK); }
    void TearDown() override { VellCloseMutex(mutex); }
    HMTX mutex = nullptr;
};

// The shapes of fault a routine may meet, each with the holds its caller had before the call.
struct FaultCase {
    const char* name;
    ULONG callerHolds;
    bool releaseBeforeFault; // the routine gave its hold back before the fault
};

TEST_F(GuardTest, FaultGivesBackOnlyTheRoutinesOwnHold) {
    const FaultCase cases[] = {
        {"fault while holding", 0, false},
        {"fault while holding on top of the caller's hold", 1, false},
        {"fault after giving the hold back", 1, true},
        {"fault after giving the hold back, no caller hold", 0, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (ULONG i = 0; i < c.callerHolds; ++i) ASSERT_EQ(VellRequestMutex(mutex, 0), VELL_OK);
        bool reachedEnd = false;
        ExGuardFrame g(mutex);
        const ULONG line = __LINE__;
        BOOL result = ExGuarded(line, g, [&]() -> BOOL {
            if (g.request(1000) != VELL_OK) return FALSE;
            if (c.releaseBeforeFault) g.release();
            touchInvalidMemory();
            reachedEnd = true;
            return TRUE;
        });
        EXPECT_EQ(result, FALSE);
        EXPECT_FALSE(reachedEnd);
        EXPECT_FALSE(g.lockHeld());
        EXPECT_EQ(holdCount(mutex), c.callerHolds);
        EXPECT_EQ(exLastFaultLine.load(), line);
        for (ULONG i = 0; i < c.callerHolds; ++i) VellReleaseMutex(mutex);
    }
}

TEST_F(GuardTest, BodyWithoutFaultReturnsItsResultAndKeepsNothing) {
    ExGuardFrame g(mutex);
    int value = 41;
    int* result = ExGuarded(__LINE__, g, [&]() -> int* {
        if (g.request(1000) != VELL_OK) return nullptr;
        ++value;
        g.release();
        return &value;
    });
    EXPECT_EQ(result, &value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(holdCount(mutex), 0u);
}

TEST_F(GuardTest, WalkEndAdoptsTheHoldOfItsBegin) {
    ASSERT_EQ(VellRequestMutex(mutex, 0), VELL_OK); // taken by the "begin" call
    ExGuardFrame g(mutex);
    BOOL r = ExGuarded(__LINE__, g, [&]() -> BOOL {
        g.adoptHold();
        touchInvalidMemory();
        g.release();
        return TRUE;
    });
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(holdCount(mutex), 0u);
}

TEST(Guard, FaultFreesTemporaryMemoryOnce) {
    struct Freed {
        int calls = 0;
        void* last = nullptr;
    };
    auto freeFn = [](void* ctx, void* mem) {
        auto* f = static_cast<Freed*>(ctx);
        f->calls++;
        f->last = mem;
    };
    for (bool freedBeforeFault : {false, true}) {
        SCOPED_TRACE(freedBeforeFault ? "freed before the fault" : "held at the fault");
        Freed freed;
        int array[4] = {};
        ExGuardFrame g;
        ExGuarded(__LINE__, g, [&] {
            g.holdTemp(array, freeFn, &freed);
            if (freedBeforeFault) g.freeTemp();
            touchInvalidMemory();
        });
        EXPECT_EQ(freed.calls, 1);
        EXPECT_EQ(freed.last, array);
        EXPECT_EQ(g.temp(), nullptr);
    }
}

TEST(Guard, InnermostGuardCatchesAndTheOuterRoutineGoesOn) {
    ExGuardFrame outer;
    ULONG innerLine = 0;
    BOOL innerResult = TRUE;
    const ULONG outerLine = __LINE__;
    int r = ExGuarded(outerLine, outer, [&]() -> int {
        ExGuardFrame inner;
        innerLine = __LINE__;
        innerResult = ExGuarded(innerLine, inner, [&]() -> BOOL {
            touchInvalidMemory();
            return TRUE;
        });
        EXPECT_EQ(exCurrentSourceLine.load(), innerLine) << "never restored on exit";
        return 7;
    });
    EXPECT_EQ(innerResult, FALSE);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(exLastFaultLine.load(), innerLine);
}

TEST(Guard, SecondFaultInTheOuterRoutineIsCaughtByTheOuterGuard) {
    ExGuardFrame outer;
    bool afterInner = false;
    BOOL r = ExGuarded(__LINE__, outer, [&]() -> BOOL {
        ExGuardFrame inner;
        ExGuarded(__LINE__, inner, [] { touchInvalidMemory(); });
        afterInner = true;
        touchInvalidMemory(); // the inner guard is gone: this one is the outer's
        return TRUE;
    });
    EXPECT_TRUE(afterInner);
    EXPECT_EQ(r, FALSE);
}

// The resumption point does not save the signal mask; the fault path must still leave the mask as
// the routine found it: the fault's own signal unblocked again, the caller's blocked signals kept.
TEST(Guard, AFaultLeavesTheThreadsSignalMaskAsItWas) {
    sigset_t block, before, after;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &before), 0);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
    for (int fault = 0; fault < 2; ++fault) { // a second fault must be caught as well
        ExGuardFrame g;
        EXPECT_EQ(ExGuarded(__LINE__, g, []() -> BOOL {
                      touchInvalidMemory();
                      return TRUE;
                  }),
                  FALSE);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &after), 0);
        for (int signo : {SIGSEGV, SIGBUS, SIGUSR2, SIGUSR1})
            EXPECT_EQ(sigismember(&after, signo), sigismember(&before, signo)) << "signal " << signo;
    }
    pthread_sigmask(SIG_UNBLOCK, &block, nullptr);
}

// Walks begun inside the routine (directly or by calls it made) are ended by the fault path; a
// walk begun before the routine is the caller's and stays open.
TEST(Guard, AFaultEndsTheWalksBegunInsideTheRoutine) {
    ExList* list = ExListNew();
    for (ExElement e : {1, 2, 3}) ExListAddLast(list, e);
    ExList* other = ExListNew();
    ExListAddLast(other, 9);
    ExListEnum* callers = ExListBeginEnum(list);
    ExGuardFrame g;
    BOOL r = ExGuarded(__LINE__, g, [&]() -> BOOL {
        ExListEnum* mine = ExListBeginEnum(list);
        ExListEnum* nested = ExListBeginEnum(other);
        ExElement e = 0;
        ExListNext(list, mine, &e);
        ExListRemove(list, 2); // marked: three walks are open
        ExListNext(other, nested, &e);
        touchInvalidMemory();
        ExListEndEnum(other, nested);
        ExListEndEnum(list, mine);
        return TRUE;
    });
    EXPECT_EQ(r, FALSE);
    EXPECT_EQ(list->enumCount, 1u) << "only the caller's walk is left";
    EXPECT_EQ(other->enumCount, 0u);
    EXPECT_EQ(list->removedCount, 1u) << "purged only when the caller's walk ends";
    ExElement e = 0;
    std::vector<ExElement> rest;
    while (ExListNext(list, callers, &e)) rest.push_back(e);
    EXPECT_EQ(rest, (std::vector<ExElement>{1, 3}));
    EXPECT_TRUE(ExListEndEnum(list, callers));
    EXPECT_EQ(list->count, 2u);
    EXPECT_TRUE(ExListFree(list)) << "no walk left open";
    EXPECT_TRUE(ExListFree(other));
}

using GuardDeathTest = testing::Test;

// The process ended by the signal; under AddressSanitizer, whose handler reports the signal and
// exits, by a failing exit instead.
std::function<bool(int)> diedOf(int signo) {
    return [signo](int status) {
#ifdef __SANITIZE_ADDRESS__
        if (WIFEXITED(status)) return WEXITSTATUS(status) != 0;
#endif
        return WIFSIGNALED(status) && WTERMSIG(status) == signo;
    };
}

TEST(GuardDeathTest, DivisionByZeroInsideAGuardIsNotCaught) {
    EXPECT_EXIT(
        {
            ExGuardFrame g;
            volatile int divisor = 0;
            volatile int dividend = 1;
            int r = ExGuarded(__LINE__, g, [&]() -> int { return dividend / divisor; });
            std::printf("%d\n", r);
            std::exit(0);
        },
        diedOf(SIGFPE), "");
}

TEST(GuardDeathTest, FaultAfterTheRoutineReturnedIsNotCaught) {
    EXPECT_EXIT(
        {
            ExGuardFrame g;
            ExGuarded(__LINE__, g, [] { return 1; });
            touchInvalidMemory();
            std::exit(0);
        },
        diedOf(SIGSEGV), "");
}

} // namespace
