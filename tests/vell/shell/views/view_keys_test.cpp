// The keyboard in a folder view: Delete on the selection, F10 for the view's own menu, and pop-up
// menus asked for by keyboard appearing by the focused record rather than at the pointer.
#include <algorithm>
#include <cstdio>

#include "host/sys/profile.h"
#include "host/ws/input.h"
#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "vell/shell/folder_view.h"
#include "vell/shell/views/views_fixture.h"

namespace {

constexpr USHORT kF10 = VVK_F1 + 9;

class ViewKeys : public vtest::ViewsTest {
protected:
    // A folder view showing the files, laid out.
    HWND viewWith(const char* folder, const std::vector<std::string>& files, VellFolder** made = nullptr) {
        VellFolder* f = makeFolder(folder);
        if (!f) return 0;
        for (const std::string& name : files) makeFile(f, name.c_str());
        if (made) *made = f;
        HWND frame = openView(f);
        HWND cnr = clientOf(frame);
        // Once the view's read of the folder is over: objects deleted while another thread still
        // reads their folder are a matter of the object model (a read may take one back in).
        if (!vtest::runQtUntil([&] {
                return !vell::shell::folderViewBusy(f) && recordCount(cnr) == files.size() && titles(cnr) == files;
            }))
            return 0;
        return frame;
    }
    static std::vector<std::string> withEmphasis(HWND cnr, ULONG bits) {
        std::vector<std::string> out;
        for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), bits)); r;
             r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORDEMPHASIS, MPARAM(r), bits)))
            out.emplace_back(r->pszIcon ? r->pszIcon : "");
        return out;
    }
    // The object's stored style gains "may not be deleted", as the shell gives it to the trash.
    static void forbidDelete(VellObject* o) {
        ASSERT_NE(o, nullptr);
        char app[32];
        std::snprintf(app, sizeof app, "Vell:Object:%08X", unsigned(o->vellQueryHandle()));
        ULONG style = VELL_STYLE_NODELETE;
        ASSERT_TRUE(VellPrfWriteData(app, "Style", &style, sizeof style));
    }
    static std::vector<std::string> filesIn(VellFolder* f) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(f->vellQueryPath())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static VellRect onScreen(HWND window, VellRect r) {
        VellPoint p[2] = {{r.xLeft, r.yTop}, {r.xRight, r.yBottom}};
        VellMapWindowPoints(window, HWND_DESKTOP, p, 2);
        return VellRect{p[0].x, p[0].y, p[1].x, p[1].y};
    }
    // The object menu, once it is up.
    static HWND objectMenu() {
        HWND menu = 0;
        vtest::runQtUntil([&] {
            menu = VellWindowFromId(HWND_OBJECT, VELL_MENU_OBJECTPOPUP);
            return menu && VellIsMenuUp(menu);
        });
        return menu && VellIsMenuUp(menu) ? menu : 0;
    }
};

TEST_F(ViewKeys, DeleteDeletesTheSelectionAndTheKeyboardStaysOnTheNextRecord) {
    const std::vector<std::string> all = {"a.txt", "b.txt", "c.txt", "d.txt"};
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::vector<std::string> undeletable;
        std::vector<std::string> left;
        const char* focus; // selected and cursored afterwards; NULL: not checked
        bool beep;
    } cases[] = {
        {"one record: the next one takes the keyboard", {"b.txt"}, {}, {"a.txt", "c.txt", "d.txt"}, "c.txt", false},
        {"several records: the one after the first of them", {"b.txt", "c.txt"}, {}, {"a.txt", "d.txt"}, "d.txt", false},
        {"records apart: the one after the first", {"a.txt", "c.txt"}, {}, {"b.txt", "d.txt"}, "b.txt", false},
        {"the last record: the one before it", {"d.txt"}, {}, {"a.txt", "b.txt", "c.txt"}, "c.txt", false},
        {"every record: the view is empty", all, {}, {}, nullptr, false},
        {"one that may not be deleted: the menu offers no Delete, so nothing goes", {"b.txt", "c.txt"}, {"c.txt"}, all, nullptr, true},
        {"nothing selected: nothing goes", {}, {}, all, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VellFolder* f = nullptr;
        HWND frame = viewWith(("Box " + std::to_string(++n)).c_str(), all, &f);
        ASSERT_NE(frame, 0u);
        HWND cnr = clientOf(frame);
        for (const std::string& t : c.undeletable) forbidDelete(VellQueryObject(VellQueryRecordObject(recordTitled(cnr, t))));
        for (const std::string& t : c.selected)
            ASSERT_TRUE(VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(recordTitled(cnr, t)), VellMpFromShorts(TRUE, VCRA_SELECTED)));
        ULONG alarms = VellQueryAlarmCount();

        VellInputKeyStroke(cnr, VVK_DELETE, 0, 0);

        EXPECT_TRUE(vtest::runQtUntil([&] { return titles(cnr) == c.left; })) << "left: " << titles(cnr).size();
        EXPECT_EQ(filesIn(f), c.left);
        EXPECT_EQ(VellQueryAlarmCount(), alarms + (c.beep ? 1 : 0));
        if (c.focus) {
            EXPECT_EQ(withEmphasis(cnr, VCRA_CURSORED), std::vector<std::string>{c.focus});
            EXPECT_EQ(withEmphasis(cnr, VCRA_SELECTED), std::vector<std::string>{c.focus});
        }
        if (c.beep) EXPECT_EQ(withEmphasis(cnr, VCRA_SELECTED), c.selected) << "a refused selection stays";
        VellDestroyWindow(frame);
    }
    EXPECT_TRUE(std::filesystem::exists(xdg_ + "/Trash/files/b.txt")) << "deleted to the trash, as by the menu";
}

TEST_F(ViewKeys, DeleteWithModifiersOrOutsideTheContainerDeletesNothing) {
    HWND frame = viewWith("Box", {"a.txt", "b.txt"});
    ASSERT_NE(frame, 0u);
    HWND cnr = clientOf(frame);
    VellSendMsg(cnr, VCM_SETRECORDEMPHASIS, MPARAM(recordTitled(cnr, "a.txt")), VellMpFromShorts(TRUE, VCRA_SELECTED));
    for (ULONG mods : {ULONG(VKC_SHIFT), ULONG(VKC_CTRL), ULONG(VKC_ALT)}) {
        VellInputKeyStroke(cnr, VVK_DELETE, 0, mods);
        vtest::runQtUntil([] { return false; }, 100);
        EXPECT_EQ(titles(cnr), (std::vector<std::string>{"a.txt", "b.txt"})) << "modifiers " << mods;
    }
    // The key reaching the frame while the container does not have the focus.
    ASSERT_TRUE(VellSetFocus(frame));
    VellSendMsg(frame, VM_CHAR, VellMpFromShorts(VKC_VIRTUALKEY, 1), VellMpFromShorts(0, VVK_DELETE));
    vtest::runQtUntil([] { return false; }, 100);
    EXPECT_EQ(titles(cnr), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The menu key and Shift+F10 pop the menu up beside the cursored record, wherever the pointer is;
// with no record (an empty folder) by the container's top-left corner.
TEST_F(ViewKeys, AKeyboardMenuAppearsByTheFocusedRecordNotAtThePointer) {
    struct Key {
        const char* name;
        USHORT vkey;
        ULONG mods;
    } keys[] = {{"the menu key", VVK_MENU, 0}, {"Shift+F10", kF10, VKC_SHIFT}};
    HWND frame = viewWith("Box", {"a.txt", "b.txt", "c.txt"});
    ASSERT_NE(frame, 0u);
    HWND cnr = clientOf(frame);
    HWND empty = clientOf(viewWith("Empty", {}));
    ASSERT_NE(empty, 0u);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        // The pointer in the far corner of the view; the keyboard on the middle record.
        VellRect whole{};
        VellQueryWindowRect(cnr, &whole);
        VellInputMouseMove(cnr, whole.xRight - 2, whole.yBottom - 2, 0);
        VellInputFocus(cnr);
        VellInputKeyStroke(cnr, VVK_HOME, 0, 0);
        VellInputKeyStroke(cnr, VVK_DOWN, 0, 0);
        ASSERT_EQ(withEmphasis(cnr, VCRA_CURSORED), std::vector<std::string>{"b.txt"});
        VellRect rect{};
        ASSERT_TRUE(VellSendMsg(cnr, VCM_QUERYRECORDRECT, MPARAM(&rect), MPARAM(recordTitled(cnr, "b.txt"))));
        VellRect record = onScreen(cnr, rect);

        VellInputKeyStroke(cnr, k.vkey, 0, k.mods);
        HWND menu = objectMenu();
        ASSERT_NE(menu, 0u);
        VellSwp m{};
        VellQueryWindowPos(menu, &m);
        EXPECT_TRUE(m.x >= record.xRight || m.x + m.cx <= record.xLeft) << "beside the record, not over it: menu x " << m.x;
        EXPECT_TRUE(m.y <= record.yBottom && m.y + m.cy >= record.yTop) << "level with the record: menu y " << m.y;
        EXPECT_EQ(m.x, record.xRight) << "to its right, where there is room";
        EXPECT_EQ(m.y, record.yTop);
        EXPECT_TRUE(m.x >= 0 && m.y >= 0 && m.x + m.cx <= VellQuerySysValue(VSV_CXSCREEN) &&
                    m.y + m.cy <= VellQuerySysValue(VSV_CYSCREEN))
            << "on the screen";
        VellDismissMenu(menu);

        VellInputKeyStroke(empty, k.vkey, 0, k.mods);
        menu = objectMenu();
        ASSERT_NE(menu, 0u);
        VellQueryWindowPos(menu, &m);
        VellPoint corner{0, 0};
        VellMapWindowPoints(empty, HWND_DESKTOP, &corner, 1);
        EXPECT_GE(m.x, corner.x);
        EXPECT_GE(m.y, corner.y);
        EXPECT_LE(m.x, corner.x + 16) << "by the container's top-left corner";
        EXPECT_LE(m.y, corner.y + 16);
        VellDismissMenu(menu);
    }
}

// F10 in a folder view, which has no menu bar, opens the view's own menu (its sort, view and window
// items are out of the keyboard's reach otherwise) by the container's corner.
TEST_F(ViewKeys, F10OpensTheViewsOwnMenu) {
    HWND frame = viewWith("Box", {"a.txt"});
    ASSERT_NE(frame, 0u);
    HWND cnr = clientOf(frame);
    VellInputKeyStroke(cnr, kF10, 0, 0);
    HWND menu = objectMenu();
    ASSERT_NE(menu, 0u);
    for (USHORT id : {VELL_MI_SORT, VELL_MI_ARRANGE, VELL_MI_WINDOW, VELL_MI_CLOSE}) {
        VellMenuItem it{};
        EXPECT_TRUE(VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, TRUE), MPARAM(&it))) << id;
    }
    VellMenuItem del{};
    EXPECT_FALSE(VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(VELL_MI_DELETE, TRUE), MPARAM(&del))) << "not the record's menu";
    VellSwp m{};
    VellQueryWindowPos(menu, &m);
    VellPoint corner{0, 0};
    VellMapWindowPoints(cnr, HWND_DESKTOP, &corner, 1);
    EXPECT_TRUE(m.x >= corner.x && m.x <= corner.x + 16 && m.y >= corner.y && m.y <= corner.y + 16)
        << "menu at " << m.x << "," << m.y << ", container at " << corner.x << "," << corner.y;
    VellDismissMenu(menu);
}

} // namespace
