// Object drags between views and with other programs (the window system turns files from other
// programs into object items, and object items leaving into their paths).
#include "vell/shell/object_drag.h"

#include <string>
#include <vector>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/dragdrop.h"
#include "host/ws/queue.h"
#include "vell/shell/view_frame.h"

namespace vell::shell {

namespace {

// The object a drop on a record goes to: a shadow stands for its original.
VellObject* dropTarget(HWND frame, const VellCnrDragInfo* d) {
    VellObject* o = d && d->pRecord ? VellQueryObject(VellQueryRecordObject(d->pRecord)) : VellQueryViewObject(frame);
    // A shadow may point at another shadow, so up to four are followed; the bound also ends a ring
    // of them. A shadow without an original gives null, which the callers check.
    for (int i = 0; i < 4; ++i) {
        auto* s = dynamic_cast<VellShadow*>(o);
        if (!s) break;
        o = s->vellQueryShadowedObject();
    }
    return o;
}

void fillItem(VellDragItem* item, HWND client, VellObject* o) {
    item->hwndItem = client;
    // The item ID is the record's address, not a handle: startObjectDrag casts it back for the
    // emphasis and the icon.
    item->ulItemID = uintptr_t(VellQueryObjectRecord(o->vellQueryHandle()));
    item->hstrType = VellCreateStrHandle(dynamic_cast<VellFileSystem*>(o) ? VDRT_FILE : "Object");
    item->hstrRMF = VellCreateStrHandle(VDRMF_OBJECT);
    // An object that is no file keeps its title as the name and an empty container.
    std::string dir, name = o->vellQueryTitle();
    if (auto* f = dynamic_cast<VellFileSystem*>(o)) {
        std::string p = f->vellQueryPath();
        // "/home/a/b.txt" splits into "/home/a/" and "b.txt". Without a slash, npos + 1 is 0, so
        // the container is empty and the whole path is the name.
        dir = p.substr(0, p.find_last_of('/') + 1);
        name = p.substr(p.find_last_of('/') + 1);
    }
    item->hstrContainerName = VellCreateStrHandle(dir.c_str());
    item->hstrSourceName = VellCreateStrHandle(name.c_str());
    item->hstrTargetName = VellCreateStrHandle(name.c_str());
    ULONG style = o->vellQueryStyle();
    // Three style bits forbid and one grants: a style of only VELL_STYLE_NOMOVE gives copyable and
    // linkable, while createable needs VELL_STYLE_TEMPLATE.
    item->fsSupportedOps = USHORT((style & VELL_STYLE_NOCOPY ? 0 : VDO_COPYABLE) | (style & VELL_STYLE_NOMOVE ? 0 : VDO_MOVEABLE) |
                                  (style & VELL_STYLE_NOSHADOW ? 0 : VDO_LINKABLE) |
                                  (style & VELL_STYLE_TEMPLATE ? VDO_CREATEABLE : 0));
    if (dynamic_cast<VellFolder*>(o)) item->fsControl |= VDC_CONTAINER;
}

} // namespace

bool startObjectDrag(HWND frame, const VellCnrDragInit* init) {
    if (!init || !init->pRecord || !VellQueryViewObject(frame)) return false;
    HWND client = init->hwndCnr;
    std::vector<VellObject*> objs = selectedObjects(client, init->pRecord);
    if (objs.empty()) return false;
    VellDragInfo* info = VellAllocDragInfo(ULONG(objs.size()));
    if (!info) return false;
    std::vector<VellRecordCore*> marked;
    for (size_t i = 0; i < objs.size(); ++i) {
        fillItem(VellQueryDragItemPtr(info, ULONG(i)), client, objs[i]);
        auto* r = reinterpret_cast<VellRecordCore*>(VellQueryDragItemPtr(info, ULONG(i))->ulItemID);
        // Only records that took the source emphasis are kept, so the same ones lose it after the
        // drag.
        if (VellSendMsg(client, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(TRUE, VCRA_SOURCE))) marked.push_back(r);
    }
    VellDragImage image{};
    image.cb = sizeof image;
    image.fl = VDRG_ICON;
    // The first item's icon stands for the whole drag, however many objects it carries; without a
    // record there is no image handle.
    image.hImage = VellQueryDragItemPtr(info, 0)->ulItemID
                       ? reinterpret_cast<VellRecordCore*>(VellQueryDragItemPtr(info, 0)->ulItemID)->hptrIcon
                       : 0;
    // Returns when the drag has ended, so the emphasis can be taken off and the info freed below.
    VellDrag(client, info, &image, 1);
    for (VellRecordCore* r : marked)
        VellSendMsg(client, VCM_SETRECORDEMPHASIS, MPARAM(r), VellMpFromShorts(FALSE, VCRA_SOURCE));
    // A target deletes the strings it was given; after a drag nobody took, they are ours to delete.
    VellDeleteDragInfoStrHandles(info);
    VellFreeDragInfo(info);
    // True says that a drag ran, not that a target took it.
    return true;
}

MRESULT objectDragOver(HWND frame, HWND client, const VellCnrDragInfo* over) {
    VellObject* target = dropTarget(frame, over);
    // dropTarget accepts a null over and falls back to the view's object, so the target alone does
    // not prove there is drag info.
    if (!target || !over || !over->pDragInfo) return VellMrFromDragOver(VDOR_NODROP, 0);
    return target->vellDragOver(client, over->pDragInfo);
}

MRESULT objectDrop(HWND frame, HWND client, const VellCnrDragInfo* drop) {
    VellObject* target = dropTarget(frame, drop);
    if (!target || !drop || !drop->pDragInfo) return VDRR_NONE;
    // The target gets the whole drag info along with its first item.
    return target->vellDrop(client, drop->pDragInfo, VellQueryDragItemPtr(drop->pDragInfo, 0));
}

} // namespace vell::shell
