// The Group View by keyboard: F10 and the menu bar, Delete in the contents pane (the host's, as its
// pop-up menu's Delete), and the group menus by keyboard beside the focused group.
#include <cstdio>

#include "host/sys/profile.h"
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

} // namespace
} // namespace vtest
