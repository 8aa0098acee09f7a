// Menus: loaded from a module's resources, queried and changed by message, copied item by item,
// popped up (and kept hidden by a subclass of the position adjustment), menu bars with pull-downs,
// and the notices their owners hear, in order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/ws/menu.h"
#include "host/ws/resource.h"
#include "host/ws/ws.h"
#include "support/gui_app.h"
#include "vell/ws/peer.h"

namespace {

// What an owner (or a menu) heard: message, first parameter's low short, second parameter.
struct Heard {
    HWND who;
    ULONG msg;
    // Holds the id of the menu or command, except for VM_PULLDOWNOPENING, where ownerProc stores
    // the whole first parameter.
    ULONG lo;
    MPARAM mp2;
    // Compares all four members, so that two vectors of Heard match when the same notices came in
    // the same order with the same handles.
    bool operator==(const Heard&) const = default;
};
// A global because the window procedures are plain functions and cannot reach the fixture. Entries
// stand in the order in which the procedures ran; SetUp empties it, and a test empties it again
// when an earlier step would clutter its expected list.
std::vector<Heard> g_heard;

// Records a notice and then lets the default procedure handle it, so logging does not change how a
// window behaves. clientProc ends in this procedure too, which puts the client of a menu bar in
// the same log.
MRESULT ownerProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Other messages are left out, so an expected list need not allow for them. With
    // VM_PULLDOWNOPENING the first parameter is the bar's window handle; cut to its low short it
    // might no longer equal the handle the test compares it with.
    if (msg == VM_INITMENU || msg == VM_MENUEND || msg == VM_COMMAND || msg == VM_PULLDOWNOPENING)
        g_heard.push_back({h, msg, msg == VM_PULLDOWNOPENING ? ULONG(mp1) : VellMpLoShort(mp1), mp2});
    return VellDefWindowProc(h, msg, mp1, mp2);
}

// A subclass of a menu: records the end notice the menu itself gets.
VellWndProc g_menuProc = nullptr;
// Needs g_menuProc to hold the procedure that VellSubclassWindow returned, as each message is
// passed on to it. The entry is written before that call, so it stands ahead of whatever the call
// causes the owner to record.
MRESULT endLoggingMenuProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VM_MENUEND) g_heard.push_back({h, msg, VellMpLoShort(mp1), mp2});
    return VellCallProc(g_menuProc, h, msg, mp1, mp2);
}

// A subclass that keeps a pop-up off the screen, as a program does with a menu it only copies.
MRESULT hidingMenuProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The first parameter points to the proposed position, which is changed in place. The message
    // is answered here and does not reach the menu's former procedure.
    if (msg == VMM_ADJUSTPOS) {
        reinterpret_cast<VellSwp*>(mp1)->fl |= VSWP_HIDE;
        return TRUE;
    }
    return VellCallProc(g_menuProc, h, msg, mp1, mp2);
}

// The buffer size travels in the high short, where byId has its search flag, so this query has no
// way to turn the search off. The tests read item 121, two levels down, through the top menu with
// it.
std::string itemText(HWND menu, USHORT id) {
    char buffer[96];
    VellSendMsg(menu, VMM_QUERYITEMTEXT, VellMpFromShorts(id, sizeof buffer), MPARAM(buffer));
    return buffer;
}

// The id goes in the low short and the search flag in the high one. With the flag set an item is
// also found inside submenus; with false only the items of the addressed menu itself count.
MPARAM byId(USHORT id, bool search = true) {
    return VellMpFromShorts(id, search);
}

// Gives each test the loaded resource module, an owner window that logs its notices, and an empty
// log. The owner is created under HWND_OBJECT, and menus name it as the window to notify when they
// pop up.
class MenuTest : public vtest::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(VellLoadModule(nullptr, 0, "WSTESTRES", &module), VELL_OK);
        VellRegisterClass("Test.MenuOwner", ownerProc, 0, 0);
        owner = VellCreateWindow(HWND_OBJECT, "Test.MenuOwner", "", 0, 0, 0, 10, 10, 0, 1, nullptr);
        // The log outlives a test, so without this the entries of the previous one would still be
        // in it.
        g_heard.clear();
    }
    void TearDown() override {
        GuiTest::TearDown();
        // Released after the base class has finished, so the module is still loaded while that
        // teardown runs.
        VellFreeModule(module);
    }
    // Runs the queue until the owner has heard a command (they are posted).
    void awaitCommand() {
        // Looks through the whole log and not just its last entry, so the wait also ends when the
        // command had come in before it began or when other notices follow it.
        vtest::runQtUntil([] {
            for (const Heard& h : g_heard)
                if (h.msg == VM_COMMAND) return true;
            return false;
        });
    }
    HMODULE module = nullptr;
    HWND owner = 0;
};

// Resource 100 has six items at the top, a submenu at 110 and a further one inside it at 120. The
// test reads it from both sides, position to id and id to position.
TEST_F(MenuTest, ALoadedMenuAnswersByPositionAndByIdSearchingSubmenus) {
    HWND menu = VellLoadMenu(HWND_OBJECT, module, 100);
    ASSERT_NE(menu, 0u);
    EXPECT_EQ(VellQueryWindowULong(menu, VWW_ID), 100u);
    ASSERT_EQ(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0), 6u);
    std::vector<ULONG> ids;
    for (ULONG pos = 0; pos < 6; ++pos)
        ids.push_back(ULONG(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, pos, 0)));
    EXPECT_EQ(ids, (std::vector<ULONG>{101, 102, 103, 104, 110, 105}));
    // Positions count from zero, so with six items 5 is the last one and 6 is the first to be
    // refused.
    EXPECT_EQ(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, 6, 0), VMIT_ERROR);

    // One lookup and what it should yield. Where found is false the remaining members are fillers
    // that the loop does not look at.
    struct Case {
        USHORT id;
        bool search;
        bool found;
        USHORT style;
        USHORT attribute;
        int16_t position; // within the menu that holds it
        const char* text;
    } cases[] = {
        {101, false, true, VMIS_TEXT, 0, 0, "~Open"},
        {102, false, true, VMIS_TEXT, VMIA_CHECKED, 1, "~Checked item"},
        {103, false, true, VMIS_TEXT, VMIA_DISABLED, 2, "~Disabled item"},
        {104, false, true, VMIS_SEPARATOR, 0, 3, ""},
        {110, false, true, VMIS_TEXT | VMIS_SUBMENU, 0, 4, "~More"},
        {121, false, false, 0, 0, 0, ""}, // two levels down: not without searching
        {121, true, true, VMIS_TEXT, 0, 0, "~Bottom"},
        {112, true, true, VMIS_TEXT, 0, 2, "~Last"},
        {999, true, false, 0, 0, 0, ""},
    };
    // Item 112 shows what position means: it is found from the top menu, yet reports 2, its place
    // in submenu 110 after 111 and 120.
    for (const Case& c : cases) {
        VellMenuItem item{};
        bool found = VellSendMsg(menu, VMM_QUERYITEM, byId(c.id, c.search), MPARAM(&item));
        EXPECT_EQ(found, c.found) << c.id;
        // A failed lookup leaves nothing to compare, so the fillers of that row are skipped.
        if (!found) continue;
        EXPECT_EQ(item.style, c.style) << c.id;
        EXPECT_EQ(item.attribute, c.attribute) << c.id;
        EXPECT_EQ(item.position, c.position) << c.id;
        EXPECT_EQ(itemText(menu, c.id), c.text) << c.id;
    }
    // A submenu is a menu window of its own. It carries the id of the item that opens it, and its
    // owner is the menu that holds this item.
    VellMenuItem more{};
    VellSendMsg(menu, VMM_QUERYITEM, byId(110), MPARAM(&more));
    EXPECT_EQ(VellQueryWindowULong(more.submenu, VWW_ID), 110u);
    EXPECT_EQ(VellQueryWindow(more.submenu, VQW_OWNER), menu);
    // Item 120 follows 111 in submenu 110, so its position is 1 there. Without searching, the top
    // menu does not know the id and answers with the error value.
    EXPECT_EQ(VellSendMsg(menu, VMM_ITEMPOSITIONFROMID, byId(120), 0), 1u);
    EXPECT_EQ(VellSendMsg(menu, VMM_ITEMPOSITIONFROMID, byId(120, false), 0), VMIT_ERROR);
    EXPECT_EQ(VellLoadMenu(HWND_OBJECT, module, 4711), 0u);
}

// Runs one menu through a series of changes, so the later counts and positions build on the
// earlier steps; moving a step changes the expected numbers.
TEST_F(MenuTest, TextsCheckMarksEnablingInsertsAndRemovalsChangeTheItems) {
    HWND menu = VellLoadMenu(HWND_OBJECT, module, 100);
    EXPECT_TRUE(VellSendMsg(menu, VMM_SETITEMTEXT, byId(121), MPARAM("Change ~group to Work")));
    EXPECT_EQ(itemText(menu, 121), "Change ~group to Work");
    // The tilde counts and the terminating zero does not: "Change " is 7, "~group " is 7, "to " is
    // 3 and "Work" is 4, together 21.
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMTEXTLENGTH, byId(121), 0), 21u);
    // The low short selects the attribute bits to change and the high short gives their new
    // values. A mask of VMIA_CHECKED with 0 therefore clears the check mark that item 102 was
    // loaded with, and equal shorts, as for 111 below, set the bits.
    EXPECT_TRUE(VellSendMsg(menu, VMM_SETITEMATTR, byId(102), VellMpFromShorts(VMIA_CHECKED, 0)));
    EXPECT_TRUE(VellSendMsg(menu, VMM_SETITEMATTR, byId(103), VellMpFromShorts(VMIA_DISABLED, 0)));
    EXPECT_TRUE(VellSendMsg(menu, VMM_SETITEMATTR, byId(111), VellMpFromShorts(VMIA_CHECKED | VMIA_DISABLED,
                                                                                  VMIA_CHECKED | VMIA_DISABLED)));
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMATTR, byId(102), VMIA_CHECKED), 0u);
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMATTR, byId(103), VMIA_DISABLED), 0u);
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMATTR, byId(111), VMIA_CHECKED | VMIA_DISABLED),
              MRESULT(VMIA_CHECKED | VMIA_DISABLED));
    // An id that is nowhere in the tree is reported as a failure.
    EXPECT_FALSE(VellSendMsg(menu, VMM_SETITEMTEXT, byId(999), MPARAM("x")));

    // Insert at a position, and at the end.
    VellMenuItem first{0, VMIS_TEXT, 0, 150, 0, 0};
    // The answer to an insertion is the position the item received, here the 0 that was asked for.
    EXPECT_EQ(VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&first), MPARAM("~Group view")), 0u);
    VellMenuItem last{VMIT_END, VMIS_TEXT, 0, 151, 0, 0};
    // The six loaded items and the one just inserted fill positions 0 to 6, so the item added at
    // the end lands at 7.
    EXPECT_EQ(VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&last), MPARAM("Last")), 7u);
    EXPECT_EQ(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, 0, 0), 150u);

    // Removing an item with a submenu keeps the submenu; deleting destroys it.
    VellMenuItem deeper{};
    // The handle has to be read while the item still exists, because afterwards there is no item
    // left to ask for it.
    VellSendMsg(menu, VMM_QUERYITEM, byId(120), MPARAM(&deeper));
    EXPECT_EQ(VellSendMsg(menu, VMM_REMOVEITEM, byId(120), 0), 2u); // left in submenu 110
    EXPECT_TRUE(VellIsWindow(deeper.submenu));
    // The submenu window lives on, but it no longer hangs in this tree, so a search from the top
    // cannot reach its items.
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMTEXTLENGTH, byId(121), 0), VMIT_ERROR);
    VellMenuItem more{};
    VellSendMsg(menu, VMM_QUERYITEM, byId(110), MPARAM(&more));
    // Removing and deleting both answer with the number of items left in the menu that held the
    // item: the top menu had grown to 8, so 7 remain.
    EXPECT_EQ(VellSendMsg(menu, VMM_DELETEITEM, byId(110), 0), 7u);
    EXPECT_FALSE(VellIsWindow(more.submenu));
    EXPECT_EQ(VellSendMsg(menu, VMM_DELETEITEM, byId(110), 0), VMIT_ERROR);
}

// A copy made the way a program copies another's menu: only through the menu messages.
HWND copyMenu(HWND source, USHORT id) {
    // The copy starts empty and without an owner. The recursion below passes the item's id, so a
    // copied submenu has the same window id as its source.
    HWND copy = VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, 0, id, nullptr);
    ULONG count = ULONG(VellSendMsg(source, VMM_QUERYITEMCOUNT, 0, 0));
    for (ULONG pos = 0; pos < count; ++pos) {
        USHORT itemId = USHORT(VellSendMsg(source, VMM_ITEMIDFROMPOSITION, pos, 0));
        VellMenuItem item{};
        // The search stays off because the id was just read from this very level.
        VellSendMsg(source, VMM_QUERYITEM, VellMpFromShorts(itemId, FALSE), MPARAM(&item));
        char text[96];
        VellSendMsg(source, VMM_QUERYITEMTEXT, VellMpFromShorts(itemId, sizeof text), MPARAM(text));
        // The submenu is copied before the item goes in, and its handle replaces the queried one.
        // Otherwise the new item would point at the source's window and both trees would share it.
        if (item.submenu) item.submenu = copyMenu(item.submenu, itemId);
        // The queried position belongs to the source. Adding at the end while walking the source
        // from position 0 upwards gives the same order.
        item.position = VMIT_END;
        VellSendMsg(copy, VMM_INSERTITEM, MPARAM(&item), MPARAM(text));
    }
    return copy;
}

// The whole tree as text: "id:style:attribute:text[...]".
std::string shape(HWND menu) {
    // Descends into submenus by calling itself and puts their items in brackets. A space follows
    // each item, including the last of a level, so item 120 reads
    // "120:17:0:~Deeper[121:1:0:~Bottom ] ".
    std::string out;
    ULONG count = ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0));
    for (ULONG pos = 0; pos < count; ++pos) {
        USHORT id = USHORT(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, pos, 0));
        VellMenuItem item{};
        VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, FALSE), MPARAM(&item));
        out += std::to_string(id) + ':' + std::to_string(item.style) + ':' + std::to_string(item.attribute) + ':' +
               itemText(menu, id);
        if (item.submenu) out += '[' + shape(item.submenu) + ']';
        out += ' ';
    }
    return out;
}

TEST_F(MenuTest, AMenuCopiedItemByItemHasTheSameTreeInWindowsOfItsOwn) {
    HWND source = VellLoadMenu(HWND_OBJECT, module, 100);
    HWND copy = copyMenu(source, 16903);
    EXPECT_EQ(shape(copy), shape(source));
    // The literal pins down the source as well, since two empty trees would also be equal. Style
    // 17 is VMIS_TEXT (1) together with VMIS_SUBMENU (16); 8192 is VMIA_CHECKED and 16384
    // VMIA_DISABLED.
    EXPECT_EQ(shape(source), "101:1:0:~Open 102:1:8192:~Checked item 103:1:16384:~Disabled item 104:4:0: "
                             "110:17:0:~More[111:1:0:~First 120:17:0:~Deeper[121:1:0:~Bottom ] 112:1:0:~Last ] "
                             "105:1:0:E~xit ");
    // Equal shapes do not show that the windows differ, so the submenu handles behind item 120 are
    // compared directly.
    VellMenuItem a{}, b{};
    VellSendMsg(source, VMM_QUERYITEM, byId(120), MPARAM(&a));
    VellSendMsg(copy, VMM_QUERYITEM, byId(120), MPARAM(&b));
    EXPECT_NE(a.submenu, b.submenu);
    VellDestroyWindow(source); // the copy does not share anything with it
    EXPECT_TRUE(VellIsWindow(b.submenu));
    EXPECT_EQ(itemText(copy, 121), "~Bottom");
}

// Follows a pop-up from opening to command, using the input helpers in place of a real mouse. The
// menu is subclassed so that its own end notice appears in the same log as the owner's.
TEST_F(MenuTest, APopUpTellsItsOwnerBeforeItShowsWhenSubmenusOpenAndWhenItEnds) {
    HWND menu = VellLoadMenu(HWND_OBJECT, module, 100);
    g_menuProc = VellSubclassWindow(menu, endLoggingMenuProc);
    VellMenuItem more{};
    VellSendMsg(menu, VMM_QUERYITEM, byId(110), MPARAM(&more));
    ASSERT_TRUE(VellPopupMenu(HWND_DESKTOP, owner, menu, 100, 100, 101,
                              VPU_HCONSTRAIN | VPU_VCONSTRAIN | VPU_KEYBOARD | VPU_MOUSEBUTTON1));
    EXPECT_TRUE(VellIsMenuUp(menu));
    // The menu was loaded without this owner; popping it up assigns it.
    EXPECT_EQ(VellQueryWindow(menu, VQW_OWNER), owner);
    // The refused choice leaves the menu up, which the next steps depend on.
    EXPECT_FALSE(VellInputMenuItem(menu, 103)); // disabled
    EXPECT_TRUE(VellInputMenuItem(menu, 110));  // opens the submenu
    EXPECT_TRUE(VellIsMenuUp(more.submenu));
    EXPECT_TRUE(VellInputMenuItem(more.submenu, 111));
    // Choosing an item in the submenu takes the whole chain down by the time the call returns. The
    // command is posted and arrives later, hence the wait.
    EXPECT_FALSE(VellIsMenuUp(menu));
    awaitCommand();
    std::vector<Heard> expected = {
        {owner, VM_INITMENU, 100, MPARAM(menu)},
        {owner, VM_INITMENU, 110, MPARAM(more.submenu)},
        {owner, VM_MENUEND, 110, MPARAM(more.submenu)}, // innermost first
        {menu, VM_MENUEND, 100, MPARAM(menu)},          // the menu itself, then its owner
        {owner, VM_MENUEND, 100, MPARAM(menu)},
        {owner, VM_COMMAND, 111, VellMpFromShorts(VCMDSRC_MENU, TRUE)},
    };
    EXPECT_EQ(g_heard, expected);
    EXPECT_FALSE(VellInputMenuItem(menu, 101)); // not up any more
}

TEST_F(MenuTest, DismissingAPopUpEndsItWithoutACommand) {
    HWND menu = VellLoadMenu(HWND_OBJECT, module, 100);
    VellPopupMenu(HWND_DESKTOP, owner, menu, 10, 10, 0, VPU_KEYBOARD);
    // The first call ends the menu and reports success; the second finds it no longer up and
    // returns false.
    EXPECT_TRUE(VellDismissMenu(menu));
    EXPECT_FALSE(VellDismissMenu(menu));
    // The condition is never met, so the queue runs until the limit of 50 is used up. A posted
    // command would arrive in that time and spoil the comparison below.
    vtest::runQtUntil([] { return false; }, 50);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{owner, VM_INITMENU, 100, MPARAM(menu)},
                                           {owner, VM_MENUEND, 100, MPARAM(menu)}}));
}

TEST_F(MenuTest, APopUpShowsAsAQMenuUnlessItsPositionAdjustmentHidesIt) {
    HWND shown = VellLoadMenu(HWND_OBJECT, module, 100);
    ASSERT_TRUE(VellPopupMenu(HWND_DESKTOP, owner, shown, 50, 60, 0, VPU_KEYBOARD));
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QStringList texts;
    // Writes the state of an action into its text: "-" for a separator, "*" after a checked item
    // and "!" after a disabled one. Qt marks mnemonics with an ampersand where the resource has a
    // tilde.
    for (QAction* a : popup->actions())
        texts << (a->isSeparator() ? "-" : a->text() + (a->isChecked() ? "*" : "") + (a->isEnabled() ? "" : "!"));
    EXPECT_EQ(texts, QStringList({"&Open", "&Checked item*", "&Disabled item!", "-", "&More", "E&xit"}));
    // The user closes it (as by clicking elsewhere): the menu ends.
    popup->hide();
    // Here Qt closed the widget and no menu call was made, so this checks that the menu's own
    // state follows the widget.
    EXPECT_FALSE(VellIsMenuUp(shown));
    g_heard.clear();

    HWND hidden = VellLoadMenu(HWND_OBJECT, module, 100);
    g_menuProc = VellSubclassWindow(hidden, hidingMenuProc);
    // Hiding is not a failure: the call still returns true, although no widget appears and the
    // menu is down again when it returns.
    ASSERT_TRUE(VellPopupMenu(HWND_DESKTOP, owner, hidden, 50, 60, 0, VPU_KEYBOARD));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(VellIsMenuUp(hidden));
    // It was initialised (a program copies it then) and ended at once.
    EXPECT_EQ(g_heard, (std::vector<Heard>{{owner, VM_INITMENU, 100, MPARAM(hidden)},
                                           {owner, VM_MENUEND, 100, MPARAM(hidden)}}));
}

// Answers the size request without passing it on: the size stays unknown.
MRESULT silentMenuProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == VMM_ADJUSTPOS) return TRUE;
    return VellCallProc(g_menuProc, h, msg, mp1, mp2);
}

TEST_F(MenuTest, TheNaturalSizeComesThroughTheMenusChain) {
    HWND menu = VellLoadMenu(HWND_OBJECT, module, 100);
    LONG cx = 0, cy = 0;
    ASSERT_TRUE(VellQueryMenuSize(menu, &cx, &cy));
    // Qt measures a plain menu with the same five texts, so the bounds follow the font and style
    // in use. The separator is missing here, which is why the real menu must be strictly higher.
    QMenu reference;
    for (const char* t : {"&Open", "&Checked item", "&Disabled item", "&More", "E&xit"})
        reference.addAction(t);
    EXPECT_GE(cx, reference.sizeHint().width());
    EXPECT_GT(cy, reference.sizeHint().height()); // plus a separator
    g_menuProc = VellSubclassWindow(menu, silentMenuProc);
    // With the request answered but no size filled in, the query has to report failure.
    EXPECT_FALSE(VellQueryMenuSize(menu, &cx, &cy));
}

// The client of a frame with a menu bar: fills the Selected pull-down when it is about to open,
// replacing the pull-down's window as a program does.
HWND g_replacement = 0;
MRESULT clientProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The second parameter is the title's position in the bar counted from zero, so 2 is Selected,
    // the third one. Other pull-downs go straight to the log.
    if (msg == VM_PULLDOWNOPENING && mp2 == 2) {
        HWND bar = HWND(mp1);
        // Takes the same id, 230, as the window it replaces, so the VM_INITMENU that follows still
        // reports 230.
        g_replacement = VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, h, 230, nullptr);
        VellMenuItem item{VMIT_END, VMIS_TEXT, VMIA_DISABLED, 232, 0, 0};
        VellSendMsg(g_replacement, VMM_INSERTITEM, MPARAM(&item), MPARAM("<Nothing selected>"));
        VellMenuItem old{};
        VellSendMsg(bar, VMM_QUERYITEM, VellMpFromShorts(230, FALSE), MPARAM(&old));
        // Starts from the queried item so that its style, attribute, position and id survive; only
        // the submenu handle changes.
        VellMenuItem replaced = old;
        replaced.submenu = g_replacement;
        VellSendMsg(bar, VMM_SETITEM, VellMpFromShorts(230, FALSE), MPARAM(&replaced));
        // Comes after VMM_SETITEM, when the bar's item no longer refers to this window.
        VellDestroyWindow(old.submenu);
    }
    return ownerProc(h, msg, mp1, mp2);
}

// The bar comes from resource 200 by way of the frame's creation flags. The client is the window
// that hears the notices, so it can fill a pull-down before it appears.
TEST_F(MenuTest, AFramesMenuBarOpensPullDownsTheOwnerPreparesAndSendsCommands) {
    VellRegisterClass("Test.BarClient", clientProc, 0, 0);
    ULONG flags = VFCF_TITLEBAR | VFCF_MENU | VFCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = VellCreateFrame(HWND_DESKTOP, VWS_VISIBLE, &flags, "Test.BarClient", "Bar", 0, module, 200, &client);
    ASSERT_NE(frame, 0u);
    VellSetWindowPos(frame, 0, 10, 10, 400, 300, VSWP_MOVE | VSWP_SIZE);
    HWND bar = VellWindowFromId(frame, VFID_MENU);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(VellQueryWindowStyle(bar) & VMS_ACTIONBAR);
    auto* qbar = qobject_cast<QMenuBar*>(vell::ws::peerOf(bar));
    ASSERT_NE(qbar, nullptr);
    QStringList titles;
    for (QAction* a : qbar->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Selected"}));
    VellSwp barPos, clientPos;
    VellQueryWindowPos(bar, &barPos);
    VellQueryWindowPos(client, &clientPos);
    // Vertical positions grow downwards here: the lower edge of the bar is the upper edge of the
    // client.
    EXPECT_EQ(barPos.y + barPos.cy, clientPos.y); // the bar above the client

    // A change to a pull-down title shows at once.
    VellSendMsg(bar, VMM_SETITEMTEXT, VellMpFromShorts(220, FALSE), MPARAM("~Look"));
    EXPECT_EQ(qbar->actions()[1]->text(), QString("&Look"));

    // Drops anything logged while the frame was being set up.
    g_heard.clear();
    ASSERT_TRUE(VellInputMenuItem(bar, 230));
    ASSERT_NE(g_replacement, 0u);
    EXPECT_TRUE(VellIsMenuUp(g_replacement));
    EXPECT_FALSE(VellInputMenuItem(g_replacement, 232)); // disabled
    ASSERT_TRUE(VellInputMenuItem(bar, 210));            // another pull-down: the first one ends
    VellMenuItem file{};
    // Pull-down 210 is not replaced by clientProc, so the handle read from the bar is the one that
    // is open.
    VellSendMsg(bar, VMM_QUERYITEM, VellMpFromShorts(210, FALSE), MPARAM(&file));
    ASSERT_TRUE(VellInputMenuItem(file.submenu, 211));
    awaitCommand();
    std::vector<Heard> expected = {
        {client, VM_PULLDOWNOPENING, ULONG(bar), 2},
        {client, VM_INITMENU, 230, MPARAM(g_replacement)},
        {client, VM_MENUEND, 230, MPARAM(g_replacement)},
        {client, VM_PULLDOWNOPENING, ULONG(bar), 0},
        {client, VM_INITMENU, 210, MPARAM(file.submenu)},
        {client, VM_MENUEND, 210, MPARAM(file.submenu)},
        {client, VM_COMMAND, 211, VellMpFromShorts(VCMDSRC_MENU, TRUE)},
    };
    EXPECT_EQ(g_heard, expected);
}

TEST_F(MenuTest, AFramesWindowMenuCarriesItsSystemCommands) {
    // Null flags leave the choice of controls to the frame, and the test expects a window menu
    // among them.
    HWND frame = VellCreateFrame(HWND_DESKTOP, 0, nullptr, nullptr, "Window menu", 0, nullptr, 0, nullptr);
    HWND menu = VellWindowFromId(frame, VFID_SYSMENU);
    ASSERT_NE(menu, 0u);
    std::vector<ULONG> ids;
    for (ULONG pos = 0; pos < ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0)); ++pos)
        ids.push_back(ULONG(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, pos, 0)));
    // The separator before Close answers with 0xFFFF as its id.
    EXPECT_EQ(ids, (std::vector<ULONG>{VSC_RESTORE, VSC_MINIMIZE, VSC_MAXIMIZE, 0xFFFF, VSC_CLOSE}));

    // A disabled Close command shows as a disabled item, which cannot be chosen.
    VellEnableCloseCommand(frame, FALSE);
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMATTR, VellMpFromShorts(VSC_CLOSE, FALSE), VMIA_DISABLED),
              MRESULT(VMIA_DISABLED));
    VellPopupMenu(HWND_DESKTOP, frame, menu, 0, 0, 0, VPU_KEYBOARD);
    EXPECT_FALSE(VellInputMenuItem(menu, VSC_CLOSE));
    VellDismissMenu(menu);

    // Chosen, Close arrives as the system command and the frame closes.
    VellEnableCloseCommand(frame, TRUE);
    EXPECT_EQ(VellSendMsg(menu, VMM_QUERYITEMATTR, VellMpFromShorts(VSC_CLOSE, FALSE), VMIA_DISABLED), 0u);
    VellPopupMenu(HWND_DESKTOP, frame, menu, 0, 0, 0, VPU_KEYBOARD);
    EXPECT_TRUE(VellInputMenuItem(menu, VSC_CLOSE));
    // The frame does not have to be gone when the choice returns, so the queue runs until its
    // window has disappeared.
    EXPECT_TRUE(vtest::runQtUntil([&] { return !VellIsWindow(frame); }));
    // A frame without the flag has none.
    ULONG flags = VFCF_TITLEBAR;
    HWND plain = VellCreateFrame(HWND_DESKTOP, 0, &flags, nullptr, "Plain", 0, nullptr, 0, nullptr);
    EXPECT_EQ(VellWindowFromId(plain, VFID_SYSMENU), 0u);
}

} // namespace
