// Group membership: adding, moving to the end, removing from one or all groups, the misc group.
#include <functional>
#include <regex>
#include <string>

#include "folder_fixture.h"

namespace mtest {
namespace {

using MembershipTest = FolderTest;

// Other tests build on this starting state: their group counts include the misc group, and no
// batch may be left open or queued by the folder's creation.
TEST_F(MembershipTest, ANewFolderHasOnlyItsMiscGroupTitledOther) {
    const ExVantrelData& d = folder->exInstanceData();
    EXPECT_EQ(folder->exGroupListCount(), 1u);
    ASSERT_NE(d.miscGroup, nullptr);
    EXPECT_STREQ(d.miscGroup->title, "Other");
    ASSERT_NE(d.miscTitle, nullptr);
    EXPECT_STREQ(d.miscTitle, "Other");
    EXPECT_FALSE(folder->exQueryHideOnOpen());
    EXPECT_EQ(d.pending, nullptr);
    EXPECT_EQ(d.changeDepth, 0);
}

TEST_F(MembershipTest, AnObjectInTwoGroupsCountsTwiceAndIsFoundInTheFirst) {
    Group* g1 = folder->exAddGroupAfter("G1", nullptr);
    Group* g2 = folder->exAddGroupAfter("G2", nullptr);
    VellObject* a = newObject("A");
    // The object joins G2 before G1, yet G1 must be the answer: the search goes by the order of
    // the groups in the list, not by the order of joining.
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g2));
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g1));
    EXPECT_EQ(folder->exGroupsIncludeCount(a), 2u);
    EXPECT_EQ(folder->exQueryObjectGroup(a), g1);
    // An object in no group gives null; the misc group is not put in its place.
    EXPECT_EQ(folder->exQueryObjectGroup(newObject("B")), nullptr);
}

TEST_F(MembershipTest, AddingAMemberAgainMovesItToTheEndWithRemovalThenAddition) {
    Group* g1 = folder->exAddGroupAfter("G1", nullptr);
    VellObject* a = newObject("A");
    VellObject* x = newObject("X");
    VellObject* y = newObject("Y");
    for (VellObject* o : {a, x, y}) folder->exAddObjectToGroup(o, g1);
    // Opened only after the group is filled, because changes made without an open view are not
    // queued. The log then holds just the one addition under test.
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g1));
    EXPECT_EQ(members(g1), (std::vector<HOBJECT>{x->vellQueryHandle(), y->vellQueryHandle(), a->vellQueryHandle()}));
    auto r = view.received();
    // The move is one batch: begin, removal, addition, end. A view that applies the two records in
    // order also ends with the object last.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].msg, EXM_OBJECT_REMOVED);
    EXPECT_EQ(r[2].msg, EXM_OBJECT_ADDED);
    for (int i : {1, 2}) {
        EXPECT_EQ(r[i].mp1, MPARAM(a));
        EXPECT_EQ(r[i].mp2, MPARAM(g1));
    }
    EXPECT_EQ(r[0].mp1, MPARAM(EX_PANE_CONTENTS));
}

TEST_F(MembershipTest, RemovingFromAllGroupsQueuesOneRemovalPerGroupInListOrder) {
    Group* g1 = folder->exAddGroupAfter("G1", nullptr);
    Group* g2 = folder->exAddGroupAfter("G2", nullptr);
    Group* g3 = folder->exAddGroupAfter("G3", nullptr);
    VellObject* a = newObject("A");
    // Joined in the order G3, G1, while the removals must come as G1, G3. G2 holds another object
    // and must add no record, so the batch is begin, two removals and end.
    folder->exAddObjectToGroup(a, g3);
    folder->exAddObjectToGroup(a, g1);
    folder->exAddObjectToGroup(newObject("B"), g2);
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exRemoveObjectFromGroup(a, nullptr));
    auto r = view.received();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].msg, EXM_OBJECT_REMOVED);
    EXPECT_EQ(r[1].mp2, MPARAM(g1));
    EXPECT_EQ(r[2].msg, EXM_OBJECT_REMOVED);
    EXPECT_EQ(r[2].mp2, MPARAM(g3));
    EXPECT_EQ(folder->exGroupsIncludeCount(a), 0u);
    // Nothing left to remove: FALSE, and no report.
    EXPECT_FALSE(folder->exRemoveObjectFromGroup(a, nullptr));
    // With null for the group, finding nothing is an ordinary FALSE. Naming one group the object
    // is not in does bring a report, as the test of refused changes shows.
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(MembershipTest, RefusedAdditionsAndRemovalsAreReportedAndChangeNothing) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    VellObject* a = newObject("A");
    folder->exAddObjectHandleToGroup(a->vellQueryHandle(), g);
    // Each case is a call that must return FALSE, with the caption message and location its report
    // must carry. Adding by handle refuses a present member, whereas exAddObjectToGroup moves it
    // to the end.
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        const char* message;
        const char* location;
    } cases[] = {
        {"handle 0", [&] { return folder->exAddObjectHandleToGroup(0, g); }, "Assertion failed: Should be non-NULL",
         "Vantrel: exAddObjectHandleToGroup"},
        {"handle twice", [&] { return folder->exAddObjectHandleToGroup(a->vellQueryHandle(), g); },
         "Assertion failed: Should be FALSE", "Vantrel: exAddObjectHandleToGroup"},
        {"not a member", [&] { return folder->exRemoveObjectFromGroup(newObject("B"), g); },
         "Assertion failed: Should be TRUE", "Vantrel: exRemoveObjectFromGroup"},
    };
    for (auto& c : cases) {
        // Emptied for each case, so that the count of one below belongs to this call alone.
        boxes->clear();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(members(g), std::vector<HOBJECT>{a->vellQueryHandle()}) << c.what;
        auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, reportText(c.location)) << c.what;
        // "<message> (<line>, <date> @ <time>)"
        std::regex caption(std::string(c.message) + R"( \([1-9][0-9]*, [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} @ [0-9]{2}:[0-9]{2}:[0-9]{2}\))");
        // The whole caption has to match. Line, date and time are checked by form only, and a
        // one-digit day may be padded with a space. The message goes into the pattern unescaped,
        // so it must not contain regex special characters.
        EXPECT_TRUE(std::regex_match(shown[0].caption, caption)) << shown[0].caption;
        EXPECT_EQ(shown[0].id, 20u);
        EXPECT_EQ(shown[0].icon, VELL_MB_ICON_INFORMATION);
    }
}

TEST_F(MembershipTest, HandlesWithoutObjectsCanBeAddedAndRemoved) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    // Membership is kept by handle, so a handle that no longer resolves to an object must still be
    // accepted, found and taken out.
    HOBJECT dead = deadHandle();
    EXPECT_TRUE(folder->exAddObjectHandleToGroup(dead, g));
    EXPECT_TRUE(folder->exGroupObjectListIncludes(g, dead));
    EXPECT_TRUE(folder->exRemoveObjectHandleFromGroup(dead, nullptr));
    EXPECT_FALSE(folder->exGroupObjectListIncludes(g, dead));
    EXPECT_FALSE(folder->exRemoveObjectHandleFromGroup(dead, g));
}

TEST_F(MembershipTest, TheMiscGroupIsKnownByItsExactTitleAndNotLookedUpAgain) {
    Group* misc = folder->exQueryMiscGroup();
    folder->exAddGroupAfter("other", nullptr); // differs only in case
    folder->exAddGroupAfter("Other", nullptr); // same title, later in the list
    // SetUp has already asked for the misc group once; the pointer must stay the same although
    // another group now has the identical title.
    EXPECT_EQ(folder->exQueryMiscGroup(), misc);
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "other", "Other"}));
}

// Removal goes straight to the member's list node: every change that gives a member a new node
// (a move, a sort, a removal and addition while a walk holds the old node marked) must leave the
// removal of each member, in any order, exact.
TEST_F(MembershipTest, RemovalFindsTheMembersNodeAfterEveryChangeOfTheList) {
    struct Case {
        const char* name;
        // Changes the group of members a, b, c, d; returns the expected order afterwards.
        std::function<std::vector<VellObject*>(Group*, VellObject*, VellObject*, VellObject*, VellObject*)> change;
    } cases[] = {
        {"unchanged", [&](Group*, VellObject* a, VellObject* b, VellObject* c, VellObject* d) {
             return std::vector<VellObject*>{a, b, c, d};
         }},
        {"a member moved to the front", [&](Group* g, VellObject* a, VellObject* b, VellObject* c, VellObject* d) {
             // Null as the predecessor means the front here, giving c, a, b, d. For
             // exAddGroupAfter, null puts the new group at the end of the list.
             EXPECT_TRUE(folder->exMoveGroupObjectAfter(g, c, nullptr));
             return std::vector<VellObject*>{c, a, b, d};
         }},
        {"the contents sorted", [&](Group* g, VellObject* a, VellObject* b, VellObject* c, VellObject* d) {
             EXPECT_TRUE(folder->exSortGroupContents(g));
             return std::vector<VellObject*>{d, c, b, a}; // titles run backwards
         }},
        {"removed and added again during a walk", [&](Group* g, VellObject* a, VellObject* b, VellObject* c, VellObject* d) {
             // The open walk keeps b's old node in the list, marked, while the addition appends a
             // second node for b. The index must lead to the new one, or the later removal would
             // hit the wrong node.
             ExListEnum* walk = folder->exGroupObjectListBeginEnum(g);
             EXPECT_TRUE(folder->exRemoveObjectFromGroup(b, g));
             EXPECT_TRUE(folder->exAddObjectToGroup(b, g));
             EXPECT_EQ(g->members->removedCount, 1u) << "the old node stays marked while the walk is open";
             EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, walk));
             return std::vector<VellObject*>{a, c, d, b};
         }},
    };
    // Removal orders: the middle first, the newest first, the oldest first.
    const std::vector<int> orders[] = {{1, 2, 0, 3}, {3, 2, 1, 0}, {0, 1, 2, 3}};
    // Counts through all 12 rounds (four changes, three orders). The objects of earlier rounds are
    // not destroyed in between, and newObject fails on a title that exists.
    int run = 0;
    for (const Case& c : cases) {
        for (const auto& order : orders) {
            SCOPED_TRACE(c.name);
            Group* g = folder->exAddGroupAfter("G", nullptr);
            // Titles unique on the desktop, sorting backwards against the order of addition.
            std::string suffix = " " + std::to_string(++run);
            VellObject* o[4];
            // In the first round a, b, c, d are titled "4 1", "3 1", "2 1", "1 1", so sorting by
            // title reverses them exactly.
            for (int i = 0; i < 4; ++i) o[i] = newObject((std::to_string(4 - i) + suffix).c_str());
            for (VellObject* each : o) folder->exAddObjectToGroup(each, g);
            std::vector<VellObject*> expected = c.change(g, o[0], o[1], o[2], o[3]);
            // The numbers are positions after the change, not in order of addition. With c, a, b,
            // d and the order 1, 2, 0, 3, the removals are a, b, c, d.
            for (int i : order) {
                HOBJECT h = expected[i]->vellQueryHandle();
                EXPECT_TRUE(folder->exRemoveObjectHandleFromGroup(h, g));
                EXPECT_FALSE(folder->exGroupObjectListIncludes(g, h));
                // A TRUE here would mean that a second node or a stale index entry for the same
                // handle was left behind.
                EXPECT_FALSE(folder->exRemoveObjectHandleFromGroup(h, g)) << "a member is there once";
            }
            EXPECT_TRUE(members(g).empty());
            EXPECT_EQ(g->members->count, 0u) << "every node unlinked, none left marked";
            EXPECT_EQ(g->members->head, nullptr);
            EXPECT_TRUE(folder->exRemoveGroup(g));
        }
    }
}

// With a walk of the group open, a removal only marks the node: the walk skips it and the last end
// of a walk purges it; the member index forgets it at once.
TEST_F(MembershipTest, RemovalDuringNestedWalksMarksAndTheLastEndPurges) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    // Bare numbers are enough, since these calls work on handles and no object is looked up.
    for (HOBJECT h : {0x11u, 0x12u, 0x13u}) folder->exAddObjectHandleToGroup(h, g);
    ExListEnum* outer = folder->exGroupObjectListBeginEnum(g);
    ExListEnum* inner = folder->exGroupObjectListBeginEnum(g);
    HOBJECT seen = 0;
    ASSERT_TRUE(folder->exGroupObjectListNext(g, inner, &seen));
    EXPECT_EQ(seen, 0x11u);
    // The inner walk stands on 0x11, so the node being removed is the very next one it would
    // reach.
    EXPECT_TRUE(folder->exRemoveObjectHandleFromGroup(0x12, g));
    EXPECT_FALSE(folder->exGroupObjectListIncludes(g, 0x12));
    // The method counts live members, while the list's own count includes marked nodes: 3 nodes
    // less 1 marked gives 2.
    EXPECT_EQ(folder->exGroupObjectListCount(g), 2u);
    EXPECT_EQ(g->members->count, 3u);
    ASSERT_TRUE(folder->exGroupObjectListNext(g, inner, &seen));
    EXPECT_EQ(seen, 0x13u) << "the marked member is skipped";
    EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, inner));
    EXPECT_EQ(g->members->count, 3u) << "purged only at the last end";
    EXPECT_TRUE(folder->exGroupObjectListEndEnum(g, outer));
    // Ending the outer walk leaves no walk open, so the marked node is unlinked now and the list's
    // count drops from 3 to 2.
    EXPECT_EQ(g->members->count, 2u);
    EXPECT_EQ(g->members->removedCount, 0u);
    EXPECT_EQ(members(g), (std::vector<HOBJECT>{0x11, 0x13}));
}

} // namespace
} // namespace mtest
