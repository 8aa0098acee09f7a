// The Group View's commands: creating and deleting groups by their selection rules, the
// selected-contents commands, the hide-on-open toggle, what goes on to the host, and a command
// ended by a memory fault.
#include <algorithm>
#include <map>
#include <set>

#include "commands_fixture.h"
#include "host/objects/class.h"
#include "host/ws/help.h"
#include "host/ws/input.h"
#include "host/ws/pointer.h"

namespace vtest {
namespace {

using Titles = std::vector<std::string>;

// Creating groups: where they go and how many, by the menu record and the selection.
struct CreateCase {
    const char* name;
    // Matched by title against the group pane's records. An empty list leaves nothing selected,
    // because select first takes the emphasis off every record.
    Titles selected;
    const char* menuOn; // nullptr: the group pane's background
    Titles before;      // the titles before the new groups, in order
    // How many new groups must turn up directly behind the titles in before.
    size_t created;
    // The group menu is dismissed, and Create group comes from the menu of the contents pane.
    bool fromContentsMenu = false;
};

// The menu record decides whether the selection counts. With A, B and C selected and the menu on
// B, three groups are created behind C, giving Other, A, B, C, three new ones, D. With the menu on
// the unselected C, the selection of A and B is ignored and one group follows C. The background
// has no record, so the single new group goes to the end, behind D.
TEST_F(CommandsTest, CreateGroupsFollowsTheMenuRecordAndTheSelection) {
    const CreateCase cases[] = {
        {"three selected, menu on one of them", {"A", "B", "C"}, "B", {"Other", "A", "B", "C"}, 3},
        {"menu on an unselected record", {"A", "B"}, "C", {"Other", "A", "B", "C"}, 1},
        {"group pane background", {"A"}, nullptr, {"Other", "A", "B", "C", "D"}, 1},
        {"contents pane's menu after a dismissed group menu", {}, "B", {"Other", "A", "B", "C", "D"}, 1, true},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Group* a = addGroup("A");
        // Each group is placed behind the one just made, so every case starts from Other, A, B, C,
        // D.
        Group* b = addGroup("B", a);
        Group* cc = addGroup("C", b);
        addGroup("D", cc);
        HWND frame = open();
        std::vector<VellRecordCore*> chosen;
        for (const std::string& t : c.selected)
            for (VellRecordCore* r : records(groupPane(frame)))
                if (t == reinterpret_cast<ExGroupRecord*>(r)->title) chosen.push_back(r);
        select(groupPane(frame), chosen);
        // Stays null for the background case, and groupMenu then returns the pane's own menu
        // instead of a record's.
        VellRecordCore* on = nullptr;
        if (c.menuOn)
            for (VellRecordCore* r : records(groupPane(frame)))
                if (std::string(c.menuOn) == reinterpret_cast<ExGroupRecord*>(r)->title) on = r;
        HWND menu = groupMenu(frame, on);
        ASSERT_NE(menu, 0u);
        // The dismissed menu was asked for on B. If B were still remembered, the new group would
        // land behind B; the case expects it behind D, as for a command with no menu record.
        if (c.fromContentsMenu) {
            VellDismissMenu(menu);
            settle();
            VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(VFID_CLIENT, VCN_CONTEXTMENU), 0);
            // The host's menu for the contents pane, if one came up, is taken down unused; the
            // command is posted directly instead.
            if (HWND host = VellWindowFromId(HWND_OBJECT, 0x8020)) VellDismissMenu(host);
            command(frame, EXCMD_CREATE_GROUP);
        } else {
            choose(menu, EXCMD_CREATE_GROUP);
        }
        Titles after = groupTitles();
        std::set<std::string> old{"Other", "A", "B", "C", "D"};
        // Five is Other plus A to D. This has to stop the case on a wrong count, since the lines
        // below index up to before.size() + created - 1 without a check of their own.
        ASSERT_EQ(after.size(), 5 + c.created);
        Titles head(after.begin(), after.begin() + long(c.before.size()));
        EXPECT_EQ(head, c.before);
        // The test doesn't fix the names given to new groups; it only asks that each of these
        // places holds none of the five old titles.
        for (size_t i = 0; i < c.created; ++i) EXPECT_EQ(old.count(after[c.before.size() + i]), 0u) << after[c.before.size() + i];
        EXPECT_EQ(editedTitle(frame), after[c.before.size()]) << "the first new group is opened for editing";
        // A record left here would be taken as the target of a later command that came from
        // another menu.
        EXPECT_EQ(stateOf(frame)->menuRecord, nullptr);
        // The frame goes before its groups are removed, and the next case builds A to D afresh
        // beside the misc group.
        VellDestroyWindow(frame);
        settle();
        clearGroups();
    }
}

// Deleting groups: the selection rule and where the in-use emphasis goes.
struct DeleteCase {
    const char* name;
    Titles selected;
    const char* displayed;
    // The record the menu is opened on. If it is among the selected ones the whole selection is
    // deleted, otherwise this record alone.
    const char* menuOn;
    Titles left;
    // The displayed group once the command is done: the same one if it survived, else the next
    // remaining group, or the previous one when the last was deleted.
    const char* displayedAfter;
};

// In the first case A and B go and the displayed B hands over to C, the next one left. In the
// second only D goes, though A is selected, and as nothing follows D the display falls back to C.
// In the third C goes and the displayed A is not disturbed.
TEST_F(CommandsTest, DeleteActsOnTheSelectionAndMovesTheDisplayedGroupFirst) {
    const DeleteCase cases[] = {
        {"selection with the displayed group", {"A", "B"}, "B", "A", {"Other", "C", "D"}, "C"},
        {"unselected displayed record, last", {"A"}, "D", "D", {"Other", "A", "B", "C"}, "C"},
        {"unselected record, not displayed", {"A", "B"}, "A", "C", {"Other", "A", "B", "D"}, "A"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Group*> g;
        Group* after = nullptr;
        // The call receives the previous group before after is overwritten with the new one, which
        // chains A to D in order.
        for (const char* t : {"A", "B", "C", "D"}) after = g[t] = addGroup(t, after);
        HWND frame = open();
        std::vector<VellRecordCore*> chosen;
        for (const std::string& t : c.selected) chosen.push_back(recordOf(frame, g[t]));
        display(frame, g[c.displayed]);
        settle();
        // Done once the display has settled, so that the selection the command reads is exactly
        // the one the case names.
        select(groupPane(frame), chosen);
        choose(groupMenu(frame, recordOf(frame, g[c.menuOn])), EXCMD_DELETE);
        // The folder's list, the pane's records, the displayed group and the contents title are
        // checked separately, since each could lag behind the others.
        EXPECT_EQ(groupTitles(), c.left);
        EXPECT_EQ(texts(groupPane(frame)), c.left);
        EXPECT_EQ(displayed(frame), c.displayedAfter);
        EXPECT_EQ(containerTitle(contentsPane(frame)), std::string("Contents of ") + c.displayedAfter);
        VellDestroyWindow(frame);
        settle();
        clearGroups();
    }
}

// Both objects are removed from Tools by one command. Lone was in no other group and must fall
// back to the misc group; Shared is still in Games and must not appear in the misc group as well.
TEST_F(CommandsTest, RemoveFromPutsAnObjectOfNoOtherGroupIntoTheMiscGroup) {
    Group* tools = addGroup("Tools");
    Group* games = addGroup("Games");
    VellObject* lone = objectInFolder("Lone");
    VellObject* shared = objectInFolder("Shared");
    Group* misc = folder->exQueryMiscGroup();
    for (VellObject* o : {lone, shared}) {
        // A new object of the folder starts in the misc group. It is taken out here so that the
        // fallback at the end can be told from membership it had all along.
        folder->exRemoveObjectFromGroup(o, misc);
        folder->exAddObjectToGroup(o, tools);
    }
    folder->exAddObjectToGroup(shared, games);
    HWND frame = open();
    display(frame, tools);
    settle();
    select(contentsPane(frame), {objectRecord(lone), objectRecord(shared)});
    chooseIn(groupMenu(frame, recordOf(frame, tools)), EXMENU_SELECTED_CONTENTS, EXCMD_REMOVE_FROM);
    EXPECT_TRUE(members(tools).empty());
    EXPECT_EQ(members(misc), Titles{"Lone"});
    EXPECT_EQ(members(games), Titles{"Shared"});
    EXPECT_TRUE(texts(contentsPane(frame)).empty());
    // The command must leave the normal arrow behind, not a wait pointer.
    EXPECT_EQ(HWND(VellQueryPointer()), HWND(VellQuerySysPointer(VSPTR_ARROW)));
}

// Change group is two removals from the misc group and two additions to Tools. Copy to, tried
// afterwards on X alone, makes a new object in the target group and leaves the source group as it
// was.
TEST_F(CommandsTest, ChangeGroupAndCopyToWorkOnEverySelectedObjectInOneBatch) {
    Group* tools = addGroup("Tools");
    Group* games = addGroup("Games");
    Group* misc = folder->exQueryMiscGroup();
    VellObject* x = objectInFolder("X");
    VellObject* y = objectInFolder("Y");
    objectInFolder("Z");
    HWND frame = open();
    display(frame, misc);
    settle();
    // Created only now, right before the command, to listen to the folder's changes. The fixture's
    // list owns it; the reference holds as long as nothing more is added to that list.
    auto& view = views.emplace_back(std::make_unique<mtest::RecordingView>(folder));
    select(contentsPane(frame), {objectRecord(x), objectRecord(y)});
    chooseIn(groupMenu(frame, recordOf(frame, tools)), EXMENU_SELECTED_CONTENTS, EXCMD_CHANGE_GROUP);
    EXPECT_EQ(members(tools), (Titles{"X", "Y"}));
    EXPECT_EQ(members(misc), Titles{"Z"});
    EXPECT_EQ(texts(contentsPane(frame)), Titles{"Z"});
    // Four changes, one batch: the other view heard them between one begin and one end.
    std::vector<ULONG> heard = view->messages();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ULONG(EXM_BATCH_BEGIN)), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), ULONG(EXM_OBJECT_ADDED)), 2);

    display(frame, tools);
    settle();
    select(contentsPane(frame), {objectRecord(x)});
    chooseIn(groupMenu(frame, recordOf(frame, games)), EXMENU_SELECTED_CONTENTS, EXCMD_COPY_TO);
    Titles copied = members(games);
    // Guards the access to the first element below.
    ASSERT_EQ(copied.size(), 1u);
    // The fixture's own members returns titles and hides the base version, so the base is named
    // here to get handles.
    HOBJECT copy = FolderTest::members(games)[0];
    EXPECT_NE(copy, x->vellQueryHandle());
    EXPECT_EQ(VellQueryObject(copy)->vellQueryFolder(), folder);
    EXPECT_EQ(members(tools), (Titles{"X", "Y"}));
}

TEST_F(CommandsTest, HideOnOpenFollowsTheCheckMarkAndTheMarkFollowsTheFlag) {
    HWND frame = open();
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    // The item sits in the View pull-down but is asked for through the menu bar; the reply is
    // masked down to the check bit.
    auto checked = [&] {
        return (VellSendMsg(bar, VMM_QUERYITEMATTR, VellMpFromShorts(EXID_HIDE_ON_OPEN_ITEM, TRUE), VMIA_CHECKED) &
                VMIA_CHECKED) != 0;
    };
    // Each round sets the flag itself and doesn't rely on the round before. Starting from FALSE
    // the item shows no mark and choosing it gives TRUE; starting from TRUE it is marked and
    // choosing it gives FALSE.
    for (BOOL start : {FALSE, TRUE}) {
        SCOPED_TRACE(start);
        folder->exSetHideOnOpen(start);
        ASSERT_TRUE(VellInputMenuItem(bar, EXMENU_VIEW_PULLDOWN));
        EXPECT_EQ(checked(), bool(start)) << "the mark is read from the flag as the pull-down opens";
        choose(submenuOf(bar, EXMENU_VIEW_PULLDOWN), EXID_HIDE_ON_OPEN_ITEM);
        EXPECT_EQ(folder->exQueryHideOnOpen(), !start);
    }
}

// Opening a member with hide-on-open set gets the view out of the way first, as the folder's
// minimise button does; the View menu's item is named after that button.
TEST_F(CommandsTest, OpeningAMemberWithHideOnOpenSetMinimisesOrHidesTheViewAsItsButtonSays) {
    VellObject* x = objectInFolder("X");
    enum Outcome { Stays, Minimised, Hidden };
    struct Case {
        const char* name;
        BOOL hideOnOpen;
        const char* button;
        const char* itemText;
        Outcome outcome;
    } cases[] = {
        {"flag off", FALSE, "MINWIN=HIDE;", "Hide on ~open", Stays},
        {"minimise button", TRUE, "MINWIN=MINIMIZE;", "Minimize on ~open", Minimised},
        {"hide button", TRUE, "MINWIN=HIDE;", "Hide on ~open", Hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The button style and the flag are set before the view is opened, because the frame's
        // button and the item's text are checked on the new frame.
        ASSERT_TRUE(folder->vellSetup(c.button));
        folder->exSetHideOnOpen(c.hideOnOpen);
        HWND frame = open();
        ASSERT_NE(frame, 0u);
        char text[48] = "";
        VellSendMsg(VellWindowFromId(frame, VFID_MENU), VMM_QUERYITEMTEXT,
                    VellMpFromShorts(EXID_HIDE_ON_OPEN_ITEM, sizeof text), MPARAM(text));
        EXPECT_STREQ(text, c.itemText);
        // Only the minimise case has a minimise button; the flag-off case also uses the hide
        // button, so both other outcomes expect that one.
        EXPECT_NE(VellQueryFrameFlags(frame) & (c.outcome == Minimised ? VFCF_MINBUTTON : VFCF_HIDEBUTTON), 0u);
        display(frame, folder->exQueryMiscGroup());
        settle();
        VellPoint at{};
        VellRect rc{};
        // The double click needs a point on the record, so its rectangle is fetched from the pane
        // and the middle taken.
        ASSERT_TRUE(VellSendMsg(contentsPane(frame), VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(objectRecord(x))));
        at = {(rc.xLeft + rc.xRight) / 2, (rc.yTop + rc.yBottom) / 2};
        VellInputDoubleClick(contentsPane(frame), VINPUT_BUTTON1, at.x, at.y, 0);
        settle();
        EXPECT_NE(x->vellQueryOpenView(VELL_OPEN_SETTINGS), 0u) << "the object opened all the same";
        bool minimised = VellQueryWindowStyle(frame) & VWS_MINIMIZED, visible = VellIsWindowVisible(frame);
        EXPECT_EQ(minimised, c.outcome == Minimised);
        // A minimised frame still counts as visible; only the hidden one doesn't.
        EXPECT_EQ(visible, c.outcome != Hidden);
        VellDestroyWindow(frame);
        // A settings view left open would satisfy the check above in the next case even if the
        // double click opened nothing.
        if (HWND opened = x->vellQueryOpenView(VELL_OPEN_SETTINGS)) VellDestroyWindow(opened);
        settle();
    }
}

TEST_F(CommandsTest, CommandsThatAreNotTheViewsGoToTheHostUnchanged) {
    HWND frame = open();
    // The host's handling of registered views answers its help items itself (its help shows that
    // panel); anything else goes further down, unchanged.
    struct Case {
        USHORT id;
        ULONG hostPanel; // 0: not the host's help
    } cases[] = {{32787, VELL_HELP_INDEX}, {601, VELL_HELP_USING}, {0x7102, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HostMenuStandIn::reset();
        // Sent rather than posted, so the result can be read on the next line without settling.
        VellSendMsg(frame, VM_COMMAND, MPARAM(c.id), VellMpFromShorts(VCMDSRC_MENU, TRUE));
        if (c.hostPanel) {
            EXPECT_EQ(VellQueryHelpPanel(), c.hostPanel);
            EXPECT_TRUE(HostMenuStandIn::commands().empty());
            continue;
        }
        ASSERT_EQ(HostMenuStandIn::commands().size(), 1u);
        EXPECT_EQ(HostMenuStandIn::commands()[0].id, c.id);
        EXPECT_EQ(HostMenuStandIn::commands()[0].mp2, VellMpFromShorts(VCMDSRC_MENU, TRUE));
    }
    // Sorting the contents without a displayed group does nothing (and reaches nobody).
    HostMenuStandIn::reset();
    // Taking the in-use emphasis off the misc group's record leaves the view with no displayed
    // group.
    VellSendMsg(groupPane(frame), VCM_SETRECORDEMPHASIS, MPARAM(recordOf(frame, folder->exQueryMiscGroup())),
                VellMpFromShorts(FALSE, VCRA_INUSE));
    VellSendMsg(frame, VM_COMMAND, MPARAM(EXCMD_SORT_CONTENTS), 0);
    EXPECT_TRUE(HostMenuStandIn::commands().empty());
}

// Good is copied first. Copying Faulty asks its style, which touches the no-access page and ends
// the command halfway, so Tools holds one copy rather than two.
TEST_F(CommandsTest, ACommandEndedByAFaultClosesItsBatchAndRestoresTheArrow) {
    Group* tools = addGroup("Tools");
    Group* misc = folder->exQueryMiscGroup();
    VellObject* good = objectInFolder("Good");
    VellObject* faulty = testProgram("Faulty");
    HWND frame = open();
    display(frame, misc);
    settle();
    select(contentsPane(frame), {objectRecord(good), objectRecord(faulty)});
    HWND menu = groupMenu(frame, recordOf(frame, tools));
    ASSERT_TRUE(VellInputMenuItem(menu, EXMENU_SELECTED_CONTENTS));
    // Raised only once the submenu is up, so that a style query made while the menus open goes
    // through and the fault falls in the command itself.
    TestProgramControls::faultNow = true;
    choose(submenuOf(menu, EXMENU_SELECTED_CONTENTS), EXCMD_COPY_TO);
    // Lowered before the checks and the teardown, which may ask the object's style again.
    TestProgramControls::faultNow = false;
    EXPECT_FALSE(folder->exAreChangesInProgress()) << "the batch the command opened is closed";
    EXPECT_EQ(VellQueryPointer(), VellQuerySysPointer(VSPTR_ARROW));
    EXPECT_EQ(stateOf(frame)->menuRecord, nullptr);
    // What was done before the fault reached the views: the good object's copy is in the group.
    EXPECT_EQ(FolderTest::members(tools).size(), 1u);
    display(frame, tools);
    settle();
    EXPECT_EQ(texts(contentsPane(frame)).size(), 1u);
}

} // namespace
} // namespace vtest
