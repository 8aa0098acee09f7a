// The folder lock: hold counts, other threads, walks that keep it, and the guard giving it back
// after a memory fault.
#include <atomic>
#include <chrono>
#include <thread>

#include "folder_fixture.h"
#include "host/errors.h"

namespace mtest {
namespace {

using LockTest = FolderTest;

TEST_F(LockTest, CountsFollowRequestsAndReleasesOnOneThread) {
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    ASSERT_EQ(folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT), VELL_OK);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    ASSERT_EQ(folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT), VELL_OK);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 2u);
    EXPECT_EQ(folder->exReleaseObjectMutexSem(), VELL_OK);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    EXPECT_EQ(folder->exReleaseObjectMutexSem(), VELL_OK);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    // One release too many fails and hands nothing over.
    EXPECT_NE(folder->exReleaseObjectMutexSem(), VELL_OK);
}

TEST_F(LockTest, OnlyTheOutermostReleaseHandsOver) {
    RecordingView& view = openView();
    ASSERT_EQ(folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT), VELL_OK);
    ASSERT_EQ(folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT), VELL_OK);
    folder->exAddGroupAfter("A", nullptr);
    folder->exReleaseObjectMutexSem();
    EXPECT_TRUE(view.received().empty());
    folder->exReleaseObjectMutexSem();
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_GROUP_ADDED, EXM_BATCH_END}));
}

// The one test with the real time-out: another thread holds the lock for longer than 10 000 ms.
TEST_F(LockTest, AnotherThreadsRequestTimesOutAfterTenSeconds) {
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT);
        held = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        folder->exReleaseObjectMutexSem();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    auto start = std::chrono::steady_clock::now();
    APIRET rc = folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - start;
    // A model method gives up the same way and changes nothing.
    EXPECT_EQ(rc, VELLERR_TIMEOUT);
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::milliseconds(15000));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    done = true;
    holder.join();
}

TEST_F(LockTest, AModelMethodInsideAnOpenWalkLeavesTheWalksHold) {
    folder->exAddGroupAfter("A", nullptr);
    ExListEnum* e = folder->exGroupListBeginEnum();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    EXPECT_NE(folder->exAddGroupAfter("B", nullptr), nullptr);
    EXPECT_EQ(folder->exGroupListCount(), 3u); // with the misc group
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    EXPECT_TRUE(folder->exGroupListEndEnum(e));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
}

TEST_F(LockTest, NestedWalksOfOneGroupHoldTwiceAndFreeTheLockOnlyAtTheEnd) {
    Group* g = folder->exAddGroupAfter("A", nullptr);
    folder->exAddObjectHandleToGroup(7, g);
    ExListEnum* outer = folder->exGroupObjectListBeginEnum(g);
    ExListEnum* inner = folder->exGroupObjectListBeginEnum(g);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 2u);
    EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, inner));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, outer));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
}

// A Group pointer into unmapped memory makes each of these fault while it holds the lock.
TEST_F(LockTest, AMemoryFaultInsideAGuardedMethodFreesTheLockAndFails) {
    auto* bad = reinterpret_cast<Group*>(uintptr_t(0x18));
    char title[EX_TITLE_SIZE];
    struct Case {
        const char* name;
        std::function<uintptr_t()> call;
    } cases[] = {
        {"exGroupObjectListCount", [&] { return uintptr_t(folder->exGroupObjectListCount(bad)); }},
        {"exGroupObjectListIncludes", [&] { return uintptr_t(folder->exGroupObjectListIncludes(bad, 5)); }},
        {"exAddObjectHandleToGroup", [&] { return uintptr_t(folder->exAddObjectHandleToGroup(5, bad)); }},
        {"exQueryGroupTitle", [&] { return uintptr_t(folder->exQueryGroupTitle(bad, title)); }},
        {"exSortGroupContents", [&] { return uintptr_t(folder->exSortGroupContents(bad)); }},
        {"exGroupObjectListBeginEnum", [&] { return uintptr_t(folder->exGroupObjectListBeginEnum(bad)); }},
    };
    void* lastFault = librarySymbol("exLastFaultLine");
    ASSERT_NE(lastFault, nullptr);
    for (auto& c : cases) {
        static_cast<std::atomic<ULONG>*>(lastFault)->store(0);
        EXPECT_EQ(c.call(), 0u) << c.name;
        EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u) << c.name;
        EXPECT_NE(static_cast<std::atomic<ULONG>*>(lastFault)->load(), 0u) << c.name;
    }
    // The folder still works.
    EXPECT_NE(folder->exAddGroupAfter("After", nullptr), nullptr);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
}

TEST_F(LockTest, AFaultInsideAWalkOpenedByTheMethodGivesBackTheWalksHoldToo) {
    Group* g = folder->exAddGroupAfter("A", nullptr);
    // exQueryObjectGroup walks the groups; an object pointer into unmapped memory faults at once,
    // and a group with a broken member list faults inside the walk of exGroupsIncludeCount's peer.
    auto* badObject = reinterpret_cast<VellObject*>(uintptr_t(0x40));
    EXPECT_EQ(folder->exQueryObjectGroup(badObject), nullptr);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    // Corrupt the group's index so that the walk in exQueryObjectGroup faults mid-way.
    VellObject* a = newObject("A");
    ExMemberIndex* saved = g->index;
    g->index = reinterpret_cast<ExMemberIndex*>(uintptr_t(0x40));
    EXPECT_EQ(folder->exQueryObjectGroup(a), nullptr);
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    EXPECT_EQ(folder->exInstanceData().groupList->enumCount, 0u) << "the walk's enumerator is ended too";
    g->index = saved;
    EXPECT_EQ(folder->exQueryObjectGroup(a), nullptr);
}

} // namespace
} // namespace mtest
