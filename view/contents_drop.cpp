// Every drop that changes groups or their members: groups reordered in the group pane, objects
// dropped on a group record or into the contents pane, members reordered in the displayed group.
// One change batch per drop, so open views hear of it once.
#include "host/ws/dragdrop.h"
#include "model/support.h"
#include "view/group_view.h"

namespace {

const char* const LOC_DROP = "Vantrel: ExContentsDrop";

// What the fault path must undo, kept where the guard reaches it.
struct DropFrame : ExGuardFrame {
    volatile bool batchOpen = false;
    volatile bool finished = false;
};

Group* groupOf(VellRecordCore* r) {
    return r && r != VCMA_FIRST && r != VCMA_END ? reinterpret_cast<ExGroupRecord*>(r)->group : nullptr;
}

VellObject* objectOfRecord(VellRecordCore* r) {
    return r && r != VCMA_FIRST && r != VCMA_END ? VellQueryObject(VellQueryRecordObject(r)) : nullptr;
}

VellObject* objectOfItem(VellDragItem* item) {
    if (!item || !VellVerifyRMF(item, VDRM_OBJECT, VDRF_OBJECT)) return nullptr;
    return objectOfRecord(reinterpret_cast<VellRecordCore*>(item->ulItemID));
}

// The member an object dropped from anywhere becomes, by the drop's operation; NULL when there is
// none (an operation not known here, or the host did not deliver it).
VellObject* newMember(ExVantrel* folder, VellObject* object, USHORT operation, bool fromOtherProgram) {
    if (!object) return nullptr;
    // Files another program drags in are copied unless a move is asked for, as the host's folders
    // take them: that program keeps what it dragged.
    if (operation == VDO_DEFAULT && fromOtherProgram) operation = VDO_COPY;
    switch (operation) {
    case VDO_COPY:
        return object->vellCopy(folder, TRUE);
    case VDO_LINK:
        return object->vellCreateShadow(folder, TRUE);
    case VDO_CREATE:
        return object->vellCreateFromTemplate(folder, TRUE);
    case VDO_DEFAULT:
    case VDO_MOVE:
        if (object->vellQueryFolder() != folder && !object->vellMoveObject(folder)) return nullptr;
        return object;
    default:
        return nullptr;
    }
}

void dropGroups(HWND frame, ExViewState* view, VellDragInfo* info) {
    ExVantrel* folder = view->folder;
    ExGroupSourceEmphasis(frame, nullptr, FALSE);
    Group* after = groupOf(view->dragAfterRecord);
    for (ULONG i = 0, n = VellQueryDragItemCount(info); i < n; ++i) {
        VellDragItem* item = VellQueryDragItemPtr(info, i);
        Group* g = groupOf(reinterpret_cast<VellRecordCore*>(item->ulItemID));
        if (!g) continue;
        folder->exMoveGroupAfter(g, after);
        after = g;
    }
}

void dropMembers(ExViewState* view, HWND contentsPane, VellDragInfo* info, VellRecordCore* targetRecord,
                 VellRecordCore* displayedRecord) {
    ExVantrel* folder = view->folder;
    Group* target = groupOf(targetRecord);
    Group* shown = groupOf(displayedRecord);
    bool fromHere = info->hwndSource == contentsPane;
    USHORT op = info->usOperation;
    VellRecordCore* afterRecord = view->contentsDragAfterRecord;
    VellObject* after = objectOfRecord(afterRecord);
    ULONG n = VellQueryDragItemCount(info);
    if (afterRecord && (op == VDO_MOVE || op == VDO_DEFAULT) && fromHere) {
        for (ULONG i = 0; i < n; ++i) {
            VellObject* o = objectOfItem(VellQueryDragItemPtr(info, i));
            if (!o) continue;
            folder->exMoveGroupObjectAfter(shown, o, after);
            after = o;
        }
        return;
    }
    for (ULONG i = 0; i < n; ++i) {
        VellObject* o = objectOfItem(VellQueryDragItemPtr(info, i));
        if (op == VDO_MOVE && fromHere) {
            if (!EX_ASSERT_TRUE(o && folder->exRemoveObjectFromGroup(o, shown), LOC_DROP)) continue;
            if (!folder->exGroupObjectListIncludes(target, o->vellQueryHandle())) folder->exAddObjectToGroup(o, target);
            continue;
        }
        if (op == VDO_UNKNOWN) continue;
        VellObject* made = newMember(folder, o, op, info->hwndSource == 0);
        if (!EX_ASSERT_NONNULL(made, LOC_DROP)) continue;
        // A member already (dropped on its own group): it keeps its place unless one is asked for.
        if (!folder->exGroupObjectListIncludes(target, made->vellQueryHandle())) folder->exAddObjectToGroup(made, target);
        if (afterRecord && targetRecord == displayedRecord) {
            folder->exMoveGroupObjectAfter(shown, made, after);
            after = made;
        }
    }
}

} // namespace

LONG ExContentsDrop(ExVantrel* folder, HWND contentsPane, VellDragInfo* info, VellRecordCore* targetRecord,
                    VellRecordCore* displayedRecord) {
    HWND frame = VellQueryWindow(contentsPane, VQW_PARENT);
    ExViewState* view = ExViewStateOf(frame);
    if (!view || !info) return -1;
    DropFrame f;
    ExGuarded(__LINE__, f, [&]() {
        folder->exBeginChanges();
        f.batchOpen = true;
        if (ExIsGroupDrag(info) && view->dragAfterRecord) {
            dropGroups(frame, view, info);
        } else {
            if (targetRecord == displayedRecord) VellEnableWindowUpdate(contentsPane, FALSE);
            dropMembers(view, contentsPane, info, targetRecord, displayedRecord);
        }
        f.finished = true;
    });
    // Also after a fault: the drop is over, its batch is closed and the pane shows again.
    VellDeleteDragInfoStrHandles(info);
    view->dragAfterRecord = nullptr;
    view->contentsDragAfterRecord = nullptr;
    VellShowWindow(contentsPane, TRUE);
    if (f.batchOpen) folder->exEndChanges();
    return f.finished ? LONG(VDRR_COMPLETED) : -1;
}
