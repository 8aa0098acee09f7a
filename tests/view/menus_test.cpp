// The Group View's menus: the group record menu's item rules, the "~Selected contents" texts, the
// "~Selected" and "~Folder" pull-downs built from the host's pop-up menu, a menu near the screen's
// right edge.
#include "commands_fixture.h"
#include <algorithm>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/input.h"

namespace vtest {
namespace {

using Ids = std::vector<USHORT>;

// Each group is named by its key in the test's map, not by its title: the misc group is "misc"
// here although its record reads "Other". A mistyped key would not fail to compile; the map's
// operator[] would add it with a null group.
struct RecordMenuCase {
    const char* name;
    std::vector<const char*> selectedGroups; // "misc" names the misc group
    const char* menuOn;
    const char* displayed;
    // Says whether X is selected in the contents pane, which needs X to be a member of the
    // displayed group first.
    bool objectsSelected;
    Ids items; // the menu's items in order
};

// One frame serves all the cases, so each case sets the displayed group and both selections anew
// and undoes its own membership change. The table holds these rules: the displayed group offers no
// View contents; the misc group offers no Delete, alone or among several; a menu on one of several
// selected groups keeps just what suits them all; and a menu on a record outside the selection is
// for that record alone, so misc beside the selected A and B gets the single-group items.
TEST_F(CommandsTest, TheGroupRecordMenuOffersOnlyWhatApplies) {
    Group* a = addGroup("A");
    Group* b = addGroup("B", a);
    std::map<std::string, Group*> g{{"A", a}, {"B", b}, {"misc", folder->exQueryMiscGroup()}};
    VellObject* x = objectInFolder("X");
    const RecordMenuCase cases[] = {
        {"one group, another displayed, objects selected", {}, "A", "misc", true,
         {EXCMD_VIEW_CONTENTS, EXCMD_CREATE_GROUP, EXCMD_RENAME, EXCMD_DELETE, EXCMD_SEPARATOR, EXMENU_SELECTED_CONTENTS}},
        {"the displayed group's record", {}, "misc", "misc", true,
         {EXCMD_CREATE_GROUP, EXCMD_RENAME, EXCMD_SEPARATOR, EXMENU_SELECTED_CONTENTS}},
        {"nothing selected in the contents", {}, "A", "misc", false,
         {EXCMD_VIEW_CONTENTS, EXCMD_CREATE_GROUP, EXCMD_RENAME, EXCMD_DELETE}},
        {"several groups selected", {"A", "B"}, "B", "misc", true, {EXCMD_CREATE_GROUP, EXCMD_DELETE}},
        {"the misc group among the selected", {"A", "misc"}, "A", "B", true, {EXCMD_CREATE_GROUP}},
        {"an unselected record beside a selection", {"A", "B"}, "misc", "B", true,
         {EXCMD_VIEW_CONTENTS, EXCMD_CREATE_GROUP, EXCMD_RENAME, EXCMD_SEPARATOR, EXMENU_SELECTED_CONTENTS}},
    };
    HWND frame = open();
    for (const RecordMenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        display(frame, g[c.displayed]);
        // Displaying another group posts the fill of the contents pane, so it has to run before
        // records in that pane can be selected.
        settle();
        std::vector<VellRecordCore*> chosen;
        for (const char* t : c.selectedGroups) chosen.push_back(recordOf(frame, g[t]));
        // An empty list matters as much as a full one: it clears what the case before left
        // selected.
        select(groupPane(frame), chosen);
        // X starts as a member of the misc group alone, so it has a record to select here just
        // when misc is displayed. In the other cases the selection is cleared first.
        select(contentsPane(frame), c.objectsSelected && c.displayed == std::string("misc")
                                        ? std::vector<VellRecordCore*>{objectRecord(x)}
                                        : std::vector<VellRecordCore*>{});
        // With B displayed, X has to join B to get a record that can be selected. Without this the
        // case "the misc group among the selected" would find nothing selected in the contents,
        // and the absent Selected contents submenu would prove nothing about the groups.
        if (c.objectsSelected && c.displayed != std::string("misc")) {
            folder->exAddObjectToGroup(x, g[c.displayed]);
            settle();
            select(contentsPane(frame), {objectRecord(x)});
        }
        HWND menu = groupMenu(frame, recordOf(frame, g[c.menuOn]));
        EXPECT_EQ(menuIds(menu), c.items);
        VellDismissMenu(menu);
        // Takes back the membership added above, so that the next case starts again with X in misc
        // alone.
        if (c.objectsSelected && c.displayed != std::string("misc")) folder->exRemoveObjectFromGroup(x, g[c.displayed]);
        settle();
    }
}

struct SelectedContentsCase {
    const char* name;
    // True asks for the menu on the misc group, which is the one displayed; false asks for it on
    // the group made for the test.
    bool onDisplayed;
    bool alreadyMember;
    ULONG style; // of the second selected object
    Ids items;
};

// Two objects are selected, and the second carries the restriction, so an item has to suit both
// objects to be offered. One existing member of the target removes Change group and Add to for
// both; one object that forbids copies removes Copy to. On the displayed group, Remove from takes
// the place of Change group and Add to.
TEST_F(CommandsTest, TheSelectedContentsItemsFollowTheObjectsAndNameTheGroup) {
    const SelectedContentsCase cases[] = {
        {"another group", false, false, 0,
         {EXCMD_CHANGE_GROUP, EXCMD_ADD_TO, EXCMD_SHADOW_IN, EXCMD_COPY_TO}},
        {"the displayed group", true, false, 0, {EXCMD_REMOVE_FROM, EXCMD_SHADOW_IN, EXCMD_COPY_TO}},
        {"one object already a member", false, true, 0, {EXCMD_SHADOW_IN, EXCMD_COPY_TO}},
        {"one object forbids copies", false, false, VELL_STYLE_NOCOPY,
         {EXCMD_CHANGE_GROUP, EXCMD_ADD_TO, EXCMD_SHADOW_IN}},
        {"one object forbids shadows", false, false, VELL_STYLE_NOSHADOW,
         {EXCMD_CHANGE_GROUP, EXCMD_ADD_TO, EXCMD_COPY_TO}},
    };
    // The line break checks how a title gets into a menu text: carriage return and line feed
    // together become one space, so the items must contain "Tools and more".
    Group* target = addGroup("Tools\r\nand more");
    Group* misc = folder->exQueryMiscGroup();
    for (const SelectedContentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        VellObject* first = objectInFolder("First");
        VellObject* second = testProgram("Second");
        // The extra style is a static member and outlives the case, so it is written in each one,
        // with 0 where the case has no restriction.
        TestProgramControls::extraStyle = c.style;
        if (c.alreadyMember) folder->exAddObjectToGroup(second, target);
        HWND frame = open();
        display(frame, misc);
        settle();
        select(contentsPane(frame), {objectRecord(first), objectRecord(second)});
        HWND sub = submenuOf(groupMenu(frame, recordOf(frame, c.onDisplayed ? misc : target)), EXMENU_SELECTED_CONTENTS);
        ASSERT_NE(sub, 0u);
        EXPECT_EQ(menuIds(sub), c.items);
        const char* title = c.onDisplayed ? "Other" : "Tools and more";
        for (std::string text : menuTexts(sub)) EXPECT_NE(text.find(title), std::string::npos) << text;
        VellDestroyWindow(frame);
        settle();
        // The target group stays for all the cases, but the objects go, so the next case makes its
        // own First and Second, with no membership in the target left from this one.
        for (VellObject* o : {first, second}) o->vellDelete();
        settle();
    }
}

// Walks one frame through three states in order: nothing selected, groups selected with the group
// pane focused last, then objects with the contents pane focused last. The later steps build on
// the selections made earlier.
TEST_F(CommandsTest, TheSelectedPulldownShowsWhatTheLastFocusedPaneSelected) {
    Group* tools = addGroup("Tools");
    Group* misc = folder->exQueryMiscGroup();
    VellObject* x = objectInFolder("X");
    HWND frame = open();
    display(frame, misc);
    settle();
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    // The submenu is looked up again after each opening because the window under the menu bar item
    // changes with the selection. A handle kept from the opening before may be for a different
    // menu, as the three window ids checked below show.
    auto pulldown = [&] {
        EXPECT_TRUE(VellInputMenuItem(bar, EXMENU_SELECTED_PULLDOWN));
        HWND p = submenuOf(bar, EXMENU_SELECTED_PULLDOWN);
        return p;
    };
    // Nothing selected anywhere.
    select(groupPane(frame), {});
    select(contentsPane(frame), {});
    HWND p = pulldown();
    EXPECT_EQ(VellQueryWindowULong(p, VWW_ID), EXMENU_NOTHING_SELECTED);
    EXPECT_EQ(menuTexts(p), std::vector<std::string>{"<Nothing selected>"});
    EXPECT_TRUE(VellSendMsg(p, VMM_QUERYITEMATTR, VellMpFromShorts(EXCMD_NOTHING_SELECTED, TRUE), VMIA_DISABLED));
    VellDismissMenu(p);
    // Groups selected, the group pane focused last: the group record menu of the first selected.
    select(groupPane(frame), {recordOf(frame, tools)});
    // Now both panes have a selection, so what the pull-down shows is settled by the focus
    // notification that follows and not by one pane being empty.
    select(contentsPane(frame), {objectRecord(x)});
    VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(EXID_GROUP_PANE, VCN_SETFOCUS), 0);
    p = pulldown();
    EXPECT_EQ(VellQueryWindowULong(p, VWW_ID), EXMENU_GROUP_RECORD);
    // The menu was opened from the menu bar and not on a record, so the frame has to note the
    // selected group's record itself for the commands to act on.
    EXPECT_EQ(stateOf(frame)->menuRecord, recordOf(frame, tools));
    EXPECT_EQ(menuTexts(submenuOf(p, EXMENU_SELECTED_CONTENTS)),
              (std::vector<std::string>{"Change ~group to Tools", "~Add to Tools", "Create ~shadow in Tools",
                                        "~Copy to Tools"}));
    // Its commands are the view's.
    chooseIn(p, EXMENU_SELECTED_CONTENTS, EXCMD_ADD_TO);
    // Add to leaves the selection in the contents pane alone, so X is still the selected object
    // for the host's menu below.
    EXPECT_EQ(members(tools), std::vector<std::string>{"X"});
    // Objects selected, the contents pane focused last: the host's menu for them, copied.
    VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(USHORT(VFID_CLIENT), VCN_SETFOCUS), 0);
    p = pulldown();
    EXPECT_EQ(VellQueryWindowULong(p, VWW_ID), EXMENU_SELECTED_COPY);
    std::vector<USHORT> ids = menuIds(p);
    // Checks just that some of the host's items are there; the rest of that menu depends on the
    // host and the object.
    for (USHORT id : {VELL_MI_OPEN, VELL_MI_CREATESHADOW, VELL_MI_DELETE, VELL_MI_HELPINDEX})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(stateOf(frame)->fillSelectedPending, FALSE);
    // Its commands are the host's, for the selected objects: a shadow of X joins the folder.
    size_t before = 0;
    // Counts the folder's objects and not a group's members: passing null starts the enumeration,
    // and each object passed leads to the next until null ends it.
    for (VellObject* o = folder->vellQueryContent(nullptr); o; o = folder->vellQueryContent(o)) ++before;
    choose(p, VELL_MI_CREATESHADOW);
    size_t after = 0;
    for (VellObject* o = folder->vellQueryContent(nullptr); o; o = folder->vellQueryContent(o)) ++after;
    EXPECT_EQ(after, before + 1);
}

// Opens the pull-down twice. Between the openings the test removes an item from the copy, which a
// second fill would bring back.
TEST_F(CommandsTest, TheFolderPulldownLeavesOutTheHostsViewItemsAndIsFilledOnce) {
    HWND frame = open();
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    ASSERT_TRUE(VellInputMenuItem(bar, EXMENU_FOLDER_PULLDOWN));
    HWND p = submenuOf(bar, EXMENU_FOLDER_PULLDOWN);
    EXPECT_EQ(VellQueryWindowULong(p, VWW_ID), EXMENU_FOLDER_COPY);
    std::vector<std::string> texts = menuTexts(p);
    // The range built next takes four entries, so a shorter menu has to stop the test here and not
    // read past the end.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string>{"Create ~group", "Create s~tandard groups", "Create ~new>", "~Open>"}));
    EXPECT_EQ(menuTexts(submenuOf(p, VELL_MI_OPEN)).at(0), "~Group view");
    // TRUE makes the search go into submenus too, so an item moved from the top level into a
    // submenu would also fail.
    for (USHORT id : {VELL_MI_WINDOW, VELL_MI_REFRESH, VELL_MI_SELECT, VELL_MI_SORT, VELL_MI_ARRANGE, VELL_MI_CLOSE,
                      VELL_MI_COPY})
        EXPECT_EQ(VellSendMsg(p, VMM_ITEMPOSITIONFROMID, VellMpFromShorts(id, TRUE), 0), VMIT_ERROR) << id;
    VellDismissMenu(p);
    // Filled once: what the copy holds stays as it is on later openings.
    VellSendMsg(p, VMM_DELETEITEM, VellMpFromShorts(VELL_MI_HELPINDEX, FALSE), 0);
    // The list is taken after the help item was deleted, so equality later means that nothing was
    // added again.
    std::vector<std::string> kept = menuTexts(p);
    ASSERT_TRUE(VellInputMenuItem(bar, EXMENU_FOLDER_PULLDOWN));
    EXPECT_EQ(submenuOf(bar, EXMENU_FOLDER_PULLDOWN), p);
    EXPECT_EQ(menuTexts(p), kept);
    // "Create ~group" there appends a group: no menu record.
    size_t before = groupTitles().size();
    choose(p, EXCMD_CREATE_GROUP);
    EXPECT_EQ(groupTitles().size(), before + 1);
}

// A menu opens with its left edge at the pointer when it fits, otherwise with its right edge
// there. For a menu 150 wide on a screen 1024 wide, 400 from the edge gives x 624, and 3 from the
// edge gives x 871, with the right edge at 1021.
TEST_F(CommandsTest, AGroupMenuNearTheRightEdgeOpensToTheLeftOfThePointer) {
    HWND frame = open();
    HWND pane = groupPane(frame);
    LONG screen = VellQuerySysValue(VSV_CXSCREEN);
    for (LONG fromEdge : {400L, 3L}) {
        SCOPED_TRACE(fromEdge);
        VellPoint at{screen - fromEdge, 50};
        // The distances are measured on the screen, but the mouse move takes a position in the
        // pane.
        VellMapWindowPoints(HWND_DESKTOP, pane, &at, 1);
        VellInputMouseMove(pane, at.x, at.y, 0);
        HWND menu = groupMenu(frame, nullptr);
        VellSwp swp = position(menu);
        // With a width of 0 the 3 pixel case would also count as fitting, and the flip to the left
        // would go untested.
        ASSERT_GT(swp.cx, 0);
        if (fromEdge > swp.cx) EXPECT_EQ(swp.x, screen - fromEdge);
        else EXPECT_EQ(swp.x + swp.cx, screen - fromEdge);
        VellDismissMenu(menu);
    }
}

} // namespace
} // namespace vtest
