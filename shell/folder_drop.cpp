// Objects dragged over and dropped on the folder: drops inside one of its Group Views go to the
// view's drop routine; drops on the folder's icon or into the host's own views of it join the
// misc group.
#include "host/ws/dragdrop.h"
#include "model/model.h"
#include "view/group_view.h"

namespace {

const char* const LOC_DROP = "Vantrel: vellDrop";

// The frame of the folder's first open Group View that holds the container, or 0.
HWND groupViewHolding(ExVantrel* folder, HWND container) {
    for (VellUseItem* u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = folder->vellFindUseItem(VELL_USAGE_OPENVIEW, u)) {
        const VellViewItem& v = reinterpret_cast<VellViewUseItem*>(u)->view;
        if (v.view == EX_VIEW_GROUP && container && VellIsChild(container, v.handle)) return v.handle;
    }
    return 0;
}

VellObject* objectOf(VellDragItem* item) {
    auto* record = item ? reinterpret_cast<VellRecordCore*>(item->ulItemID) : nullptr;
    return record ? VellQueryObject(VellQueryRecordObject(record)) : nullptr;
}

} // namespace

MRESULT ExVantrel::vellDragOver(HWND container, void* dragInfo) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
    if (HWND frame = groupViewHolding(this, container)) {
        ExViewState* view = ExViewStateOf(frame);
        if (view && info->hwndSource == VellWindowFromId(frame, VFID_CLIENT) &&
            (info->usOperation == VDO_MOVE || info->usOperation == VDO_DEFAULT) && container == view->groupPane)
            return VellMrFromDragOver(VDOR_DROP, VDO_MOVE);
    }
    MRESULT answer = VellFolder::vellDragOver(container, dragInfo);
    USHORT indicator = VellMpLoShort(answer), operation = VellMpHiShort(answer);
    // Only host objects may come in: anything else refuses the whole drag.
    for (ULONG i = 0, n = VellQueryDragItemCount(info); indicator == VDOR_DROP && i < n; ++i)
        if (!VellVerifyRMF(VellQueryDragItemPtr(info, i), VDRM_OBJECT, VDRF_OBJECT)) indicator = VDOR_NODROP;
    return VellMrFromDragOver(indicator, operation);
}

MRESULT ExVantrel::vellDrop(HWND container, void* dragInfo, void*) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VDRR_ERROR;
    if (HWND frame = groupViewHolding(this, container)) {
        ExViewState* view = ExViewStateOf(frame);
        auto* shown = view ? reinterpret_cast<VellRecordCore*>(VellSendMsg(
                                 view->groupPane, VCM_QUERYRECORDEMPHASIS, MPARAM(VCMA_FIRST), VCRA_INUSE))
                           : nullptr;
        if (!EX_ASSERT_NONNULL(shown, LOC_DROP)) return VDRR_ERROR;
        return MRESULT(ExContentsDrop(this, container, info, shown, shown));
    }
    MRESULT result = VDRR_ERROR;
    if (Group* misc = exQueryMiscGroup()) {
        result = VDRR_COMPLETED;
        for (ULONG i = 0, n = VellQueryDragItemCount(info); i < n; ++i) {
            if (info->usOperation == VDO_UNKNOWN) continue;
            VellObject* o = objectOf(VellQueryDragItemPtr(info, i));
            VellObject* made = nullptr;
            switch (o ? info->usOperation : 0) {
            case VDO_COPY:
                made = o->vellCopy(this, TRUE);
                break;
            case VDO_MOVE:
            case VDO_DEFAULT:
                // A move the host refuses leaves the object where it is: it cannot join a group here.
                made = o->vellQueryFolder() == this || o->vellMoveObject(this) ? o : nullptr;
                break;
            case VDO_LINK:
                made = o->vellCreateShadow(this, TRUE);
                break;
            case VDO_CREATE:
                made = o->vellCreateFromTemplate(this, TRUE);
                break;
            default:
                break;
            }
            // Content tracking may have placed an object that moved in there already.
            if (EX_ASSERT_NONNULL(made, LOC_DROP) && !exGroupObjectListIncludes(misc, made->vellQueryHandle()))
                exAddObjectToGroup(made, misc);
        }
    }
    VellDeleteDragInfoStrHandles(info);
    return result;
}
