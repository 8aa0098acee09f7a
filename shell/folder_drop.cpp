// Objects dragged over and dropped on the folder outside its Group Views (those go to the view's
// drop routine first, view/folder_hooks.cpp): drops on the folder's icon or into the host's own
// views of it join the misc group.
#include "host/objects/records.h"
#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "model/support.h"
#include "shell/hooks.h"

namespace {

const char* const LOC_DROP = "Vantrel: vellDrop";

VellObject* objectOf(VellDragItem* item) {
    auto* record = item ? reinterpret_cast<VellRecordCore*>(item->ulItemID) : nullptr;
    return record ? VellQueryObject(VellQueryRecordObject(record)) : nullptr;
}

} // namespace

MRESULT ExFolderDragOver(ExVantrel* folder, HWND container, void* dragInfo) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VellMrFromDragOver(VDOR_NODROP, VDO_MOVE);
    MRESULT answer = folder->VellFolder::vellDragOver(container, dragInfo);
    USHORT indicator = VellMpLoShort(answer), operation = VellMpHiShort(answer);
    // Only host objects may come in: anything else refuses the whole drag.
    for (ULONG i = 0, n = VellQueryDragItemCount(info); indicator == VDOR_DROP && i < n; ++i)
        if (!VellVerifyRMF(VellQueryDragItemPtr(info, i), VDRM_OBJECT, VDRF_OBJECT)) indicator = VDOR_NODROP;
    return VellMrFromDragOver(indicator, operation);
}

MRESULT ExFolderDrop(ExVantrel* folder, void* dragInfo) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VDRR_ERROR;
    MRESULT result = VDRR_ERROR;
    if (Group* misc = folder->exQueryMiscGroup()) {
        result = VDRR_COMPLETED;
        for (ULONG i = 0, n = VellQueryDragItemCount(info); i < n; ++i) {
            if (info->usOperation == VDO_UNKNOWN) continue;
            VellObject* o = objectOf(VellQueryDragItemPtr(info, i));
            VellObject* made = nullptr;
            switch (o ? info->usOperation : 0) {
            case VDO_COPY:
                made = o->vellCopy(folder, TRUE);
                break;
            case VDO_MOVE:
            case VDO_DEFAULT:
                // A move the host refuses leaves the object where it is: it cannot join a group here.
                made = o->vellQueryFolder() == folder || o->vellMoveObject(folder) ? o : nullptr;
                break;
            case VDO_LINK:
                made = o->vellCreateShadow(folder, TRUE);
                break;
            case VDO_CREATE:
                made = o->vellCreateFromTemplate(folder, TRUE);
                break;
            default:
                break;
            }
            // Content tracking may have placed an object that moved in there already.
            if (EX_ASSERT_NONNULL(made, LOC_DROP) && !folder->exGroupObjectListIncludes(misc, made->vellQueryHandle()))
                folder->exAddObjectToGroup(made, misc);
        }
    }
    VellDeleteDragInfoStrHandles(info);
    return result;
}
