// What the group pane reports beyond emphasis and opening: the end of title editing, the context
// menu, and the stages of a drag, where groups travel with the private type "EXT_GROUP" and
// are reordered by dropping them between records.
#include <cstring>

#include "host/ws/dragdrop.h"
#include "host/ws/help.h"
#include "host/ws/menu.h"
#include "host/ws/pointer.h"
#include "model/support.h"
#include "shell/library.h"
#include "view/group_view.h"

namespace {

const char* const LOC_GROUP_CONTROL = "Vantrel: VantrelGroupControl";

// A null after starts the search at the pane's first record. Passing each result back in walks all
// records with that emphasis until null ends the loop.
VellRecordCore* nextWith(HWND pane, VellRecordCore* after, ULONG emphasis) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORDEMPHASIS, after ? MPARAM(after) : MPARAM(VCMA_FIRST), emphasis));
}

// The attributes in the record are read only after the pane has answered the query for this
// record, and a failed query counts as not selected.
bool isSelected(HWND pane, VellRecordCore* r) {
    return r && VellSendMsg(pane, VCM_QUERYRECORDINFO, MPARAM(&r), 1) && (r->flRecordAttr & VCRA_SELECTED);
}

VellRecordCore* firstRecord(HWND pane) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
}

VellRecordCore* previousRecord(HWND pane, VellRecordCore* r) {
    return reinterpret_cast<VellRecordCore*>(
        VellSendMsg(pane, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QPREV, VCMA_ITEMORDER)));
}

} // namespace

BOOL ExIsGroupDrag(VellDragInfo* info) {
    VellDragItem* first = info ? VellQueryDragItemPtr(info, 0) : nullptr;
    return first && VellVerifyType(first, EX_GROUP_DRAG_TYPE);
}

// The marker for the front is tested first because it is not a record. With the order A, B, C and
// B dragged first, after A and after B are refused, while after C and the front are accepted.
// Further dragged records are not looked at.
BOOL ExIsOrderedPositionRefused(HWND pane, VellRecordCore* firstDragged, VellRecordCore* after) {
    if (after == VCMA_FIRST) return firstRecord(pane) == firstDragged;
    return after == firstDragged || after == previousRecord(pane, firstDragged);
}

// The new text is read from the edit field and handed to the model; the record's own copy is not
// touched here. A refused title only sounds the alarm, and the group keeps the title it had.
MRESULT ExGroupTitleEdited(ExViewState* view, VellCnrEditData* edit) {
    if (!edit || !edit->pRecord) return 0;
    if (edit->cbText > EX_TITLE_SIZE) {
        VellAlarm(VWA_NOTE);
        return 0;
    }
    char text[EX_TITLE_SIZE] = "";
    if (HWND field = VellWindowFromId(view->groupPane, VCID_EDIT)) VellQueryWindowText(field, sizeof text, text);
    text[EX_TITLE_SIZE - 1] = '\0';
    Group* group = reinterpret_cast<ExGroupRecord*>(edit->pRecord)->group;
    Group* misc = view->folder->exQueryMiscGroup();
    // No other group may take the misc group's title: it is how the misc group is found again.
    if (group != misc && misc && misc->title && std::strcmp(text, misc->title) == 0) {
        VellAlarm(VWA_NOTE);
        return 0;
    }
    view->folder->exSetGroupTitle(group, text);
    return 0;
}

// A null record means the menu of the pane itself, kept apart from the record menu. The source
// emphasis set here stays on while the menu is up; the frame takes it off when the menu ends.
void ExGroupContextMenu(HWND frame, ExViewState* view, VellRecordCore* record) {
    view->menuRecord = record;
    ExGroupSourceEmphasis(frame, record, TRUE);
    HWND* kept = record ? &view->groupRecordMenu : &view->groupPaneMenu;
    // Each handle is kept from one request to the next, so the previous menu must be destroyed
    // before its handle is overwritten.
    if (*kept) VellDestroyWindow(*kept);
    *kept = ExBuildGroupMenu(view->folder, record ? EXMENU_GROUP_RECORD : EXMENU_GROUP_PANE, frame, view->groupPane,
                             view->contentsPane, record, TRUE);
}

// Dragging a selected record takes the whole selection along; dragging an unselected one takes
// that record alone. With three groups selected, a drag from one of them carries 3 items, and a
// drag from a fourth, unselected group carries 1.
void ExDragGroups(HWND frame, ExViewState* view, VellRecordCore* record) {
    if (!record) return;
    HWND pane = view->groupPane;
    ExGroupSourceEmphasis(frame, record, TRUE);
    bool selected = isSelected(pane, record);
    ULONG count = 0;
    // The selection is walked twice: here to size the drag structure, and below to fill it.
    if (selected)
        for (VellRecordCore* r = nextWith(pane, nullptr, VCRA_SELECTED); r; r = nextWith(pane, r, VCRA_SELECTED)) ++count;
    else
        count = 1;
    VellDragInfo* info = VellAllocDragInfo(count);
    if (!EX_ASSERT_NONNULL(info, LOC_GROUP_CONTROL)) return;
    info->usOperation = VDO_MOVE;
    HSTR type = VellCreateStrHandle(EX_GROUP_DRAG_TYPE);
    HSTR rmf = VellCreateStrHandle(EX_GROUP_DRAG_RMF);
    ULONG index = 0;
    // The index bound keeps the filling within the count allocated above. For an unselected record
    // the step yields null, so the loop runs once.
    for (VellRecordCore* r = selected ? nextWith(pane, nullptr, VCRA_SELECTED) : record; r && index < count;
         r = selected ? nextWith(pane, r, VCRA_SELECTED) : nullptr) {
        VellDragItem item{};
        item.hwndItem = pane;
        // The item's id is the record's address, which ExGroupDragAfter casts back. It has meaning
        // only for the pane the record belongs to.
        item.ulItemID = uintptr_t(r);
        item.hstrType = type;
        item.hstrRMF = rmf;
        item.fsSupportedOps = VDO_MOVEABLE;
        VellSetDragItem(info, &item, index++);
    }
    VellDragImage image{sizeof image, VDRG_ICON, count == 1 ? exLib.groupIcon : exLib.groupsDragImage,
                        -(exLib.cxIcon / 4), exLib.cyIcon / 4};
    // A zero target means the drag ended without a drop. Only then are the emphasis and the
    // strings cleaned up here. All items share the one pair of strings, so each is deleted once.
    HWND target = VellDrag(pane, info, &image, 1);
    if (!target) {
        ExGroupSourceEmphasis(frame, nullptr, FALSE);
        // Nobody took the strings over.
        VellDeleteStrHandle(type);
        VellDeleteStrHandle(rmf);
    }
    VellFreeDragInfo(info);
}

// Both the item's window and the drag's source must be this very pane, so groups from another view
// are refused. Those tests come before the item's id is used as a record, and the order of the
// conditions must keep it so.
MRESULT ExGroupDragAfter(ExViewState* view, const VellCnrDragInfo* n) {
    VellDragInfo* info = n ? n->pDragInfo : nullptr;
    VellDragItem* first = info ? VellQueryDragItemPtr(info, 0) : nullptr;
    // Groups carry only the move operation: without a modifier key the operation is move too.
    bool accepted = first && first->hwndItem == view->groupPane && info->hwndSource == view->groupPane &&
                    VellVerifyType(first, EX_GROUP_DRAG_TYPE) &&
                    (info->usOperation == VDO_MOVE || info->usOperation == VDO_DEFAULT) && n->pRecord &&
                    !ExIsOrderedPositionRefused(view->groupPane, reinterpret_cast<VellRecordCore*>(first->ulItemID),
                                                n->pRecord);
    // A refusal also clears the position remembered from an earlier accepted one.
    view->dragAfterRecord = accepted ? n->pRecord : nullptr;
    return VellMrFromDragOver(accepted ? VDOR_DROP : VDOR_NODROP, VDO_MOVE);
}

// This answers for a drag over a record, not between two. Groups are refused here, since they can
// only be dropped between records; other objects are put to the folder's vellDragOver with the
// group pane as the container.
MRESULT ExGroupDragOver(ExViewState* view, const VellCnrDragInfo* n) {
    view->dragAfterRecord = nullptr;
    if (!n || !n->pDragInfo || ExIsGroupDrag(n->pDragInfo) || !n->pRecord)
        return VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
    return view->folder->vellDragOver(view->groupPane, n->pDragInfo);
}


