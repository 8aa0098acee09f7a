// The Group View by keyboard: F10 and the menu bar, Delete in the contents pane (the host's, as its
// pop-up menu's Delete), the group menus by keyboard beside the focused group, Tab round the panes
// and the split bar, moving groups, members and the bar by keys, and the keys page of the help.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/sys/profile.h"
#include "build_paths.h"
#include "host/ws/help.h"
#include "host/ws/input.h"
#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "view_fixture.h"

namespace vtest {
namespace {

constexpr USHORT kF10 = VVK_F1 + 9;

class KeysTest : public ViewTest {
protected:
    static HWND menuBar(HWND frame) { return VellWindowFromId(frame, VFID_MENU); }
    static MRESULT highlighted(HWND frame) { return VellSendMsg(menuBar(frame), VMM_QUERYSELITEMID, 0, 0); }
    static USHORT title(HWND frame, int position) {
        return USHORT(VellSendMsg(menuBar(frame), VMM_ITEMIDFROMPOSITION, MPARAM(position), 0));
    }
    static VellRecordCore* recordTitled(HWND pane, const std::string& text) {
        for (VellRecordCore* r : records(pane))
            if (r->pszIcon && text == r->pszIcon) return r;
        return nullptr;
    }
    static std::vector<std::string> withEmphasis(HWND pane, ULONG bits) {
        std::vector<std::string> out;
        for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), bits)); r;
             r = reinterpret_cast<VellRecordCore*>(VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, MPARAM(r), bits)))
            out.emplace_back(r->pszIcon ? r->pszIcon : "");
        return out;
    }
    static VellRect onScreen(HWND window, VellRecordCore* record) {
        VellRect r{};
        VellSendMsg(window, VCM_QUERYRECORDRECT, MPARAM(&r), MPARAM(record));
        VellPoint p[2] = {{r.xLeft, r.yTop}, {r.xRight, r.yBottom}};
        VellMapWindowPoints(window, HWND_DESKTOP, p, 2);
        return VellRect{p[0].x, p[0].y, p[1].x, p[1].y};
    }
};

// F10 highlights the first pull-down's title without opening it, the arrows move along the
// titles, and Escape (or F10 again) gives the keyboard back to the pane that had it.
TEST_F(KeysTest, F10TakesTheKeyboardToTheMenuBarAndEscapeGivesItBack) {
    HWND frame = open();
    ASSERT_NE(menuBar(frame), 0u);
    HWND groups = groupPane(frame);
    struct Case {
        const char* name;
        USHORT leave;
    } cases[] = {{"Escape", VVK_ESC}, {"F10 again", kF10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(VellInputFocus(groups));
        EXPECT_EQ(highlighted(frame), VMIT_ERROR) << "nothing before F10";
        VellInputKeyStroke(0, kF10, 0, 0);
        EXPECT_EQ(highlighted(frame), MRESULT(title(frame, 0)));
        VellMenuItem pulldown{};
        ASSERT_TRUE(VellSendMsg(menuBar(frame), VMM_QUERYITEM, VellMpFromShorts(title(frame, 0), FALSE), MPARAM(&pulldown)));
        EXPECT_FALSE(VellIsMenuUp(pulldown.submenu)) << "the title only, no pull-down";
        VellInputKeyStroke(0, VVK_RIGHT, 0, 0);
        EXPECT_EQ(highlighted(frame), MRESULT(title(frame, 1)));
        VellInputKeyStroke(0, VVK_LEFT, 0, 0);
        EXPECT_EQ(highlighted(frame), MRESULT(title(frame, 0)));
        VellInputKeyStroke(0, c.leave, 0, 0);
        EXPECT_EQ(highlighted(frame), VMIT_ERROR);
        EXPECT_EQ(VellQueryFocus(), groups) << "the keyboard is back where it was";
    }
    // Shift+F10 stays the pop-up menu's key.
    VellInputKeyStroke(groups, kF10, 0, VKC_SHIFT);
    EXPECT_EQ(highlighted(frame), VMIT_ERROR);
    HWND menu = VellWindowFromId(HWND_OBJECT, EXMENU_GROUP_RECORD);
    ASSERT_NE(menu, 0u);
    EXPECT_TRUE(VellIsMenuUp(menu));
    VellDismissMenu(menu);
}

// Delete in the contents pane is the host's: what the objects' pop-up menu's Delete does, refused
// where that menu offers no Delete. (In the group pane it beeps: WindowTest.)
TEST_F(KeysTest, DeleteInTheContentsPaneDeletesTheSelectedObjectsAsTheirMenuDoes) {
    struct Case {
        const char* name;
        bool undeletable;
        std::vector<std::string> left;
        const char* focus;
        bool beep;
    } cases[] = {
        {"deletable: the object leaves the folder", false, {"One", "Three"}, "Three", false},
        {"not deletable: a beep, and it stays", true, {"One", "Two", "Three"}, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExVantrel* f = newFolder();
        ASSERT_NE(f, nullptr);
        VellObject* two = nullptr;
        for (const char* t : {"One", "Two", "Three"}) {
            VellObject* o = objectInFolder(t, f);
            if (std::string(t) == "Two") two = o;
        }
        ASSERT_NE(two, nullptr);
        HOBJECT twoHandle = two->vellQueryHandle();
        if (c.undeletable) {
            char app[32];
            std::snprintf(app, sizeof app, "Vell:Object:%08X", unsigned(twoHandle));
            ULONG style = VELL_STYLE_NODELETE;
            ASSERT_TRUE(VellPrfWriteData(app, "Style", &style, sizeof style));
        }
        HWND frame = open(f);
        HWND contents = contentsPane(frame);
        ASSERT_TRUE(runQtUntil([&] { return texts(contents).size() == 3; })) << texts(contents).size();
        ASSERT_TRUE(VellSendMsg(contents, VCM_SETRECORDEMPHASIS, MPARAM(recordTitled(contents, "Two")),
                                VellMpFromShorts(TRUE, VCRA_SELECTED)));
        ULONG alarms = VellQueryAlarmCount();
        VellInputKeyStroke(contents, VVK_DELETE, 0, 0);
        settle();
        EXPECT_EQ(texts(contents), c.left);
        EXPECT_EQ(VellQueryObject(twoHandle) != nullptr, c.undeletable);
        EXPECT_EQ(VellQueryAlarmCount(), alarms + (c.beep ? 1 : 0));
        if (c.focus) EXPECT_EQ(withEmphasis(contents, VCRA_CURSORED), std::vector<std::string>{c.focus});
        VellDestroyWindow(frame);
        settle();
    }
}

// The group menus asked for by keyboard appear beside the cursored group, not at the pointer.
TEST_F(KeysTest, AGroupMenuByKeyboardAppearsBesideTheFocusedGroup) {
    Group* first = addGroup("First");
    addGroup("Second", first);
    HWND frame = open();
    HWND groups = groupPane(frame);
    // The pointer far off, over the contents pane.
    VellRect whole{};
    VellQueryWindowRect(contentsPane(frame), &whole);
    VellInputMouseMove(contentsPane(frame), whole.xRight - 2, whole.yBottom - 2, 0);
    VellInputFocus(groups);
    VellInputKeyStroke(groups, VVK_END, 0, 0);
    VellRecordCore* cursored = reinterpret_cast<VellRecordCore*>(
        VellSendMsg(groups, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_CURSORED));
    ASSERT_NE(cursored, nullptr);
    VellRect record = onScreen(groups, cursored);

    VellInputKeyStroke(groups, VVK_MENU, 0, 0);
    HWND menu = VellWindowFromId(HWND_OBJECT, EXMENU_GROUP_RECORD);
    ASSERT_NE(menu, 0u);
    ASSERT_TRUE(VellIsMenuUp(menu));
    VellSwp m = position(menu);
    EXPECT_TRUE(m.x >= record.xRight || m.x + m.cx <= record.xLeft) << "beside the group, not over it: x " << m.x;
    EXPECT_TRUE(m.y <= record.yBottom && m.y + m.cy >= record.yTop) << "level with the group: y " << m.y;
    EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.x + m.cx <= VellQuerySysValue(VSV_CXSCREEN) &&
                m.y + m.cy <= VellQuerySysValue(VSV_CYSCREEN))
        << "on the screen";
    VellDismissMenu(menu);
}

// Tab goes round group pane, split bar, contents pane on release; back-tab the other way.
TEST_F(KeysTest, TabGoesRoundTheGroupPaneTheSplitBarAndTheContentsPane) {
    HWND frame = open();
    HWND groups = groupPane(frame), bar = splitBar(frame), contents = contentsPane(frame);
    struct Step {
        const char* name;
        USHORT key;
        ULONG flags;
        HWND from, to;
    } const steps[] = {
        {"tab from the groups", VVK_TAB, 0, groups, bar},
        {"tab from the bar", VVK_TAB, 0, bar, contents},
        {"tab from the contents", VVK_TAB, 0, contents, groups},
        {"back-tab from the groups", VVK_BACKTAB, VKC_SHIFT, groups, contents},
        {"back-tab from the contents", VVK_BACKTAB, VKC_SHIFT, contents, bar},
        {"back-tab from the bar", VVK_BACKTAB, VKC_SHIFT, bar, groups},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(VellSetFocus(s.from));
        VellInputKey(0, s.key, 0, s.flags, TRUE);
        EXPECT_EQ(VellQueryFocus(), s.from) << "a press alone moves nothing";
        VellInputKey(0, s.key, 0, s.flags, FALSE);
        EXPECT_EQ(VellQueryFocus(), s.to);
    }
}

// Ctrl+Up and Ctrl+Down move the cursored group, or member of the displayed group, one place; the
// cursor stays on it, and at either end nothing moves.
TEST_F(KeysTest, CtrlUpAndCtrlDownMoveTheFocusedGroupOrMemberOnePlace) {
    Group* a = addGroup("A");
    Group* b = addGroup("B", a);
    addGroup("C", b);
    for (const char* t : {"One", "Two", "Three"}) {
        VellObject* o = objectInFolder(t);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(folder->exAddObjectToGroup(o, b));
        folder->exRemoveObjectFromGroup(o, folder->exQueryMiscGroup());
    }
    HWND frame = open();
    HWND groups = groupPane(frame), contents = contentsPane(frame);
    VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(recordTitled(groups, "Other")), VellMpFromShorts(FALSE, VCRA_INUSE));
    VellSendMsg(groups, VCM_SETRECORDEMPHASIS, MPARAM(recordTitled(groups, "B")), VellMpFromShorts(TRUE, VCRA_INUSE));
    settle();
    ASSERT_EQ(texts(contents), (std::vector<std::string>{"One", "Two", "Three"}));
    struct Case {
        const char* name;
        bool inGroups;
        const char* cursored;
        USHORT key;
        std::vector<std::string> order; // the pane's records afterwards
    } const cases[] = {
        {"group up", true, "B", VVK_UP, {"Other", "B", "A", "C"}},
        {"the same group down again", true, "B", VVK_DOWN, {"Other", "A", "B", "C"}},
        {"the last group down: nothing", true, "C", VVK_DOWN, {"Other", "A", "B", "C"}},
        {"the first group up: nothing", true, "Other", VVK_UP, {"Other", "A", "B", "C"}},
        {"member down", false, "One", VVK_DOWN, {"Two", "One", "Three"}},
        {"member up to the front", false, "Three", VVK_UP, {"Two", "Three", "One"}},
        {"the first member up: nothing", false, "Two", VVK_UP, {"Two", "Three", "One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND pane = c.inGroups ? groups : contents;
        VellRecordCore* r = recordTitled(pane, c.cursored);
        ASSERT_NE(r, nullptr);
        VellSendMsg(pane, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_CURSORED));
        ASSERT_TRUE(VellSetFocus(pane));
        VellInputKeyStroke(pane, c.key, 0, VKC_CTRL);
        settle();
        EXPECT_EQ(texts(pane), c.order);
        EXPECT_EQ(withEmphasis(pane, VCRA_CURSORED), std::vector<std::string>{c.cursored});
    }
    // The model has the order the panes show.
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "A", "B", "C"}));
    std::vector<std::string> members;
    for (HOBJECT h : FolderTest::members(b)) members.push_back(VellQueryObject(h)->vellQueryTitle());
    EXPECT_EQ(members, (std::vector<std::string>{"Two", "Three", "One"}));
}

// With the focus the split bar moves by the arrow keys (Ctrl: one pixel), within the same bounds
// as a drag, and the frame lays out and stores the place as after a drag.
TEST_F(KeysTest, TheArrowKeysMoveTheSplitBarThatHasTheFocus) {
    HWND frame = open();
    HWND bar = splitBar(frame);
    auto stored = [&] {
        unsigned char bytes[4] = {};
        ULONG size = sizeof bytes;
        if (!VellPrfQueryData("ExVantrel", key("SplitBarX").c_str(), bytes, &size) || size != 4) return LONG(-1);
        return LONG(int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24));
    };
    ASSERT_TRUE(VellSetFocus(bar));
    LONG start = position(bar).x + 1; // where a press on the bar takes it from
    struct Step {
        const char* name;
        USHORT key;
        ULONG flags;
        LONG moved; // from the place before
    } const steps[] = {
        {"right", VVK_RIGHT, 0, 8},
        {"left", VVK_LEFT, 0, -8},
        {"ctrl+left", VVK_LEFT, VKC_CTRL, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        LONG before = position(bar).x + 1;
        VellInputKeyStroke(bar, s.key, 0, s.flags);
        EXPECT_EQ(stored(), before + s.moved);
        VellSwp g = position(groupPane(frame)), b = position(bar);
        EXPECT_EQ(b.x, g.x + g.cx) << "laid out again";
    }
    EXPECT_NE(stored(), start);
    // Held at the left end: the bar stops where a drag stops.
    LONG m = 2 * VellQuerySysValue(VSV_CXVSCROLL) + VellQuerySysValue(VSV_CXSIZEBORDER); // the drag's margin
    for (int i = 0; i < 200 && stored() != m; ++i) VellInputKeyStroke(bar, VVK_LEFT, 0, 0);
    EXPECT_EQ(stored(), m);
    EXPECT_EQ(VellQueryFocus(), bar);
}

// The Help menu's Keys help shows the view's keys page, which names the keys above.
TEST_F(KeysTest, KeysHelpShowsTheViewsKeysPage) {
    HWND frame = open();
    VellSendMsg(frame, VM_COMMAND, MPARAM(603), VellMpFromShorts(VCMDSRC_MENU, TRUE));
    EXPECT_EQ(VellQueryHelpPanel(), 603u);
    std::ifstream page(std::string(VANTREL_BUILD_DIR) + "/lib/VANTREL.HLP/603.html");
    std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
    for (const char* k : {"Ctrl+Up", "Ctrl+Down", "split bar", "Tab"}) EXPECT_NE(text.find(k), std::string::npos) << k;
}

} // namespace
} // namespace vtest
