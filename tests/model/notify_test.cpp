// Change batching and delivery to the open views.
#include <atomic>
#include <thread>

#include "folder_fixture.h"

namespace mtest {
namespace {

using NotifyTest = FolderTest;

// Holds for a direct notification as well as for a model change: the call succeeds, but neither a
// record nor its pane flag is kept for a view opened later.
TEST_F(NotifyTest, WithoutAnOpenViewNothingIsQueued) {
    EXPECT_TRUE(folder->exNotifyOpenViews(EXM_GROUP_ADDED, 0, 0, EX_PANE_GROUPS));
    folder->exAddGroupAfter("A", nullptr);
    EXPECT_EQ(folder->exInstanceData().pending, nullptr);
    EXPECT_EQ(folder->exInstanceData().pendingPanes, 0u);
}

TEST_F(NotifyTest, TwoViewsReceiveEveryBatchBracketedWithTheSameRecords) {
    folder->exQueryMiscGroup(); // a title change looks for it, which would create it
    RecordingView& first = openView();
    RecordingView& second = openView();
    // Each of the three changes is made outside a batch and is delivered by itself, hence three
    // begin and end pairs in the expected list.
    Group* g = folder->exAddGroupAfter("A", nullptr);
    folder->exAddObjectToGroup(newObject("X"), g);
    folder->exSetGroupTitle(g, "B");
    std::vector<ULONG> want = {EXM_BATCH_BEGIN, EXM_GROUP_ADDED, EXM_BATCH_END, EXM_BATCH_BEGIN, EXM_OBJECT_ADDED,
                               EXM_BATCH_END, EXM_BATCH_BEGIN, EXM_GROUP_TITLE, EXM_BATCH_END};
    EXPECT_EQ(first.messages(), want);
    EXPECT_EQ(second.messages(), want);
    auto a = first.received(), b = second.received();
    // The bound on both sizes only guards the indexing; equal lengths were already established by
    // the comparisons with want.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        EXPECT_EQ(a[i].mp1, b[i].mp1) << i;
        EXPECT_EQ(a[i].mp2, b[i].mp2) << i;
    }
    // Only the first view's frame gets the hand-over; it delivers to both.
    EXPECT_EQ(first.handOvers(), 3u);
    EXPECT_EQ(second.handOvers(), 0u);
}

TEST_F(NotifyTest, ABatchDeliversOnceAtTheOutermostEndWithTheOrOfThePaneFlags) {
    folder->exQueryMiscGroup();
    RecordingView& view = openView();
    Group* g = folder->exAddGroupAfter("A", nullptr);
    // Drops what adding the group delivered, so that the record numbers below start at the batch
    // under test.
    view.clear();
    folder->exBeginChanges();
    folder->exBeginChanges();
    EXPECT_TRUE(folder->exAreChangesInProgress());
    folder->exAddObjectToGroup(newObject("X"), g);           // pane 2
    // Takes the depth from 2 to 1, so nothing may be delivered yet; the changes after it still
    // join the same batch.
    folder->exEndChanges();
    folder->exSetGroupTitle(g, "B");                         // pane 0
    Group* h = folder->exAddGroupAfter("C", nullptr);        // pane 1
    EXPECT_TRUE(view.received().empty());
    folder->exEndChanges();
    EXPECT_FALSE(folder->exAreChangesInProgress());
    auto r = view.received();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].msg, EXM_BATCH_BEGIN);
    // The begin record carries the panes of all the changes ORed together, here 2 | 0 | 1.
    EXPECT_EQ(r[0].mp1, MPARAM(EX_PANE_BOTH));
    // Counts the changes without the brackets: 3 changes, 5 messages. The end record repeats the
    // number.
    EXPECT_EQ(r[0].mp2, 3u);
    EXPECT_EQ(r[1].msg, EXM_OBJECT_ADDED);
    EXPECT_EQ(r[2].msg, EXM_GROUP_TITLE);
    EXPECT_EQ(r[3].msg, EXM_GROUP_ADDED);
    EXPECT_EQ(r[3].mp1, MPARAM(h));
    EXPECT_EQ(r[4].msg, EXM_BATCH_END);
    EXPECT_EQ(r[4].mp2, 3u);
    EXPECT_EQ(folder->exInstanceData().pending, nullptr);
}

// If the depth fell to -1, the next begin would only bring it back to 0 and its changes would not
// be held together.
TEST_F(NotifyTest, EndingWithoutBeginningKeepsTheDepthAtZero) {
    EXPECT_EQ(folder->exEndChanges(), VELL_OK);
    EXPECT_EQ(folder->exInstanceData().changeDepth, 0);
    folder->exBeginChanges();
    EXPECT_EQ(folder->exInstanceData().changeDepth, 1);
    folder->exEndChanges();
    folder->exEndChanges();
    EXPECT_EQ(folder->exInstanceData().changeDepth, 0);
}

// No exBeginChanges is needed: holding the lock defers delivery too, and both additions arrive
// inside one begin and end pair.
TEST_F(NotifyTest, ACallerHoldingTheLockAcrossChangesGetsOneDeliveryAtItsRelease) {
    RecordingView& view = openView();
    ASSERT_EQ(folder->exRequestObjectMutexSem(EX_LOCK_TIMEOUT), VELL_OK);
    folder->exAddGroupAfter("A", nullptr);
    folder->exAddGroupAfter("B", nullptr);
    EXPECT_TRUE(view.received().empty());
    folder->exReleaseObjectMutexSem();
    EXPECT_EQ(view.messages(),
              (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_GROUP_ADDED, EXM_GROUP_ADDED, EXM_BATCH_END}));
}

TEST_F(NotifyTest, ABatchWhoseViewClosedIsReportedAndDropped) {
    RecordingView& view = openView();
    folder->exBeginChanges();
    folder->exAddGroupAfter("A", nullptr);
    // The change was queued while the view was registered. Closing it leaves the batch without a
    // receiver by the time the depth returns to 0.
    view.close();
    folder->exEndChanges();
    EXPECT_TRUE(view.received().empty());
    ASSERT_EQ(boxes->count(), 1u);
    // The report names the release although the test called exEndChanges, because delivery starts
    // from the release of the lock.
    EXPECT_EQ(boxes->boxes()[0].text, reportText("Vantrel: exReleaseObjectMutexSem"));
    // The dropped batch must not stay queued, or a view opened later would be sent changes from
    // before its time.
    EXPECT_EQ(folder->exInstanceData().pending, nullptr);
}

// Changes made on a worker thread reach the view on the view's own thread, while the model is free
// for the view to read.
TEST_F(NotifyTest, ChangesOfAWorkerThreadAreAppliedOnTheViewsThread) {
    RecordingView& view = openView();
    ULONG countSeen = 0;
    // A value that no hold count reaches here, so the test fails if the callback never runs.
    ULONG holdsSeen = 99;
    // Runs for both additions, the later one overwriting the values. Both groups are in the model
    // before delivery starts, so either call sees 3.
    view.onRecord = [&](const Received& r) {
        if (r.msg != EXM_GROUP_ADDED) return;
        countSeen = folder->exGroupListCount();
        holdsSeen = folder->exAssertObjectMutexSem();
    };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        folder->exBeginChanges();
        folder->exAddGroupAfter("A", nullptr);
        folder->exAddGroupAfter("B", nullptr);
        folder->exEndChanges();
        done = true;
    });
    // The view's thread must go on taking messages while the worker runs; joining at once would
    // block the very thread that has to apply the batch.
    EXPECT_TRUE(vtest::runQtUntil([&] { return done.load(); }, 20000));
    worker.join();
    auto r = view.received();
    ASSERT_EQ(r.size(), 4u);
    for (const auto& each : r) EXPECT_EQ(each.thread, VellCurrentThread());
    EXPECT_EQ(countSeen, 3u); // the misc group and the two new ones
    // Zero holds during delivery shows that the view's thread does not own the lock while it
    // applies the records.
    EXPECT_EQ(holdsSeen, 0u);
}

} // namespace
} // namespace mtest
