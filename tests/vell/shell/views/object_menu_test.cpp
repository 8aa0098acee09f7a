// The object pop-up menu of a folder view: its items on an object and on the background, and what
// the items do.
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "vell/shell/views/views_fixture.h"

namespace {

// menuAt brings the menu up and gives its handle, has looks into it, and choose works it as a user
// would. A menu that is only looked at must be dismissed by the test.
class ObjectMenu : public vtest::ViewsTest {
protected:
    // Asks for the menu as the container does (on a record, or on the background) and returns it.
    HWND menuAt(HWND cnr, const std::string& title) {
        LONG x = 5, y = 5;
        // A freshly opened view may not have laid out its records yet, so the record's centre is
        // waited for. If it never appears the result is 0, rather than a menu asked for at the
        // default point 5,5.
        if (!title.empty() && !vtest::runQtUntil([&] { return centreOf(cnr, title, &x, &y); })) return 0;
        if (title.empty()) {
            VellRect rc{};
            VellQueryWindowRect(cnr, &rc);
            // The background is hit 4 units inside the right and bottom edges: a 400 by 300
            // container gives 396,296. This works as long as the view has too few records to reach
            // that corner.
            x = rc.xRight - 4;
            y = rc.yBottom - 4;
        }
        VellSendMsg(cnr, VM_CONTEXTMENU, VellMpFromPoint(x, y), FALSE);
        // The menu is looked up by its id, not taken from the message's result. Finding a window
        // is not enough, it must also be up.
        HWND menu = VellWindowFromId(HWND_OBJECT, VELL_MENU_OBJECTPOPUP);
        return menu && VellIsMenuUp(menu) ? menu : 0;
    }
    // The search includes submenus, so a false result means that the id is nowhere in the menu,
    // not just missing from its top level.
    static bool has(HWND menu, USHORT id) {
        VellMenuItem it{};
        return VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, TRUE), MPARAM(&it)) != 0;
    }
    // Chooses an item, opening the submenu that holds it first.
    static bool choose(HWND menu, USHORT submenu, USHORT id) {
        // A submenu of 0 means that the item is on the top level. Otherwise the submenu's item is
        // chosen first, and if that fails nothing further is tried.
        if (submenu && !VellInputMenuItem(menu, submenu)) return false;
        VellMenuItem it{};
        HWND in = menu;
        // FALSE keeps this query to the menu's own items. The id is then chosen in the submenu's
        // window, not in the menu that holds it.
        if (submenu && VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(submenu, FALSE), MPARAM(&it))) in = it.submenu;
        return VellInputMenuItem(in, id);
    }
};

TEST_F(ObjectMenu, ItemsOnAnObjectAndOnTheBackground) {
    VellFolder* f = makeFolder("Box");
    makeFile(f, "plain.txt");
    VellObject* pad = makeFile(f, "pad.txt");
    ASSERT_TRUE(pad->vellSetup("TEMPLATE=YES;"));
    HWND cnr = clientOf(openView(f));

    const USHORT objectItems[] = {VELL_MI_OPEN, VELL_MI_COPY, VELL_MI_MOVE, VELL_MI_CREATESHADOW, VELL_MI_DELETE, VELL_MI_HELPINDEX};
    const USHORT backgroundItems[] = {VELL_MI_OPEN, VELL_MI_WINDOW, VELL_MI_REFRESH, VELL_MI_SELECT, VELL_MI_SORT,
                                      VELL_MI_ARRANGE, VELL_MI_CLOSE, VELL_MI_HELPINDEX};
    HWND menu = menuAt(cnr, "plain.txt");
    ASSERT_NE(menu, 0u);
    for (USHORT id : objectItems) EXPECT_TRUE(has(menu, id)) << "object menu item " << id;
    for (USHORT id : {VELL_MI_REFRESH, VELL_MI_SORT, VELL_MI_ARRANGE, VELL_MI_CLOSE, VELL_MI_CREATEANOTHER})
        EXPECT_FALSE(has(menu, id)) << "not on a plain object: " << id;
    EXPECT_TRUE(has(menu, VellOpenItemId(VELL_OPEN_RUNNING)));
    // The next menuAt looks for the same id, so a menu left up here could be mistaken for the new
    // one.
    VellDismissMenu(menu);

    menu = menuAt(cnr, "pad.txt");
    ASSERT_NE(menu, 0u);
    EXPECT_TRUE(has(menu, VELL_MI_CREATEANOTHER)) << "a template offers a new object";
    VellDismissMenu(menu);

    menu = menuAt(cnr, "");
    ASSERT_NE(menu, 0u);
    for (USHORT id : backgroundItems) EXPECT_TRUE(has(menu, id)) << "background item " << id;
    for (USHORT id : {VELL_MI_COPY, VELL_MI_MOVE, VELL_MI_DELETE}) EXPECT_FALSE(has(menu, id)) << id;
    EXPECT_TRUE(has(menu, VellOpenItemId(VELL_OPEN_CONTENTS)));
    VellDismissMenu(menu);

}

TEST_F(ObjectMenu, TheItemsDoWhatTheySay) {
    VellFolder* f = makeFolder("Box");
    VellObject* a = makeFile(f, "a.txt");
    makeFile(f, "b.txt");
    HWND frame = openView(f);
    HWND cnr = clientOf(frame);
    std::string dir = f->vellQueryPath();
    // The condition is never true, so this runs the event loop for the full time given. It serves
    // the steps that have no single condition to wait for.
    auto pump = [] { vtest::runQtUntil([] { return false; }, 100); };

    ASSERT_TRUE(choose(menuAt(cnr, "a.txt"), 0, VELL_MI_CREATESHADOW));
    pump();
    size_t shadows = 0;
    // Passing the previous object continues the walk through the folder's content. The count shows
    // that one shadow was made, not merely that one exists.
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) shadows += dynamic_cast<VellShadow*>(o) != nullptr;
    EXPECT_EQ(shadows, 1u);

    // Copy to: the first target is the desktop.
    ASSERT_TRUE(choose(menuAt(cnr, "a.txt"), VELL_MI_COPY, 0x7300));
    pump();
    EXPECT_TRUE(std::filesystem::exists(desktop_->vellQueryPath() + "/a.txt"));
    // The source must still be there, which tells a copy from a move.
    EXPECT_TRUE(std::filesystem::exists(dir + "/a.txt"));

    ASSERT_TRUE(choose(menuAt(cnr, ""), VELL_MI_SELECT, VELL_MI_SELECTALL));
    pump();
    // The search starts at the first record: anything but 0 means that some record is selected,
    // and 0 after deselecting means that none is.
    EXPECT_NE(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED), 0u);
    ASSERT_TRUE(choose(menuAt(cnr, ""), VELL_MI_SELECT, VELL_MI_DESELECTALL));
    pump();
    EXPECT_EQ(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_SELECTED), 0u);

    ASSERT_TRUE(choose(menuAt(cnr, "b.txt"), 0, VELL_MI_DELETE));
    // The record's disappearance is waited for before the disk is looked at, since the deletion
    // may not be finished when the choice returns.
    EXPECT_TRUE(vtest::runQtUntil([&] { return !shows(cnr, "b.txt"); }));
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.txt"));
    EXPECT_TRUE(std::filesystem::exists(xdg_ + "/Trash/files/b.txt")) << "deleted to the trash";

    ASSERT_TRUE(choose(menuAt(cnr, ""), 0x7500, 0x7502)); // View > Names
    // This reads the view setting kept by the folder for its contents view, not the state of the
    // container window.
    EXPECT_TRUE(vtest::runQtUntil([&] { return (f->vellQueryFldrAttr(VELL_OPEN_CONTENTS) & VCV_NAME) != 0; }));

    // Closing comes last because it takes away the frame and container that the earlier steps use.
    ASSERT_TRUE(choose(menuAt(cnr, ""), 0, VELL_MI_CLOSE));
    EXPECT_TRUE(vtest::runQtUntil([&] { return !VellIsWindow(frame); }));
    (void)a;
}

TEST_F(ObjectMenu, SortOrdersTheRecordsByNameOrByType) {
    VellFolder* f = makeFolder("Box");
    // By type the folder goes after the files (class first), and among the files the extension
    // decides before the name.
    for (const char* name : {"c.txt", "a.txt", "b.csv"}) makeFile(f, name);
    makeFolder("d", f);
    HWND cnr = clientOf(openView(f));
    // All four records must be in before sorting, or the order compared would be that of a partly
    // filled view.
    ASSERT_TRUE(vtest::runQtUntil([&] { return recordCount(cnr) == 4; }));
    struct Case {
        USHORT item;
        std::vector<std::string> order;
    } cases[] = {
        {VELL_MI_SORTTYPE, {"b.csv", "a.txt", "c.txt", "d"}},
        {VELL_MI_SORTNAME, {"a.txt", "b.csv", "c.txt", "d"}},
    };
    // The two orders differ: by type b.csv leads because csv sorts before txt, by name a.txt does.
    // The second row therefore cannot pass on what the first one left behind.
    for (const Case& c : cases) {
        ASSERT_TRUE(choose(menuAt(cnr, ""), VELL_MI_SORT, c.item));
        EXPECT_TRUE(vtest::runQtUntil([&] { return titles(cnr) == c.order; })) << "item " << c.item;
    }
}

TEST_F(ObjectMenu, TheWindowSubmenuListsTheViewsAndRestoresTheOneChosen) {
    VellFolder* f = makeFolder("Box");
    HWND frame = openView(f);
    HWND cnr = clientOf(frame);
    HWND menu = menuAt(cnr, "");
    ASSERT_NE(menu, 0u);
    VellMenuItem it{};
    ASSERT_TRUE(VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(VELL_MI_WINDOW, FALSE), MPARAM(&it)));
    // The one open view, a separator, the window list.
    ASSERT_EQ(VellSendMsg(it.submenu, VMM_QUERYITEMCOUNT, 0, 0), 3u);
    EXPECT_EQ(VellSendMsg(it.submenu, VMM_ITEMIDFROMPOSITION, 2, 0), MRESULT(VELL_MI_WINDOWLIST));
    // The id is read from the menu instead of being assumed. It is used again after this menu is
    // gone, which relies on the single open view getting the same id in later menus.
    USHORT first = USHORT(VellSendMsg(it.submenu, VMM_ITEMIDFROMPOSITION, 0, 0));
    char text[64] = "";
    VellSendMsg(it.submenu, VMM_QUERYITEMTEXT, VellMpFromShorts(first, sizeof text), MPARAM(text));
    EXPECT_STREQ(text, "Box") << "the view's title";
    VellDismissMenu(menu);

    // Minimised, then hidden: the item brings it back either way.
    for (ULONG away : {ULONG(VSWP_MINIMIZE), ULONG(VSWP_HIDE)}) {
        VellSetWindowPos(frame, 0, 0, 0, 0, 0, away);
        // The frame must really be away before the item is chosen. Otherwise the check for a
        // visible, unminimised frame could pass without anything having been restored.
        ASSERT_TRUE(vtest::runQtUntil([&] {
            return away == VSWP_HIDE ? !VellIsWindowVisible(frame) : (VellQueryWindowStyle(frame) & VWS_MINIMIZED) != 0;
        }));
        // The menu request is sent straight to the container, so it can be made while the frame is
        // minimised or hidden.
        ASSERT_TRUE(choose(menuAt(cnr, ""), VELL_MI_WINDOW, first));
        EXPECT_TRUE(vtest::runQtUntil([&] {
            return VellIsWindowVisible(frame) && !(VellQueryWindowStyle(frame) & VWS_MINIMIZED);
        })) << "after " << away;
    }
}

TEST_F(ObjectMenu, HelpIndexShowsTheShellsIndexPanel) {
    VellFolder* f = makeFolder("Box");
    makeFile(f, "a.txt");
    HWND cnr = clientOf(openView(f));
    // On the background and on an object alike.
    for (const char* on : {"", "a.txt"}) {
        // A help window left from the previous round would already show panel 1 and satisfy the
        // wait below, so it is destroyed first.
        if (HWND help = VellQueryHelpWindow()) VellDestroyWindow(help);
        ASSERT_TRUE(choose(menuAt(cnr, on), 0, VELL_MI_HELPINDEX));
        EXPECT_TRUE(vtest::runQtUntil([] { return VellQueryHelpPanel() == 1; })) << "on '" << on << "'";
        EXPECT_NE(VellQueryHelpWindow(), 0u);
    }
}

} // namespace
