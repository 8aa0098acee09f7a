// The folder's own pop-up menu, its choices and help, and objects dragged over and dropped on
// the folder outside its Group View.
#include "commands_fixture.h"
#include "host/ws/dragdrop.h"
#include "host/ws/help.h"

namespace vtest {
namespace {

using Texts = std::vector<std::string>;

// Adds only a builder of drag information, so a test can call the folder's vellDragOver and
// vellDrop directly instead of steering a mouse drag.
class FolderMenusTest : public CommandsTest {
protected:
    // Drag information of host objects (and, with plainText, one item of another kind after them).
    static VellDragInfo* dragOf(std::vector<VellObject*> objects, USHORT operation, bool plainText = false) {
        // The item count is fixed at allocation, so the plain text item must be counted here: two
        // objects with plainText make three slots, 0 and 1 for the objects and 2 for the text.
        VellDragInfo* info = VellAllocDragInfo(ULONG(objects.size() + (plainText ? 1 : 0)));
        info->usOperation = operation;
        ULONG i = 0;
        for (VellObject* o : objects) {
            VellDragItem item{};
            // The object's record goes into the item as an integer.
            item.ulItemID = uintptr_t(objectRecord(o));
            item.hstrType = VellCreateStrHandle("Program");
            item.hstrRMF = VellCreateStrHandle(VDRMF_OBJECT);
            VellSetDragItem(info, &item, i++);
        }
        // The loop left i at objects.size(), which is the last slot. This item names no object, so
        // its ulItemID stays zero.
        if (plainText) {
            VellDragItem item{};
            item.hstrType = VellCreateStrHandle("Plain Text");
            item.hstrRMF = VellCreateStrHandle("<DRM_TEXT,DRF_TEXT>");
            VellSetDragItem(info, &item, i);
        }
        // The caller owns the result and ends with VellFreeDragInfo, deleting the string handles
        // first when no drop has taken place.
        return info;
    }
};

TEST_F(FolderMenusTest, ThePopupGainsTheGroupItemsAndLosesCopy) {
    HWND menu = HostMenuStandIn::buildMenu(folder, 0, 0, false);
    Texts texts = menuTexts(menu);
    // Fatal, because the range of three below would run past the end of a shorter list.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(Texts(texts.begin(), texts.begin() + 3), (Texts{"Create ~group", "Create s~tandard groups", "~Open>"}));
    EXPECT_EQ(menuTexts(submenuOf(menu, 0x7001)).at(0), "~Group view");
    for (const std::string& t : texts) EXPECT_NE(t, "~Copy...");
    // Outside a Group View the host's view items stay.
    for (USHORT id : {USHORT(503), USHORT(4), USHORT(5), USHORT(309)})
        EXPECT_NE(VellSendMsg(menu, VMM_ITEMPOSITIONFROMID, VellMpFromShorts(id, TRUE), 0), VMIT_ERROR) << id;
    VellDestroyWindow(menu);
}

TEST_F(FolderMenusTest, ThePopupRaisedFromAGroupViewHasNoSortArrangeSelectOrRefresh) {
    HWND frame = open();
    // Passing the contents pane as the container is the only difference from the previous test's
    // menu.
    HWND menu = HostMenuStandIn::buildMenu(folder, 0, contentsPane(frame), false);
    for (USHORT id : {USHORT(503), USHORT(4), USHORT(5), USHORT(309), USHORT(0x7201)})
        EXPECT_EQ(VellSendMsg(menu, VMM_ITEMPOSITIONFROMID, VellMpFromShorts(id, TRUE), 0), VMIT_ERROR) << id;
    // An item that must stay shows that the misses above come from removal and not from an empty
    // menu.
    EXPECT_NE(VellSendMsg(menu, VMM_ITEMPOSITIONFROMID, VellMpFromShorts(32787, TRUE), 0), VMIT_ERROR);
    VellDestroyWindow(menu);
}

TEST_F(FolderMenusTest, MenuChoicesCreateAGroupAndOpenTheGroupView) {
    size_t before = groupTitles().size();
    EXPECT_TRUE(folder->vellMenuItemSelected(0, EXCMD_CREATE_GROUP));
    EXPECT_EQ(groupTitles().size(), before + 1);
    // Searching at position 0 alone makes this a prefix test: "Group 3" gives 0, while "My Group
    // 3" gives npos.
    EXPECT_EQ(groupTitles().back().rfind("Group ", 0), 0u) << groupTitles().back();
    // Both IDs must open the same view. The first frame is destroyed and settled before the second
    // choice, so the query cannot find a leftover window.
    for (ULONG id : {ULONG(25857), ULONG(8193)}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(folder->vellMenuItemSelected(0, id));
        HWND frame = folder->vellQueryOpenView(EX_VIEW_GROUP);
        EXPECT_NE(frame, 0u);
        VellDestroyWindow(frame);
        settle();
    }
    EXPECT_FALSE(folder->vellMenuItemSelected(0, 0x7103)) << "the host's own items go to the parent";
}

TEST_F(FolderMenusTest, MenuHelpShowsTheItemsPanelOrFallsBackToTheClassPanel) {
    struct Case {
        ULONG item;
        ULONG panel;
    };
    const Case cases[] = {
        {17927, 17927}, // its own panel
        {17922, 17922},
        {17941, 16908}, // the View menu's items share one panel
        {17942, 16908},
        {17943, 16908},
        {20000, 17925}, // no panel of that number: the class's
        {32787, 17925}, // the host's: the parent has no help here, so the class's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // TRUE is expected for the fallbacks as well: it means a panel was shown, not that the
        // item has one of its own.
        EXPECT_TRUE(folder->vellMenuItemHelpSelected(c.item));
        EXPECT_EQ(VellQueryHelpPanel(), c.panel);
    }
}

TEST_F(FolderMenusTest, HelpOnThePanesShowsTheirPanelsAndOnAnObjectItsOwn) {
    VellObject* x = objectInFolder("X");
    HWND frame = open();
    // Sent to the frame as a pane would notify it, with the pane's ID in the low half and the
    // notification in the high half. A zero second parameter means no object is under the cursor.
    VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(EXID_GROUP_PANE, VCN_HELP), 0);
    EXPECT_EQ(VellQueryHelpPanel(), 17920u);
    VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(USHORT(VFID_CLIENT), VCN_HELP), 0);
    EXPECT_EQ(VellQueryHelpPanel(), 32776u);
    // An object of the host's: its class's panel of the host's help, and no report of a fault.
    ULONG panel = 0;
    char library[260] = "";
    // The expected panel is asked of the object itself; without an answer, panel would stay 0 and
    // the later comparison would mean nothing.
    ASSERT_TRUE(x->vellQueryDefaultHelp(&panel, library));
    boxes->clear();
    VellSendMsg(frame, VM_CONTROL, VellMpFromShorts(USHORT(VFID_CLIENT), VCN_HELP), MPARAM(objectRecord(x)));
    EXPECT_EQ(boxes->count(), 0u);
    EXPECT_EQ(VellQueryHelpPanel(), panel);
    // If the two numbers were equal, the check above would also pass with the pane's panel still
    // showing.
    EXPECT_NE(panel, 32776u);
}

TEST_F(FolderMenusTest, ObjectsDroppedOnTheFolderJoinTheMiscGroup) {
    Group* tools = addGroup("Tools");
    Group* misc = folder->exQueryMiscGroup();
    VellObject* outside = newObject("Outside");
    VellObject* inside = objectInFolder("Inside");
    // Leaves Inside in Tools alone, so its place in Misc at the end can only come from the drop.
    folder->exRemoveObjectFromGroup(inside, misc);
    folder->exAddObjectToGroup(inside, tools);
    VellDragInfo* over = dragOf({outside}, VDO_DEFAULT);
    EXPECT_EQ(VellMpLoShort(folder->vellDragOver(0, over)), VDOR_DROP);
    // Hovering does not consume the drag information, so its strings are deleted by hand before
    // the block is freed.
    VellDeleteDragInfoStrHandles(over);
    VellFreeDragInfo(over);
    VellDragInfo* info = dragOf({outside, inside}, VDO_DEFAULT);
    boxes->clear();
    // One call, given the first item, deals with the whole drag: both objects end up in Misc. The
    // zero window stands for a drop outside any Group View.
    EXPECT_EQ(folder->vellDrop(0, info, VellQueryDragItemPtr(info, 0)), MRESULT(VDRR_COMPLETED));
    settle();
    EXPECT_EQ(outside->vellQueryFolder(), folder) << "moved in";
    EXPECT_EQ(members(misc), (Texts{"Outside", "Inside"}));
    EXPECT_EQ(members(tools), Texts{"Inside"}) << "it stays in its other groups";
    EXPECT_EQ(boxes->count(), 0u);
    // Only the block is freed here, since the drop has already deleted the string handles.
    VellFreeDragInfo(info);
}

TEST_F(FolderMenusTest, ADragMixingAnObjectWithPlainTextIsRefused) {
    VellObject* outside = newObject("Outside");
    VellDragInfo* info = dragOf({outside}, VDO_DEFAULT, true);
    // The previous test has the same kind of object accepted on its own, so the refusal comes from
    // the text item in slot 1.
    EXPECT_NE(VellMpLoShort(folder->vellDragOver(0, info)), VDOR_DROP);
    VellDeleteDragInfoStrHandles(info);
    VellFreeDragInfo(info);
}

} // namespace
} // namespace vtest
