// Group list editing: default titles, positions, moves that cannot be placed, titles, removing a
// group, and the two view settings.
#include <cstring>

#include "folder_fixture.h"

namespace mtest {
namespace {

using EditingTest = FolderTest;

// A null title asks for a default one. With "Group 1" and "Group 3" present the search stops at 2,
// and "group 1" does not block "Group 1" because the comparison heeds case.
TEST_F(EditingTest, DefaultTitlesTakeTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* expected;
    } cases[] = {
        {"a folder with the misc group only", {}, "Group 1"},
        {"a gap is filled first", {"Group 1", "Group 3"}, "Group 2"},
        {"other titles take no number", {"Group 1", "Other"}, "Group 2"},
        {"a title in other case does not take the number", {"Group 2", "group 1"}, "Group 1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that titles from the case before don't use up numbers.
        ExVantrel* f = newFolder();
        for (const char* t : c.existing) f->exAddGroupAfter(t, nullptr);
        Group* added = f->exAddGroupAfter(nullptr, nullptr);
        ASSERT_NE(added, nullptr);
        EXPECT_STREQ(added->title, c.expected);
        ExList* list = f->exQueryGroupList();
        // The free number decides only the title, not the place: "Group 2" filling a gap still
        // ends up behind "Group 3".
        EXPECT_EQ(list->tail->element, ExElement(added)); // appended
    }
}

// Each add outside a batch sends three messages: begin, the record and end. Three adds make nine,
// with the records at 1, 4 and 7.
TEST_F(EditingTest, AnAddedGroupIsAnnouncedWithItsPlace) {
    Group* g1 = folder->exAddGroupAfter("Group 1", nullptr);
    RecordingView& view = openView();
    Group* added = folder->exAddGroupAfter(nullptr, nullptr);
    // Titles need not be unique. This one goes directly behind g1, while its twin with a null
    // place goes to the end.
    Group* behind = folder->exAddGroupAfter("Same", g1);
    Group* twin = folder->exAddGroupAfter("Same", nullptr);
    EXPECT_NE(twin, behind);
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Group 1", "Same", "Group 2", "Same"}));
    auto r = view.received();
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[1].msg, EXM_GROUP_ADDED);
    EXPECT_EQ(r[1].mp1, MPARAM(added));
    // Zero stands for an append; a group placed behind another carries that group in mp2, as r[4]
    // shows.
    EXPECT_EQ(r[1].mp2, 0u);
    EXPECT_EQ(r[4].mp1, MPARAM(behind));
    EXPECT_EQ(r[4].mp2, MPARAM(g1));
    EXPECT_EQ(r[0].mp1, MPARAM(EX_PANE_GROUPS));
}

// Adding and renaming must obey the same limit. Forty-seven characters and the terminator take 48
// bytes.
TEST_F(EditingTest, TitlesOfOneToFortySevenCharactersFitAndOthersAreRefused) {
    struct Case {
        const char* name;
        std::string title;
        bool fits;
    };
    const Case cases[] = {
        {"forty-seven characters", std::string(47, 'x'), true},
        {"one character", "a", true},
        {"forty-eight characters", std::string(48, 'y'), false},
        // An empty title would leave a record nobody can see or pick.
        {"empty", "", false},
    };
    Group* g = folder->exAddGroupAfter("Before", nullptr);
    ASSERT_NE(g, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the rename of the case before, so that a refused title can be told by "Before"
        // still being there.
        ASSERT_TRUE(folder->exSetGroupTitle(g, "Before"));
        ULONG groups = folder->exGroupListCount();
        Group* added = folder->exAddGroupAfter(c.title.c_str(), nullptr);
        EXPECT_EQ(added != nullptr, c.fits);
        if (added) EXPECT_EQ(std::string(added->title), c.title);
        // A refused add must leave no half-made group in the list.
        EXPECT_EQ(folder->exGroupListCount(), groups + (c.fits ? 1 : 0));
        EXPECT_EQ(bool(folder->exSetGroupTitle(g, c.title.c_str())), c.fits);
        char buffer[EX_TITLE_SIZE];
        EXPECT_TRUE(folder->exQueryGroupTitle(g, buffer));
        EXPECT_EQ(std::string(buffer), c.fits ? c.title : "Before");
    }
    // The misc group keeps its title, and is found by it, as any other group does.
    Group* misc = folder->exQueryMiscGroup();
    EXPECT_FALSE(folder->exSetGroupTitle(misc, ""));
    EXPECT_STREQ(misc->title, "Other");
}

// Setting the same title succeeds but sends nothing, not even an empty batch. A change of case
// alone counts as a change.
TEST_F(EditingTest, ATitleChangeIsAnnouncedOnlyWhenTheTitleDiffers) {
    Group* g = folder->exAddGroupAfter("Games", nullptr);
    folder->exQueryMiscGroup(); // a title change looks for it, which would create it
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exSetGroupTitle(g, "Games"));
    EXPECT_TRUE(view.received().empty());
    EXPECT_TRUE(folder->exSetGroupTitle(g, "games"));
    auto r = view.received();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].msg, EXM_GROUP_TITLE);
    EXPECT_EQ(r[0].mp1, MPARAM(EX_PANE_NONE)); // the view suspends neither pane
}

// The stored misc title follows the misc group. Once that is "Unsorted", a group called "Other" is
// an ordinary one, and renaming it leaves the stored title alone.
TEST_F(EditingTest, RenamingTheMiscGroupRenamesTheMiscTitle) {
    Group* misc = folder->exQueryMiscGroup();
    EXPECT_TRUE(folder->exSetGroupTitle(misc, "Unsorted"));
    EXPECT_STREQ(folder->exInstanceData().miscTitle, "Unsorted");
    Group* other = folder->exAddGroupAfter("Other", nullptr);
    EXPECT_TRUE(folder->exSetGroupTitle(other, "Renamed"));
    EXPECT_STREQ(folder->exInstanceData().miscTitle, "Unsorted");
}

// The misc group holds no fixed first place: moving C to the front puts it before "Other".
TEST_F(EditingTest, MovingWithNullGoesToTheFrontWhileAddingWithNullAppends) {
    Group* a = folder->exAddGroupAfter("A", nullptr);
    Group* b = folder->exAddGroupAfter("B", nullptr);
    Group* c = folder->exAddGroupAfter("C", nullptr);
    EXPECT_TRUE(folder->exMoveGroupAfter(c, nullptr));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"C", "Other", "A", "B"}));
    EXPECT_TRUE(folder->exMoveGroupAfter(c, b));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "A", "B", "C"}));
    (void)a;
}

TEST_F(EditingTest, AGroupWhoseNewPlaceIsMissingStaysWhereItWas) {
    Group* a = folder->exAddGroupAfter("A", nullptr);
    Group* b = folder->exAddGroupAfter("B", nullptr);
    folder->exAddGroupAfter("C", nullptr);
    // Only its address is used, as a group pointer that no list holds. The folder has to refuse it
    // by comparing pointers, since there is no Group behind it to read.
    int stranger = 0;
    for (Group* after : {b, reinterpret_cast<Group*>(&stranger)}) {
        boxes->clear();
        // Tries two impossible places: B behind itself, then A behind the stranger. Each must fail
        // with one report and leave the order as it was.
        EXPECT_FALSE(folder->exMoveGroupAfter(after == b ? b : a, after));
        EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "A", "B", "C"}));
        ASSERT_EQ(boxes->count(), 1u);
        EXPECT_EQ(boxes->boxes()[0].text, reportText("Vantrel: exMoveGroupAfter"));
    }
    // A group that is not in the list is reported and nothing moves.
    boxes->clear();
    EXPECT_FALSE(folder->exMoveGroupAfter(reinterpret_cast<Group*>(&stranger), nullptr));
    EXPECT_EQ(boxes->count(), 1u);
}

TEST_F(EditingTest, MembersMoveWithinTheirGroupAndAMissingPlaceKeepsTheirOrder) {
    Group* g = folder->exAddGroupAfter("G", nullptr);
    VellObject* x = newObject("X");
    VellObject* y = newObject("Y");
    VellObject* z = newObject("Z");
    for (VellObject* o : {x, y, z}) folder->exAddObjectToGroup(o, g);
    // members() gives handles, not object pointers, so the expected orders are written with these.
    HOBJECT hx = x->vellQueryHandle(), hy = y->vellQueryHandle(), hz = z->vellQueryHandle();
    EXPECT_EQ(folder->exGroupObjectListCount(g), 3u);
    RecordingView& view = openView();
    // As with groups, a null place means the front: X, Y, Z becomes Z, X, Y, and the next move
    // behind Y restores the first order.
    EXPECT_TRUE(folder->exMoveGroupObjectAfter(g, z, nullptr));
    EXPECT_EQ(members(g), (std::vector<HOBJECT>{hz, hx, hy}));
    EXPECT_TRUE(folder->exMoveGroupObjectAfter(g, z, y));
    EXPECT_EQ(members(g), (std::vector<HOBJECT>{hx, hy, hz}));
    auto r = view.received();
    // Two moves of three messages each; r[1] is the record of the first.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1].msg, EXM_OBJECT_MOVED);
    EXPECT_EQ(r[1].mp1, MPARAM(g));
    EXPECT_EQ(r[1].mp2, MPARAM(z));
    // Behind itself, or behind an object that is no member: back in place.
    for (VellObject* after : {y, newObject("Stranger")}) {
        EXPECT_FALSE(folder->exMoveGroupObjectAfter(g, y, after));
        EXPECT_EQ(members(g), (std::vector<HOBJECT>{hx, hy, hz}));
        // A move that took the member out and then found no place for it would lose it here.
        EXPECT_TRUE(folder->exGroupObjectListIncludes(g, hy));
    }
}

TEST_F(EditingTest, RemovingAGroupMovesItsLiveMembersToTheMiscGroupAndDropsDeadHandles) {
    Group* misc = folder->exQueryMiscGroup();
    Group* g = folder->exAddGroupAfter("G", nullptr);
    Group* third = folder->exAddGroupAfter("Third", nullptr);
    VellObject* x = newObject("X");
    VellObject* y = newObject("Y");
    folder->exAddObjectToGroup(x, g);
    folder->exAddObjectToGroup(y, g);
    // A handle without a live object. It must neither reach the misc group nor cause a record, so
    // the expected messages below name only X and Y.
    folder->exAddObjectHandleToGroup(deadHandle(), g);
    folder->exAddObjectToGroup(y, third); // still goes to the misc group too
    // Opened after the set-up, so the view receives the messages of the removal alone.
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exRemoveGroup(g));
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Third"}));
    EXPECT_EQ(members(misc), (std::vector<HOBJECT>{x->vellQueryHandle(), y->vellQueryHandle()}));
    auto r = view.received();
    std::vector<std::pair<ULONG, MPARAM>> got;
    // Skips the begin and end messages. Writing i + 1 < size() avoids size() - 1, which would wrap
    // round to a huge number if nothing had been received.
    for (size_t i = 1; i + 1 < r.size(); ++i) got.emplace_back(r[i].msg, r[i].mp1);
    // Members leave one by one, each removed and then added, and the group goes last, so views
    // never hold members of a group they have already dropped.
    std::vector<std::pair<ULONG, MPARAM>> want = {
        {EXM_OBJECT_REMOVED, MPARAM(x)}, {EXM_OBJECT_ADDED, MPARAM(x)}, {EXM_OBJECT_REMOVED, MPARAM(y)},
        {EXM_OBJECT_ADDED, MPARAM(y)},   {EXM_GROUP_REMOVED, MPARAM(g)},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.front().mp1, MPARAM(EX_PANE_BOTH));
    // The begin message carries the number of records: two for each of the two members and one for
    // the group.
    EXPECT_EQ(r.front().mp2, 5u);
}

// The misc group must stay because removed groups hand their members to it. A refusal gives one
// report and changes nothing.
TEST_F(EditingTest, TheMiscGroupAndStrangersAreNotRemoved) {
    Group* misc = folder->exQueryMiscGroup();
    int stranger = 0;
    for (Group* g : {misc, reinterpret_cast<Group*>(&stranger)}) {
        boxes->clear();
        EXPECT_FALSE(folder->exRemoveGroup(g));
        EXPECT_EQ(boxes->count(), 1u);
        EXPECT_EQ(boxes->boxes()[0].text, reportText("Vantrel: exRemoveGroup"));
    }
    EXPECT_EQ(groupTitles(), std::vector<std::string>{"Other"});
}

// The views apply a batch after the model moved on: a group added, renamed and removed inside one
// batch must still be readable while its records are delivered.
TEST_F(EditingTest, AGroupAddedRenamedAndRemovedInOneBatchStaysReadableForTheViews) {
    RecordingView& view = openView();
    std::vector<std::string> seen;
    // Runs as each record is delivered and reads the title through the pointer in mp1, which must
    // still be valid although the group has left the list.
    view.onRecord = [&](const Received& r) {
        if (r.msg == EXM_GROUP_ADDED || r.msg == EXM_GROUP_TITLE || r.msg == EXM_GROUP_REMOVED) {
            char title[EX_TITLE_SIZE];
            folder->exQueryGroupTitle(reinterpret_cast<Group*>(r.mp1), title);
            seen.push_back(title);
        }
    };
    // Holds the records back until exEndChanges. By then the rename has happened, so even the
    // record of the add reads "Renamed", not "Temporary".
    folder->exBeginChanges();
    Group* g = folder->exAddGroupAfter("Temporary", nullptr);
    folder->exSetGroupTitle(g, "Renamed");
    // Gives the removal a member to move. Its object records reach the callback too, but the
    // filter passes them over.
    folder->exAddObjectToGroup(newObject("X"), g);
    folder->exRemoveGroup(g);
    folder->exEndChanges();
    EXPECT_EQ(seen, (std::vector<std::string>{"Renamed", "Renamed", "Renamed"}));
    EXPECT_EQ(view.messages().front(), EXM_BATCH_BEGIN);
    EXPECT_EQ(view.messages().back(), EXM_BATCH_END);
}

TEST_F(EditingTest, TheSelectedGroupTitleLivesInTheProfilePerFolder) {
    char buffer[EX_TITLE_SIZE];
    // The result counts the terminator: 0 means that nothing is stored, and "Games" gives 5 + 1 =
    // 6. Setting null clears the entry again.
    EXPECT_EQ(folder->exQuerySelectedGroupTitle(buffer), 0u);
    EXPECT_TRUE(folder->exSetSelectedGroupTitle("Games"));
    EXPECT_EQ(folder->exQuerySelectedGroupTitle(buffer), 6u);
    EXPECT_STREQ(buffer, "Games");
    EXPECT_TRUE(folder->exSetSelectedGroupTitle(nullptr));
    EXPECT_EQ(folder->exQuerySelectedGroupTitle(buffer), 0u);
}

// Unlike a title change, this setting sends the open view no message at all, not even a begin and
// end pair.
TEST_F(EditingTest, HideOnOpenIsKeptWithoutNotifying) {
    RecordingView& view = openView();
    EXPECT_TRUE(folder->exSetHideOnOpen(TRUE));
    EXPECT_TRUE(folder->exQueryHideOnOpen());
    EXPECT_TRUE(view.received().empty());
}

} // namespace
} // namespace mtest
