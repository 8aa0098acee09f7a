// An object's records in containers and the frames registered as its views.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "host/shell/views.h"
#include "host/ws/container.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/objects/internal.h"
#include "vell/objects/views.h"

using namespace vellmodel;

namespace vellmodel {
namespace {
std::mutex g_viewsMu;
std::map<HWND, VellObject*> g_views; // registered frame -> its object
AttachViewFrame g_attach = nullptr;
std::atomic<OpenHostView> g_open{nullptr};
std::atomic<FolderWatcher> g_watch{nullptr};
std::atomic<TitleWatcher> g_titleWatch{nullptr};
} // namespace

void setTitleWatcher(TitleWatcher watch) { g_titleWatch = watch; }
void titleChanged(VellObject* object) {
    TitleWatcher w = g_titleWatch.load();
    if (!w || !object) return;
    HOBJECT h;
    {
        std::lock_guard lk(I(object).mu);
        h = I(object).handle;
    }
    if (h) w(h); // an object without a handle has no record and no view yet
}

std::string composeViewTitle(const std::string& objectTitle, const std::string& viewTitle) {
    return viewTitle.empty() ? objectTitle : objectTitle + " - " + viewTitle;
}

void retitleViews(VellObject* o) {
    std::string title;
    std::vector<std::pair<HWND, std::string>> views;
    {
        std::lock_guard lk(I(o).mu);
        title = I(o).title;
        views.assign(I(o).views.begin(), I(o).views.end());
    }
    for (auto& [frame, viewTitle] : views) VellSetWindowText(frame, composeViewTitle(title, viewTitle).c_str());
}

void setOpenHostView(OpenHostView open) { g_open = open; }
void setFolderWatcher(FolderWatcher watch) { g_watch = watch; }
void folderChanged(VellFolder* folder, ULONG what) {
    if (FolderWatcher w = g_watch.load()) w(folder, what);
}
OpenHostView openHostView() { return g_open; }

void setAttachViewFrame(AttachViewFrame attach) {
    std::lock_guard lk(g_viewsMu);
    g_attach = attach;
}

VellObject* viewObject(HWND frame) {
    std::lock_guard lk(g_viewsMu);
    auto it = g_views.find(frame);
    return it == g_views.end() ? nullptr : forThisScope(it->second);
}

void forgetView(HWND frame) {
    VellObject* o = nullptr;
    {
        std::lock_guard lk(g_viewsMu);
        auto it = g_views.find(frame);
        if (it == g_views.end()) return;
        o = it->second;
        g_views.erase(it);
    }
    {
        std::lock_guard lk(I(o).mu);
        I(o).views.erase(frame);
    }
    releaseAtScopeEnd(o); // the registration's count
}

std::vector<HWND> registeredViews() {
    std::lock_guard lk(g_viewsMu);
    std::vector<HWND> out;
    for (auto& [frame, o] : g_views) out.push_back(frame);
    return out;
}

// The object is destroyed: its frames close, and none of them names it any more.
void closeViewsOf(VellObject* o) {
    std::vector<HWND> frames;
    {
        std::lock_guard lk(g_viewsMu);
        for (auto it = g_views.begin(); it != g_views.end();)
            if (it->second == o) {
                frames.push_back(it->first);
                it = g_views.erase(it);
            } else {
                ++it;
            }
    }
    {
        std::lock_guard lk(I(o).mu);
        I(o).views.clear();
    }
    for (HWND f : frames) {
        VellPostMsg(f, VM_CLOSE, 0, 0);
        releaseAtScopeEnd(o); // the registration's count
    }
}

} // namespace vellmodel

VellObject* VellQueryViewObject(HWND frame) { return viewObject(frame); }

BOOL VellObject::vellRegisterView(HWND frame, const char* viewTitle) {
    if (!frame || !VellIsWindow(frame)) return FALSE;
    AttachViewFrame attach;
    bool first;
    {
        std::lock_guard lk(g_viewsMu);
        auto [it, fresh] = g_views.emplace(frame, this);
        if (!fresh && it->second != this) return FALSE; // a frame is the view of one object
        first = fresh;
        if (fresh) hold(this); // a registered frame keeps its object's instance
        attach = g_attach;
    }
    std::string title;
    {
        std::lock_guard lk(impl_->mu);
        impl_->views[frame] = viewTitle ? viewTitle : "";
        title = composeViewTitle(impl_->title, impl_->views[frame]);
    }
    // The object's title leads, so that two views of one kind on two objects read apart.
    VellSetWindowText(frame, title.c_str());
    if (first && attach) attach(this, frame);
    return TRUE;
}

// --- records ------------------------------------------------------------------------------------------

namespace {
// Whether u is an object's note of its record in container.
bool isRecordNote(const VellUseItem* u, HWND container) {
    return u->type == VELL_USAGE_RECORD && reinterpret_cast<const VellRecordUseItem*>(u)->container == container;
}

VellRecordUseItem* recordItem(VellObject* o, HWND container) {
    for (VellUseItem* u = o->vellFindUseItem(VELL_USAGE_RECORD, nullptr); u;
         u = o->vellFindUseItem(VELL_USAGE_RECORD, u))
        if (isRecordNote(u, container)) return reinterpret_cast<VellRecordUseItem*>(u);
    return nullptr;
}

// The link to the object's note of its record in container, or NULL. Under the object's lock.
VellUseItem** recordLinkLocked(VellObject* o, HWND container) {
    for (VellUseItem** p = &I(o).useList; *p; p = &(*p)->next)
        if (isRecordNote(*p, container)) return p;
    return nullptr;
}

// A note that rec stands for its object in container, not yet on any use list.
VellRecordUseItem* newRecordNote(HWND container, VellRecordCore* rec) {
    auto* item = new VellRecordUseItem{};
    item->use.type = VELL_USAGE_RECORD;
    item->container = container;
    item->record = rec;
    return item;
}

// Links note (a record item for container) into the object's use list unless the object has a
// note for container already: false then, and the list is unchanged. One lock, one walk.
bool noteRecordUnlessShown(VellObject* o, HWND container, VellUseItem* note) {
    std::lock_guard lk(I(o).mu);
    VellUseItem** tail = &I(o).useList;
    for (; *tail; tail = &(*tail)->next)
        if (isRecordNote(*tail, container)) return false;
    note->next = nullptr;
    *tail = note;
    hold(o); // each use item keeps the instance (vellAddToObjUseList's rule)
    return true;
}

// Notes on the object that its record stands in container (vellCnrRemoveObject takes it back).
void noteRecord(VellObject* o, HWND container, VellRecordCore* rec) {
    o->vellAddToObjUseList(&newRecordNote(container, rec)->use);
}
} // namespace

VellRecordCore* VellObject::vellCnrInsertObject(HWND container, VellRecordCore* after) {
    if (!container || recordItem(this, container)) return nullptr;
    HOBJECT h = vellQueryHandle();
    VellRecordCore* rec = h ? VellQueryObjectRecord(h) : nullptr;
    if (!rec) return nullptr;
    VellRecordInsert ins{};
    ins.cb = sizeof ins;
    ins.pRecordOrder = after ? after : VCMA_END;
    ins.zOrder = VCMA_TOP;
    ins.cRecordsInsert = 1;
    ins.fInvalidateRecord = TRUE;
    if (!VellSendMsg(container, VCM_INSERTRECORD, MPARAM(rec), MPARAM(&ins))) return nullptr;
    noteRecord(this, container, rec);
    return rec;
}

ULONG VellObject::vellCnrInsertObjects(HWND container, VellRecordCore* after, VellObject* const* objects, ULONG count,
                                       VellRecordCore** records) {
    if (records) std::fill(records, records + count, nullptr);
    if (!container || !objects || count == 0) return 0;
    // A handle once given never changes, so it is read without the object's lock; a file's handle
    // is made when first asked.
    std::vector<HOBJECT> handles(count);
    for (ULONG i = 0; i < count; ++i) handles[i] = objects[i] ? objects[i]->vellQueryHandle() : 0;
    std::vector<VellRecordCore*> found(count);
    VellQueryObjectRecords(handles.data(), count, found.data());
    // Whether each object is shown there already and, when not, its note of the record, under one
    // lock of the object: a 10,000-member fill touches every object once here instead of twice.
    // Notes of records the container then refuses are taken back below.
    std::vector<VellRecordCore*> chain;
    std::vector<ULONG> chainFrom;
    std::vector<VellRecordUseItem*> notes;
    chain.reserve(count);
    chainFrom.reserve(count);
    notes.reserve(count);
    for (ULONG i = 0; i < count; ++i) {
        if (!found[i]) continue;
        VellRecordUseItem* note = newRecordNote(container, found[i]);
        if (!noteRecordUnlessShown(objects[i], container, &note->use)) {
            delete note; // shown there already (rare)
            continue;
        }
        chain.push_back(found[i]);
        chainFrom.push_back(i);
        notes.push_back(note);
    }
    if (chain.empty()) return 0;
    // The records are shared by every container that shows their object: they go in as an array,
    // their links are not ours to set.
    VellRecordInsert ins{};
    ins.cb = sizeof ins;
    ins.pRecordOrder = after ? after : VCMA_END;
    ins.zOrder = VCMA_TOP;
    ins.cRecordsInsert = ULONG(chain.size());
    ins.fInvalidateRecord = TRUE;
    ins.papRecords = chain.data();
    if (VellSendMsg(container, VCM_INSERTRECORD, 0, MPARAM(&ins))) {
        if (records)
            for (size_t k = 0; k < chain.size(); ++k) records[chainFrom[k]] = chain[k];
        return ULONG(chain.size());
    }
    // The container refuses a chain that names a record twice (two objects answering with one
    // record): the chain goes again with each record once. Repeats are rare, so they are looked
    // for only now.
    std::unordered_set<VellRecordCore*> seen;
    seen.reserve(chain.size());
    std::vector<bool> kept(chain.size(), false);
    std::vector<VellRecordCore*> once;
    for (size_t k = 0; k < chain.size(); ++k)
        if (seen.insert(chain[k]).second) {
            kept[k] = true;
            once.push_back(chain[k]);
        }
    bool inserted = false;
    if (once.size() < chain.size()) {
        ins.cRecordsInsert = ULONG(once.size());
        ins.papRecords = once.data();
        inserted = VellSendMsg(container, VCM_INSERTRECORD, 0, MPARAM(&ins)) != 0;
    }
    ULONG shown = 0;
    for (size_t k = 0; k < chain.size(); ++k) {
        if (inserted && kept[k]) {
            if (records) records[chainFrom[k]] = chain[k];
            ++shown;
            continue;
        }
        objects[chainFrom[k]]->vellDeleteFromObjUseList(&notes[k]->use);
        delete notes[k];
    }
    return shown;
}

BOOL VellObject::vellCnrRemoveObject(HWND container) {
    VellRecordUseItem* item = recordItem(this, container);
    if (!item) return FALSE;
    VellRecordCore* rec = item->record;
    vellDeleteFromObjUseList(&item->use);
    delete item;
    VellSendMsg(container, VCM_REMOVERECORD, MPARAM(&rec), VellMpFromShorts(1, VCMA_INVALIDATE));
    return TRUE;
}

ULONG VellObject::vellCnrRemoveObjects(HWND container, VellObject* const* objects, ULONG count) {
    if (!container || !objects) return 0;
    std::vector<VellRecordCore*> recs;
    recs.reserve(count);
    for (ULONG i = 0; i < count; ++i) {
        if (!objects[i]) continue;
        // The item is found and unlinked under one lock of the object; nothing else knows it then.
        std::lock_guard lk(I(objects[i]).mu);
        if (VellUseItem** p = recordLinkLocked(objects[i], container)) {
            auto* item = reinterpret_cast<VellRecordUseItem*>(*p);
            *p = item->use.next;
            recs.push_back(item->record);
            delete item;
            releaseAtScopeEnd(objects[i]);
        }
    }
    if (recs.empty()) return 0;
    VellRecordRemove rm{sizeof rm, recs.data(), ULONG(recs.size()), VCMA_INVALIDATE};
    if (VellSendMsg(container, VCM_REMOVERECORDS, MPARAM(&rm), 0) == MRESULT(-1)) {
        // A record had left the container another way, and the removal was refused whole: the
        // others go one by one.
        for (VellRecordCore* r : recs) {
            VellRecordCore* one = r;
            VellSendMsg(container, VCM_REMOVERECORD, MPARAM(&one), VellMpFromShorts(1, VCMA_INVALIDATE));
        }
    }
    return ULONG(recs.size());
}

void VellObject::vellRemoveFromAllContainers() {
    // The frames first (a view keeps its own bookkeeping of the records it shows), then whatever is
    // left, a container without a frame or a frame that did not answer.
    std::vector<std::pair<HWND, VellRecordCore*>> shown;
    for (VellUseItem* u = vellFindUseItem(VELL_USAGE_RECORD, nullptr); u; u = vellFindUseItem(VELL_USAGE_RECORD, u)) {
        auto* r = reinterpret_cast<VellRecordUseItem*>(u);
        shown.emplace_back(r->container, r->record);
    }
    for (auto& [cnr, rec] : shown) {
        HWND frame = VellQueryWindow(cnr, VQW_FRAME);
        if (frame && frame != cnr) VellSendMsg(frame, VM_SHELL_REMOVERECORD, MPARAM(rec), MPARAM(cnr));
        vellCnrRemoveObject(cnr);
    }
}
