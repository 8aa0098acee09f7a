// The lifecycle and settings hooks of the folder.
#include <cstdio>

#include "hooks_fixture.h"
#include "host/objects/objects.h"
#include "host/sys/profile.h"

namespace htest {
namespace {

using LifecycleTest = HookTest;

// Settings the folder keeps in the profile under "ExVantrel". Each name is completed with the
// folder's handle by key(), so the values of several folders lie side by side.
const char* const SETTINGS[] = {"Frame", "Contents", "Group", "ContentsBkgdColor", "GroupBkgdColor",
                                "SplitBarX", "SelectedGroup"};

// Spells a profile key as the setting, a colon and the handle in uppercase hex without leading
// zeros: "Frame" for handle 0x2A gives "Frame:2A". The spelling must match the folder's own, or
// the deletion test would look at keys the folder never touches.
std::string key(const char* setting, VellObject* folder) {
    char text[64];
    std::snprintf(text, sizeof text, "%s:%X", setting, unsigned(folder->vellQueryHandle()));
    return text;
}

TEST_F(LifecycleTest, ANewFolderIsLockedAwakeAndNeverCopied) {
    // A lower bound, so additional locks do not fail the test.
    EXPECT_GE(folder->vellQueryLockCount(), 16u);
    EXPECT_TRUE(folder->vellQueryStyle() & VELL_STYLE_NOCOPY);
    // Restore ends by finding or making the misc group.
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other"}));
    EXPECT_STREQ(folder->exInstanceData().miscTitle, "Other");
}

// Both folders get all seven keys, so the test can tell deletion by handle from deletion of
// everything under "ExVantrel".
TEST_F(LifecycleTest, FreeDeletesTheSevenKeysOfThisFolderOnly) {
    ExVantrel* other = newFolder();
    ASSERT_NE(other, nullptr);
    for (const char* s : SETTINGS)
        for (VellObject* f : {static_cast<VellObject*>(folder), static_cast<VellObject*>(other)})
            ASSERT_TRUE(VellPrfWriteString("ExVantrel", key(s, f).c_str(), "x"));
    // The keys are spelled out before the folder is destroyed, since its handle cannot be asked
    // for afterwards.
    std::vector<std::string> gone;
    for (const char* s : SETTINGS) gone.push_back(key(s, folder));
    ASSERT_TRUE(VellDestroyObject(folder->vellQueryHandle()));
    // The fixture's pointer must name a living folder again before anything else uses it.
    folder = other;
    ULONG size = 0;
    for (const std::string& k : gone) EXPECT_FALSE(VellPrfQuerySize("ExVantrel", k.c_str(), &size)) << k;
    for (const char* s : SETTINGS) EXPECT_TRUE(VellPrfQuerySize("ExVantrel", key(s, other).c_str(), &size)) << s;
}

// Calls the hook directly, without a template. Handle 0x11 is in two groups and 0x14 in the misc
// group, so shared members and the misc group are covered too. The group pointers are used again
// after the call: the groups are emptied in place, not replaced.
TEST_F(LifecycleTest, CopiedFromTemplateEmptiesTheGroupsButKeepsThem) {
    Group* one = folder->exAddGroupAfter("One", nullptr);
    Group* two = folder->exAddGroupAfter("Two", nullptr);
    for (HOBJECT h : {0x11u, 0x12u, 0x13u}) folder->exAddObjectHandleToGroup(h, one);
    folder->exAddObjectHandleToGroup(0x11, two);
    folder->exAddObjectHandleToGroup(0x14, folder->exQueryMiscGroup());
    folder->vellCopiedFromTemplate();
    EXPECT_EQ(groupTitles(), (std::vector<std::string>{"Other", "One", "Two"}));
    EXPECT_TRUE(members(folder->exQueryMiscGroup()).empty());
    EXPECT_TRUE(members(one).empty());
    EXPECT_TRUE(members(two).empty());
}

// A folder made from a template shows the template's groups, titles and order kept, emptied. A
// small template keeps them in its attribute, which the copy of its directory carries; a large one
// in the saved state (they do not fit the attribute), which the new object carries.
TEST_F(LifecycleTest, AFolderMadeFromATemplateShowsItsGroupsEmptied) {
    struct Case {
        const char* what;
        // Members put in the misc group. A record is a 4-byte count, 4 bytes for each member and
        // the title with its zero. With 3 members the groups take 22 + 14 + 10 = 46 bytes; with
        // 2000 they take 8034, past the roughly 4 KB an ext4 attribute holds.
        ULONG members;
    } const cases[] = {{"in the attribute", 3}, {"in the saved state", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExVantrel* template_ = newFolder();
        ASSERT_NE(template_, nullptr);
        // groupNamed searches the fixture's folder, so that pointer is switched to whichever
        // folder is being looked at: the template first, then the copy, then the template again.
        folder = template_;
        Group* misc = folder->exQueryMiscGroup();
        for (HOBJECT h = 0x1000; h < 0x1000 + c.members; ++h) ASSERT_TRUE(folder->exAddObjectHandleToGroup(h, misc));
        Group* games = folder->exAddGroupAfter("Games", nullptr);
        ASSERT_TRUE(folder->exAddObjectHandleToGroup(0x1000, games));
        ASSERT_NE(folder->exAddGroupAfter("Tools", nullptr), nullptr);
        ASSERT_TRUE(folder->vellSetup("TEMPLATE=YES;"));
        VellObject* made = folder->vellCreateFromTemplate(VellQueryDesktop(), FALSE);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->vellIsInstanceOf("ExVantrel"));
        folder = static_cast<ExVantrel*>(made);
        ASSERT_EQ(groupTitles(), (std::vector<std::string>{"Other", "Games", "Tools"}));
        for (const char* title : {"Other", "Games", "Tools"}) EXPECT_TRUE(members(groupNamed(title)).empty()) << title;
        // The copy must recognise the restored "Other" as its misc group; if it did not, a second
        // one would have been added to the titles above.
        EXPECT_EQ(folder->exQueryMiscGroup(), groupNamed("Other"));
        folder = template_;
        EXPECT_EQ(members(folder->exQueryMiscGroup()).size(), c.members) << "the template keeps its members";
    }
}

// 8193 is the number of the menu item, not of a view, and is turned into EX_VIEW_GROUP before it
// is stored. Other views, such as the tree, pass through unchanged.
TEST_F(LifecycleTest, TheGroupViewMenuItemAsDefaultViewBecomesTheGroupView) {
    ASSERT_TRUE(folder->vellSetDefaultView(8193));
    EXPECT_EQ(folder->vellQueryDefaultView(), EX_VIEW_GROUP);
    // The qualified call goes past the override to the parent's method, which answers with the
    // stored value.
    EXPECT_EQ(folder->VellFolder::vellQueryDefaultView(), EX_VIEW_GROUP) << "stored, not only answered";
    ASSERT_TRUE(folder->vellSetDefaultView(VELL_OPEN_TREE));
    EXPECT_EQ(folder->vellQueryDefaultView(), VELL_OPEN_TREE);
}

TEST_F(LifecycleTest, ContentsViewAttributesNotifyOpenViews) {
    auto& view = openView();
    ASSERT_TRUE(folder->vellSetFldrAttr(0x10, VELL_OPEN_TREE));
    // The tree view's attributes cause no message. This also shows that the messages checked below
    // come from the second call alone.
    EXPECT_TRUE(view.messages().empty());
    ASSERT_TRUE(folder->vellSetFldrAttr(0x10, VELL_OPEN_CONTENTS));
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_FOLDER_ATTR, EXM_BATCH_END}));
    EXPECT_EQ(view.received()[0].mp1, MPARAM(EX_PANE_CONTENTS));
}

// An open view alone is not enough for the font message: the same call is made first without a
// settings view in the use list, then with one.
TEST_F(LifecycleTest, AFontChangeNotifiesOnlyWhileTheSettingsViewIsOpen) {
    auto& view = openView();
    ASSERT_TRUE(folder->vellSetFldrFont("10.Sans", VELL_OPEN_CONTENTS));
    EXPECT_TRUE(view.messages().empty());
    // Stands in for an open settings view: an entry in the folder's use list with the right type
    // and view number, borrowing the window handle of the view opened above.
    VellViewUseItem settings{};
    settings.use.type = VELL_USAGE_OPENVIEW;
    settings.view.view = VELL_OPEN_SETTINGS;
    settings.view.handle = view.hwnd();
    ASSERT_TRUE(folder->vellAddToObjUseList(&settings.use));
    ASSERT_TRUE(folder->vellSetFldrFont("12.Sans", VELL_OPEN_CONTENTS));
    // The entry is a local variable, so it is taken off the list before it goes out of scope.
    folder->vellDeleteFromObjUseList(&settings.use);
    EXPECT_EQ(view.messages(), (std::vector<ULONG>{EXM_BATCH_BEGIN, EXM_FOLDER_FONT, EXM_BATCH_END}));
}

} // namespace
} // namespace htest
