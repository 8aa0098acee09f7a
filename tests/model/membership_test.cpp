// Group membership: adding, moving to the end, removing from one or all groups, the misc group.
#include <regex>

#include "folder_fixture.h"

namespace mtest {
namespace {

using MembershipTest = FolderTest;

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
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g2));
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g1));
    EXPECT_EQ(folder->exGroupsIncludeCount(a), 2u);
    EXPECT_EQ(folder->exQueryObjectGroup(a), g1);
    EXPECT_EQ(folder->exQueryObjectGroup(newObject("B")), nullptr);
}

TEST_F(MembershipTest, AddingAMemberAgainMovesItToTheEndWithRemovalThenAddition) {
    Group* g1 = folder->exAddGroupAfter("G1", nullptr);
    VellObject* a = newObject("A");
    VellObject* x = newObject("X");
    VellObject* y = newObject("Y");
    for (VellObject* o : {a, x, y}) folder->exAddObjectToGroup(o, g1);
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exAddObjectToGroup(a, g1));
    EXPECT_EQ(members(g1), (std::vector<HOBJECT>{x->vellQueryHandle(), y->vellQueryHandle(), a->vellQueryHandle()}));
    auto r = view.received();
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
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(MembershipTest, RefusedAdditionsAndRemovalsAreReportedAndChangeNothing) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    VellObject* a = newObject("A");
    folder->exAddObjectHandleToGroup(a->vellQueryHandle(), g);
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
        boxes->clear();
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(members(g), std::vector<HOBJECT>{a->vellQueryHandle()}) << c.what;
        auto shown = boxes->boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, reportText(c.location)) << c.what;
        // "<message> (<line>, <date> @ <time>)"
        std::regex caption(std::string(c.message) + R"( \([1-9][0-9]*, [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} @ [0-9]{2}:[0-9]{2}:[0-9]{2}\))");
        EXPECT_TRUE(std::regex_match(shown[0].caption, caption)) << shown[0].caption;
        EXPECT_EQ(shown[0].id, 20u);
        EXPECT_EQ(shown[0].icon, VELL_MB_ICON_INFORMATION);
    }
}

TEST_F(MembershipTest, HandlesWithoutObjectsCanBeAddedAndRemoved) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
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
    EXPECT_EQ(folder->exQueryMiscGroup(), misc);
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "other", "Other"}));
}

} // namespace
} // namespace mtest
