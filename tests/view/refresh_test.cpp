// Model changes reach every open Group View record by record.
#include "view_fixture.h"

namespace vtest {
namespace {

using RefreshTest = ViewTest;

// Both frames show the same folder and have to end up equal after a batch and after single
// changes. Chess joins Games before the batch ends and does not show up in Other; Mail is put
// there explicitly. In the tests below, objects made outside a batch appear in Other without such
// a call.
TEST_F(RefreshTest, TwoViewsFollowEveryBatch) {
    Group* misc = folder->exQueryMiscGroup();
    HWND one = open();
    HWND two = open();
    folder->exBeginChanges();
    Group* games = addGroup("Games", misc);
    Group* work = addGroup("Work", games);
    VellObject* chess = objectInFolder("Chess");
    folder->exAddObjectToGroup(chess, games);
    folder->exAddObjectToGroup(objectInFolder("Mail"), misc);
    folder->exEndChanges();
    settle();
    for (HWND frame : {one, two}) {
        EXPECT_EQ(texts(groupPane(frame)), (std::vector<std::string>{"Other", "Games", "Work"}));
        EXPECT_EQ(displayed(frame), "Other") << "adding groups never changes the displayed group";
        EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Mail"});
    }
    // Changes made without a batch. Games becomes Play before the sort, so the sorted order Other,
    // Play, Work depends on the new title reaching the model first.
    folder->exMoveGroupAfter(work, nullptr);
    folder->exSetGroupTitle(games, "Play");
    folder->exSortGroups();
    settle();
    for (HWND frame : {one, two})
        EXPECT_EQ(texts(groupPane(frame)), (std::vector<std::string>{"Other", "Play", "Work"}));
}

// The checks follow each call without settling: a change to the displayed group's members has to
// be in the pane when the call returns. The removal comes after Chess has joined Games, so Chess
// still belongs to a group while it is out of Other.
TEST_F(RefreshTest, ObjectChangesShowOnlyInTheDisplayedGroup) {
    Group* misc = folder->exQueryMiscGroup();
    Group* games = addGroup("Games");
    VellObject* chess = objectInFolder("Chess");
    VellObject* go = objectInFolder("Go");
    HWND frame = open();
    ASSERT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Chess", "Go"}));
    folder->exAddObjectToGroup(chess, games); // not displayed: nothing changes
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Chess", "Go"}));
    folder->exRemoveObjectFromGroup(chess, misc);
    EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Go"});
    // An object added to a group goes to the end, so Chess comes back after Go and not to its old
    // place.
    folder->exAddObjectToGroup(chess, misc);
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Go", "Chess"}));
    // Null as the object to follow means the front of the group.
    folder->exMoveGroupObjectAfter(misc, chess, nullptr);
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Chess", "Go"}));
    folder->exMoveGroupObjectAfter(misc, chess, go);
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Go", "Chess"}));
    folder->exSortGroupContents(misc);
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"Chess", "Go"}));
}

// The groups start as Other, A, B, and the displayed one moves between the other two. Its record
// changes place, but the view must neither lose track of it nor empty the contents pane.
TEST_F(RefreshTest, MovingTheDisplayedGroupsRecordKeepsItDisplayedAndItsContents) {
    Group* misc = folder->exQueryMiscGroup();
    Group* a = addGroup("A");
    addGroup("B", a);
    objectInFolder("Member");
    HWND frame = open();
    ASSERT_EQ(displayed(frame), "Other");
    folder->exMoveGroupAfter(misc, a);
    settle();
    EXPECT_EQ(texts(groupPane(frame)), (std::vector<std::string>{"A", "Other", "B"}));
    EXPECT_EQ(displayed(frame), "Other");
    EXPECT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Member"});
}

// Renames a group that is not displayed first, which must leave the contents title alone, then the
// displayed one. The line break stays in the group's record, while the contents title shows it as
// a space.
TEST_F(RefreshTest, RenamingTheDisplayedGroupChangesTheContentsTitle) {
    Group* misc = folder->exQueryMiscGroup();
    Group* other = addGroup("Side");
    HWND frame = open();
    folder->exSetGroupTitle(other, "Aside");
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Other");
    folder->exSetGroupTitle(misc, "Rest\nof it");
    EXPECT_EQ(texts(groupPane(frame)), (std::vector<std::string>{"Rest\nof it", "Aside"}));
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Rest of it");
}

TEST_F(RefreshTest, SelectingTheDisplayedGroupCausesNoRefill) {
    Group* misc = folder->exQueryMiscGroup();
    Group* games = addGroup("Games");
    objectInFolder("Member");
    HWND frame = open();
    ASSERT_EQ(texts(contentsPane(frame)).size(), 1u);
    // Misc is already displayed, so this has to change nothing.
    VellSendMsg(frame, EXM_SELECT_GROUP, MPARAM(misc), 0);
    // A refill would have emptied the pane at once and posted a fill.
    EXPECT_EQ(texts(contentsPane(frame)).size(), 1u);
    VellQmsg q;
    // Looks for a posted fill without removing it, so the check itself does not alter what the
    // queue would do next.
    EXPECT_FALSE(VellPeekMsg(&q, frame, EXM_FILL, EXM_FILL, VPM_NOREMOVE));

    // Selecting a different group empties the pane within the call, which is checked before
    // settling. Games has no members, so the title and the displayed group show that the change
    // went through, not the records.
    VellSendMsg(frame, EXM_SELECT_GROUP, MPARAM(games), 0);
    EXPECT_TRUE(texts(contentsPane(frame)).empty());
    settle();
    EXPECT_EQ(displayed(frame), "Games");
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Games");
    // A Group without a record leaves no group displayed.
    Group stranger{};
    // The address matches no record in the group pane, so the former group must not stay displayed
    // either.
    VellSendMsg(frame, EXM_SELECT_GROUP, MPARAM(&stranger), 0);
    EXPECT_EQ(displayed(frame), "");
}

// Chess is a member of Games alone, so the contents pane has something to lose when the group
// goes. The view does not fall back to the Other group, which still exists.
TEST_F(RefreshTest, RemovingTheDisplayedGroupLeavesNoGroupDisplayed) {
    Group* games = addGroup("Games");
    VellObject* chess = objectInFolder("Chess");
    folder->exAddObjectToGroup(chess, games);
    folder->exRemoveObjectFromGroup(chess, folder->exQueryMiscGroup());
    HWND frame = open();
    display(frame, games);
    settle();
    ASSERT_EQ(texts(contentsPane(frame)), std::vector<std::string>{"Chess"});
    folder->exRemoveGroup(games);
    settle();
    EXPECT_EQ(texts(groupPane(frame)), std::vector<std::string>{"Other"});
    EXPECT_EQ(displayed(frame), "");
    EXPECT_TRUE(texts(contentsPane(frame)).empty());
    // The title is not reset: it still names the removed group although no group is displayed and
    // the pane is empty.
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of Games");
}

// Just the pane is emptied; the folder's model still has its misc group. The new group's record is
// then the first in the pane, and the view has to display it without a selection by the user.
TEST_F(RefreshTest, TheFirstGroupOfAnEmptyPaneIsDisplayedAtOnce) {
    HWND frame = open();
    // Take every record away as if the folder had none, then a group arrives.
    HWND pane = groupPane(frame);
    VellSendMsg(pane, VCM_REMOVERECORD, 0, VellMpFromShorts(0, VCMA_FREE));
    ASSERT_TRUE(records(pane).empty());
    Group* first = addGroup("First");
    settle();
    EXPECT_EQ(displayed(frame), "First");
    EXPECT_EQ(containerTitle(contentsPane(frame)), "Contents of First");
    (void)first;
}

// The folder's View menu stores the view bits alone (View, Names then Icons leaves VCV_ICON): the
// contents pane draws icons as the host's own contents view does, in every view but the text view.
TEST_F(RefreshTest, TheContentsPaneDrawsIconsAsTheHostsContentsViewDoes) {
    objectInFolder("One");
    struct Case {
        // The third value is the one view bit expected in the pane, the mini bit left aside. The
        // first row stores no VCA_DRAWICON and still expects it, so the view has to add it itself.
        // A folder whose attributes are 0 gets the icon view.
        const char* name;
        ULONG folderAttributes;
        ULONG view; // the view bit the pane shows
        bool drawIcons;
    } const cases[] = {
        {"icons as the folder's menu stores them", VCV_ICON, VCV_ICON, true},
        {"names with mini icons", VCV_NAME | VCV_MINI, VCV_NAME, true},
        {"text", VCV_TEXT, VCV_TEXT, false},
        {"never set", 0, VCV_ICON, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the frame opens, so this checks what a new pane starts with; the next test
        // changes the attributes under an open view.
        ASSERT_TRUE(folder->vellSetFldrAttr(c.folderAttributes, VELL_OPEN_CONTENTS));
        HWND frame = open();
        VellCnrInfo info{sizeof info, nullptr, 0, 0};
        VellSendMsg(contentsPane(frame), VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
        EXPECT_EQ(info.flWindowAttr & (VCV_ICON | VCV_NAME | VCV_TEXT), c.view);
        EXPECT_EQ((info.flWindowAttr & VCA_DRAWICON) != 0, c.drawIcons);
        VellDestroyWindow(frame);
        settle();
    }
}

// Goes through three changes with one frame open: the attributes of the contents view, which the
// pane follows; those of the details view, which it ignores; and a font, which both panes take.
TEST_F(RefreshTest, TheFolderViewAttributesAndFontReachTheOpenView) {
    objectInFolder("One");
    objectInFolder("Two");
    ASSERT_TRUE(folder->vellSetFldrAttr(VCV_ICON | VCA_DRAWICON, VELL_OPEN_CONTENTS));
    HWND frame = open();
    // Queries the pane anew at each call, because the attributes change between the checks.
    auto attributes = [&] {
        VellCnrInfo info{sizeof info, nullptr, 0, 0};
        VellSendMsg(contentsPane(frame), VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
        return info.flWindowAttr;
    };
    ASSERT_TRUE(attributes() & VCV_ICON);
    // The contents view of the folder: the open view follows, keeping its records and its title.
    ASSERT_TRUE(folder->vellSetFldrAttr(VCV_NAME | VCV_MINI | VCA_DRAWICON, VELL_OPEN_CONTENTS));
    settle();
    EXPECT_EQ(attributes() & (VCV_ICON | VCV_NAME | VCV_MINI), ULONG(VCV_NAME | VCV_MINI));
    // The title attribute is not among those set on the folder, so copying the folder's value as
    // it is would lose the pane's title.
    EXPECT_TRUE(attributes() & VCA_CONTAINERTITLE);
    EXPECT_EQ(texts(contentsPane(frame)), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(VellQueryWindow(contentsPane(frame), VQW_PARENT), frame);
    // Another view of the folder: nothing changes.
    ASSERT_TRUE(folder->vellSetFldrAttr(VCV_TEXT, VELL_OPEN_DETAILS));
    settle();
    // The names view from the step before has to stay, since the text bit was stored for the
    // details view.
    EXPECT_EQ(attributes() & (VCV_ICON | VCV_NAME | VCV_TEXT), ULONG(VCV_NAME));
    // A new font for the folder's contents: both panes take it when told.
    ASSERT_TRUE(folder->vellSetFldrFont("11.Mono", VELL_OPEN_CONTENTS));
    VellSendMsg(frame, EXM_FOLDER_FONT, 0, 0);
    for (HWND pane : {groupPane(frame), contentsPane(frame)}) {
        char font[32] = "";
        // Leaves out inherited values, so each pane has to carry the font itself; one set on a
        // parent window would not pass.
        VellQueryPresParam(pane, VPP_FONTNAMESIZE, 0, nullptr, sizeof font, font, VQPF_NOINHERIT);
        EXPECT_STREQ(font, "11.Mono");
    }
}

} // namespace
} // namespace vtest
