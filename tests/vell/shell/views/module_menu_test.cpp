// Inserting a module's menu template into a menu being built: where the items land, and that
// submenus come along whole.
#include "host/sys/module.h"
#include "host/ws/menu.h"
#include "vell/shell/views/views_fixture.h"

namespace {

// WSTESTRES's menu 100: 101, 102, 103, separator 104, submenu 110 (111, submenu 120 (121), 112), 105.
const std::vector<ULONG> kTemplateTop{101, 102, 103, 104, 110, 105};

// The item count is read once, then each position from 0 upwards is turned into an id. The result
// is this menu's own level in display order: a submenu counts as the one item that holds it, and
// an empty menu gives an empty vector.
std::vector<ULONG> ids(HWND menu) {
    std::vector<ULONG> out;
    for (ULONG pos = 0, n = ULONG(VellSendMsg(menu, VMM_QUERYITEMCOUNT, 0, 0)); pos < n; ++pos)
        out.push_back(ULONG(VellSendMsg(menu, VMM_ITEMIDFROMPOSITION, pos, 0)));
    return out;
}

// TRUE lets the query look inside submenus too, so item 110 is found from the top menu even after
// it was inserted into submenu 950. The result is 0 both for an unknown id and for an item without
// a submenu.
HWND submenuOf(HWND menu, USHORT id) {
    VellMenuItem it{};
    return VellSendMsg(menu, VMM_QUERYITEM, VellMpFromShorts(id, TRUE), MPARAM(&it)) ? it.submenu : HWND(0);
}

class ModuleMenu : public vtest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        ASSERT_EQ(VellLoadModule(nullptr, 0, "WSTESTRES", &module_), VELL_OK);
        buildMenu();
    }
    // The menu being built: an item, and a submenu 950 holding one item.
    void buildMenu() {
        // SetUp builds the menu once and the table test builds it again for each row, so the old
        // one goes first. Otherwise the template's items from one row would still be there in the
        // next.
        if (menu_ && VellIsWindow(menu_)) VellDestroyWindow(menu_);
        menu_ = VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, 0, 900, nullptr);
        ASSERT_NE(menu_, 0u);
        // The submenu has the id of the item that will hold it, 950, and gets its own item before
        // it is attached below.
        HWND sub = VellCreateWindow(HWND_OBJECT, VC_MENU, nullptr, 0, 0, 0, 0, 0, menu_, 950, nullptr);
        addItem(sub, 951, "~Own", 0);
        addItem(menu_, 901, "~Mine", 0);
        addItem(menu_, 950, "~Sub", sub);
    }
    void TearDown() override {
        // The menu filled from the module's template goes before the module is freed.
        if (VellIsWindow(menu_)) VellDestroyWindow(menu_);
        VellFreeModule(module_);
        ViewsTest::TearDown();
    }
    // Items are appended, so the order of the calls is the display order: 901, then 950. A sub of
    // 0 makes a plain text item.
    static void addItem(HWND menu, USHORT id, const char* text, HWND sub) {
        VellMenuItem it{};
        it.position = VMIT_END;
        it.style = USHORT(VMIS_TEXT | (sub ? VMIS_SUBMENU : 0));
        it.id = id;
        it.submenu = sub;
        VellSendMsg(menu, VMM_INSERTITEM, MPARAM(&it), MPARAM(text));
    }
    HMODULE module_ = nullptr;
    HWND menu_ = 0;
};

TEST_F(ModuleMenu, ItemsLandWhereAskedWithTheirSubmenus) {
    // The first list is taken by value, so joining onto kTemplateTop leaves the shared constant as
    // it is.
    auto concat = [](std::vector<ULONG> a, const std::vector<ULONG>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A submenu of 0 stands for the menu itself. With position 1, item 901 stays at 0, the
    // template's six items take 1 to 6, and 950 moves from 1 to 7.
    struct Case {
        const char* name;
        USHORT submenu;
        int16_t position;
        std::vector<ULONG> top, inSub; // the menu's and submenu 950's items afterwards
    } cases[] = {
        {"at the end", 0, VMIT_END, concat({901, 950}, kTemplateTop), {951}},
        {"at the top", 0, 0, concat(kTemplateTop, {901, 950}), {951}},
        {"between two items", 0, 1, {901, 101, 102, 103, 104, 110, 105, 950}, {951}},
        {"first in a submenu", 950, 0, {901, 950}, concat(kTemplateTop, {951})},
        {"last in a submenu", 950, VMIT_END, {901, 950}, concat({951}, kTemplateTop)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildMenu();
        ASSERT_TRUE(VellInsertModuleMenu(menu_, module_, 100, c.submenu, c.position));
        EXPECT_EQ(ids(menu_), c.top);
        EXPECT_EQ(ids(submenuOf(menu_, 950)), c.inSub);
        // The template's submenus, two levels deep, with their texts.
        HWND more = submenuOf(menu_, 110);
        ASSERT_NE(more, 0u);
        EXPECT_EQ(ids(more), (std::vector<ULONG>{111, 120, 112}));
        EXPECT_EQ(ids(submenuOf(more, 120)), (std::vector<ULONG>{121}));
        char text[64] = "";
        // The text is asked of the outermost menu by id alone. Item 121 lies below 110 and 120,
        // and below 950 as well when the template went into that submenu.
        VellSendMsg(menu_, VMM_QUERYITEMTEXT, VellMpFromShorts(121, sizeof text), MPARAM(text));
        EXPECT_STREQ(text, "~Bottom");
        EXPECT_EQ(VellSendMsg(menu_, VMM_QUERYITEMATTR, VellMpFromShorts(102, TRUE), MPARAM(VMIA_CHECKED)), MRESULT(VMIA_CHECKED));
    }
}

// Each call has one unusable argument: the template, the submenu id, an item that opens nothing,
// the menu. All of them use the same menu, so checking both levels once at the end shows that none
// left a partial insertion.
TEST_F(ModuleMenu, AMissingTemplateOrSubmenuChangesNothing) {
    EXPECT_FALSE(VellInsertModuleMenu(menu_, module_, 4711, 0, VMIT_END));
    EXPECT_FALSE(VellInsertModuleMenu(menu_, module_, 100, 4711, VMIT_END));
    EXPECT_FALSE(VellInsertModuleMenu(menu_, module_, 100, 901, VMIT_END)) << "an item without a submenu";
    EXPECT_FALSE(VellInsertModuleMenu(0, module_, 100, 0, VMIT_END));
    EXPECT_EQ(ids(menu_), (std::vector<ULONG>{901, 950}));
    EXPECT_EQ(ids(submenuOf(menu_, 950)), (std::vector<ULONG>{951}));
}

} // namespace
