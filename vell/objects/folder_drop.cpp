// Drops on a folder: which operation a drag of host objects means here, and carrying it out.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/objects/standard_ids.h"
#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "vell/objects/internal.h"

namespace {

std::vector<VellObject*> draggedObjects(VellDragInfo* info, bool* allObjects) {
    std::vector<VellObject*> out;
    *allObjects = true;
    for (ULONG i = 0; i < VellQueryDragItemCount(info); ++i) {
        VellDragItem* item = VellQueryDragItemPtr(info, i);
        VellObject* o = nullptr;
        if (item && VellVerifyRMF(item, VDRM_OBJECT, VDRF_OBJECT))
            o = VellQueryObject(VellQueryRecordObject(reinterpret_cast<VellRecordCore*>(item->ulItemID)));
        if (!o) {
            *allObjects = false;
            continue;
        }
        out.push_back(o);
    }
    return out;
}

dev_t deviceOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

bool isTrash(VellFolder* f) {
    HOBJECT trash = VellQueryObjectHandle(VELL_ID_SHREDDER);
    return trash && trash == f->vellQueryHandle();
}

// True when o is the folder itself or one of the folders above it.
bool holds(VellObject* o, VellFolder* f) {
    for (VellObject* up = f; up; up = up->vellQueryFolder())
        if (up == o) return true;
    return false;
}

// The operation a drag means for one object here. Files from another program are copied by
// default: that program is told its files were copied, so they stay where they are.
USHORT operationFor(VellFolder* here, VellObject* o, const VellDragInfo* info) {
    USHORT asked = info->usOperation;
    if (asked != VDO_DEFAULT) return asked;
    if (!info->hwndSource) return VDO_COPY;
    if (o->vellQueryStyle() & VELL_STYLE_TEMPLATE) return VDO_CREATE;
    auto* file = dynamic_cast<VellFileSystem*>(o);
    if (!file) return VDO_MOVE; // abstract objects live in the profile: a move is always cheap
    return deviceOf(file->vellQueryPath()) == deviceOf(here->vellQueryPath()) ? VDO_MOVE : VDO_COPY;
}

// Whether the object allows the operation into this folder.
bool allowed(VellFolder* here, VellObject* o, USHORT op) {
    ULONG style = o->vellQueryStyle();
    switch (op) {
    case VDO_MOVE: return !(style & VELL_STYLE_NOMOVE) && !holds(o, here) && o->vellQueryFolder() != here;
    case VDO_COPY: return !(style & VELL_STYLE_NOCOPY) && !holds(o, here);
    case VDO_LINK: return !(style & VELL_STYLE_NOSHADOW);
    case VDO_CREATE: return (style & VELL_STYLE_TEMPLATE) != 0;
    default: return false;
    }
}

} // namespace

MRESULT VellFolder::vellDragOver(HWND, void* dragInfo) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    bool all = false;
    std::vector<VellObject*> objs = info ? draggedObjects(info, &all) : std::vector<VellObject*>{};
    if (!all || objs.empty()) return VellMrFromDragOver(VDOR_NEVERDROP, 0);
    if (info->usOperation == VDO_UNKNOWN) return VellMrFromDragOver(VDOR_NODROPOP, 0);
    if (isTrash(this)) {
        for (VellObject* o : objs)
            if ((o->vellQueryStyle() & VELL_STYLE_NODELETE) || holds(o, this)) return VellMrFromDragOver(VDOR_NODROP, 0);
        return VellMrFromDragOver(VDOR_DROP, VDO_MOVE);
    }
    USHORT shown = operationFor(this, objs.front(), info);
    for (VellObject* o : objs)
        if (!allowed(this, o, operationFor(this, o, info))) return VellMrFromDragOver(VDOR_NODROPOP, shown);
    return VellMrFromDragOver(VDOR_DROP, shown);
}

MRESULT VellFolder::vellDrop(HWND, void* dragInfo, void*) {
    auto* info = static_cast<VellDragInfo*>(dragInfo);
    if (!info) return VDRR_ERROR;
    bool all = false;
    std::vector<VellObject*> objs = draggedObjects(info, &all);
    bool failed = !all;
    bool trash = isTrash(this);
    for (VellObject* o : objs) {
        if (trash) {
            failed |= holds(o, this) || !o->vellDelete();
            continue;
        }
        USHORT op = operationFor(this, o, info);
        if (!allowed(this, o, op)) {
            failed = true;
            continue;
        }
        switch (op) {
        case VDO_MOVE: failed |= !o->vellMoveObject(this); break;
        case VDO_COPY: failed |= !o->vellCopy(this, FALSE); break;
        case VDO_LINK: failed |= !o->vellCreateShadow(this, FALSE); break;
        case VDO_CREATE: failed |= !o->vellCreateFromTemplate(this, FALSE); break;
        default: failed = true; break;
        }
    }
    VellDeleteDragInfoStrHandles(info);
    return failed ? VDRR_ERROR : VDRR_COMPLETED;
}
