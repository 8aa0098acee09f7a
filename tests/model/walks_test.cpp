// Walks of the groups and members, and the two sorts.
#include "folder_fixture.h"

namespace mtest {
namespace {

using WalksTest = FolderTest;

TEST_F(WalksTest, AWalkEndsAfterTheLastGroupAndFreesTheLock) {
    ExListEnum* e = folder->exGroupListBeginEnum();
    ASSERT_NE(e, nullptr);
    Group* g = nullptr;
    EXPECT_TRUE(folder->exGroupListNext(e, &g)); // the misc group
    EXPECT_EQ(g, folder->exInstanceData().miscGroup);
    // Running off the end does not close the walk: the enumerator is still open and must go to
    // exGroupListEndEnum.
    EXPECT_FALSE(folder->exGroupListNext(e, &g));
    EXPECT_TRUE(folder->exGroupListEndEnum(e));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    EXPECT_FALSE(folder->exGroupListEndEnum(nullptr));
}

TEST_F(WalksTest, RemovingTheGroupJustDeliveredLetsTheWalkGoOnWithTheNext) {
    // The expected lists start with "Other", so the misc group is asked for before A and B are
    // added.
    folder->exQueryMiscGroup();
    Group* a = folder->exAddGroupAfter("A", nullptr);
    folder->exAddGroupAfter("B", nullptr);
    std::vector<std::string> walked;
    ExListEnum* e = folder->exGroupListBeginEnum();
    Group* g = nullptr;
    while (folder->exGroupListNext(e, &g)) {
        // The title is copied before the removal, so the comparison after the loop reads nothing
        // from the removed group.
        walked.push_back(g->title);
        if (g == a) {
            EXPECT_TRUE(folder->exRemoveGroup(g));
        }
    }
    EXPECT_TRUE(folder->exGroupListEndEnum(e));
    EXPECT_EQ(walked, (std::vector<std::string>{"Other", "A", "B"}));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "B"}));
    // Only the pointer value of a is used here, as a key to look up; the group behind it is gone.
    EXPECT_FALSE(folder->exGroupListIncludes(a));
}

TEST_F(WalksTest, EndingAWalkWithAnotherListsEnumeratorIsReportedAndStillReleases) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    ExListEnum* groups = folder->exGroupListBeginEnum();
    ExListEnum* members = folder->exGroupObjectListBeginEnum(g);
    EXPECT_FALSE(folder->exGroupListEndEnum(members));
    auto shown = boxes->boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Invalid List Enum");
    EXPECT_EQ(shown[0].text, "ExListEndEnum");
    // Each begin took one hold, which makes two. The refused end reported its error in a box and
    // still gave one back: 2 - 1 = 1.
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 1u);
    // The member walk still needs closing; its end gives back the one hold left.
    EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, members));
    EXPECT_EQ(folder->exAssertObjectMutexSem(), 0u);
    // Both holds are already back, yet the group enumerator itself is still open and its proper
    // end still succeeds.
    EXPECT_TRUE(folder->exGroupListEndEnum(groups));
}

// The misc group is sorted along with the rest. First bytes decide here: 'A' 0x41, 'O' 0x4F, 'a'
// 0x61, 'b' 0x62, so "Other" lands between "Alpha" and "alpha".
TEST_F(WalksTest, GroupsSortByUnsignedBytesSoUpperCaseComesFirst) {
    for (const char* t : {"beta", "Alpha", "alpha"}) folder->exAddGroupAfter(t, nullptr);
    // Opened after the groups are added, so that the view records the messages of the sort alone.
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exSortGroups());
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Alpha", "Other", "alpha", "beta"}));
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_GROUPS_SORTED, EXM_BATCH_END}));
    // The batch's opening message names the pane the change belongs to.
    EXPECT_EQ(view.received()[0].mp1, MPARAM(EX_PANE_GROUPS));
}

TEST_F(WalksTest, SortingOneGroupSucceedsWithoutNotifying) {
    // The misc group is the only group.
    RecordingView& view = openView();
    // With nothing to reorder the group sort still answers TRUE, unlike exSortGroupContents, which
    // answers FALSE for a single member.
    EXPECT_TRUE(folder->exSortGroups());
    EXPECT_TRUE(view.received().empty());
}

TEST_F(WalksTest, ContentsSortByTheObjectsTitles) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    VellObject* b = newObject("beta");
    VellObject* a = newObject("Alpha");
    VellObject* l = newObject("alpha");
    for (VellObject* o : {b, a, l}) folder->exAddObjectToGroup(o, g);
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exSortGroupContents(g));
    // The member list holds handles, not titles, so the sort has to reach each object for its
    // title. Added as beta, Alpha, alpha, they must end as Alpha, alpha, beta.
    EXPECT_EQ(members(g), (std::vector<HOBJECT>{a->vellQueryHandle(), l->vellQueryHandle(), b->vellQueryHandle()}));
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_GROUP_CONTENTS_SORTED, EXM_BATCH_END}));
    // The index moved with the list.
    for (VellObject* o : {b, a, l}) EXPECT_TRUE(folder->exGroupObjectListIncludes(g, o->vellQueryHandle()));
}

TEST_F(WalksTest, ContentsWithOneMemberOrADeadMemberAreNotSorted) {
    Group* one = folder->exAddGroupAfter("One", nullptr);
    folder->exAddObjectToGroup(newObject("Z"), one);
    Group* broken = folder->exAddGroupAfter("Broken", nullptr);
    VellObject* z = newObject("Z");
    VellObject* a = newObject("A");
    HOBJECT dead = deadHandle();
    folder->exAddObjectToGroup(z, broken);
    folder->exAddObjectHandleToGroup(dead, broken);
    folder->exAddObjectToGroup(a, broken);
    RecordingView& view = openView();
    EXPECT_FALSE(folder->exSortGroupContents(one));
    EXPECT_TRUE(view.received().empty());
    EXPECT_EQ(boxes->count(), 0u);
    EXPECT_FALSE(folder->exSortGroupContents(broken));
    // The list is left as it was added. Had the live members been sorted around the dead one, "A"
    // would stand before "Z".
    EXPECT_EQ(members(broken), (std::vector<HOBJECT>{z->vellQueryHandle(), dead, a->vellQueryHandle()}));
    ASSERT_EQ(boxes->count(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, reportText("Vantrel: exSortGroupContents"));
    // The refused sort still sends the whole batch, so EXM_GROUP_CONTENTS_SORTED does not prove
    // that the order changed. The single-member case above returned before any message.
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_GROUP_CONTENTS_SORTED, EXM_BATCH_END}));
}

} // namespace
} // namespace mtest
