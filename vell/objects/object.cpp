// VellObject: class, identity, title, flags, the counted lock, the host object lock, per-object
// memory, the use list and views, and the base hooks.
#include <cstdlib>
#include <cstring>

#include "host/sys/profile.h"
#include "vell/objects/internal.h"
#include "vell/objects/names.h"
#include "vell/objects/views.h"

using namespace vellmodel;

VellObject::VellObject(M_VellObject* classObject) : impl_(new Impl) { impl_->cls = classObject; }
VellObject::~VellObject() {
    // Record items are the object model's own (vellCnrInsertObject makes them); a record still
    // standing in a container when the object goes has its item freed with the object.
    for (VellUseItem* u = impl_->useList; u;) {
        VellUseItem* next = u->next;
        if (u->type == VELL_USAGE_RECORD) delete reinterpret_cast<VellRecordUseItem*>(u);
        u = next;
    }
    delete impl_;
}

M_VellObject* VellObject::vellGetClass() const { return impl_->cls; }
const char* VellObject::vellGetClassName() const { return impl_->cls ? impl_->cls->vellGetName() : ""; }
BOOL VellObject::vellIsInstanceOf(const M_VellObject* cls) const {
    return impl_->cls && cls && impl_->cls->vellDescendsFrom(cls);
}
BOOL VellObject::vellIsInstanceOf(const char* className) const {
    return impl_->cls && impl_->cls->vellDescendsFrom(className);
}

HOBJECT VellObject::vellQueryHandle() {
    // A handle once given stays the object's: no lock for the common case.
    if (HOBJECT h = impl_->handle.load(std::memory_order_acquire)) return h;
    std::string path;
    std::shared_ptr<HandleBatch> batch;
    {
        std::lock_guard lk(impl_->mu);
        if (impl_->handle || impl_->kind != ObjectKind::FileSystem) return impl_->handle;
        path = impl_->path;
        batch = std::move(impl_->batch);
    }
    // File-system objects get their handle when first asked; it is theirs from then on.
    if (batch) {
        assignBatch(*batch);
        std::lock_guard lk(impl_->mu);
        if (impl_->handle) return impl_->handle;
    }
    HOBJECT h = handleForPath(path);
    if (!h) h = allocateHandle(Record{vellGetClassName(), ObjectKind::FileSystem, path, 0});
    if (!h) return 0;
    {
        std::lock_guard lk(impl_->mu);
        if (impl_->handle) return impl_->handle; // another thread was quicker
    }
    return setHandle(this, h);
}

std::string VellObject::vellQueryTitle() const {
    std::lock_guard lk(impl_->mu);
    return impl_->title;
}

ULONG VellObject::vellQueryTitle(char* buffer, ULONG size) const {
    std::string t = vellQueryTitle();
    if (buffer && size) {
        size_t n = std::min<size_t>(t.size(), size - 1);
        std::memcpy(buffer, t.data(), n);
        buffer[n] = '\0';
    }
    return ULONG(t.size());
}

BOOL VellObject::vellSetTitle(const char* title) {
    if (!title) return FALSE;
    if (impl_->kind != ObjectKind::Abstract) {
        if (vellQueryStyle() & VELL_STYLE_NORENAME) return FALSE;
        return vellfs::renameObject(this, title) ? TRUE : FALSE;
    }
    std::string t(title, strnlen(title, VELL_MAX_TITLE));
    if (t.empty()) return FALSE;
    // The style's check and the title's write in one profile transaction (the database locked once,
    // not twice), and TRUE only once the title is committed. The title in memory follows the commit.
    BOOL renamed = VellPrfTransact([&] {
        if (vellQueryStyle() & VELL_STYLE_NORENAME) return false;
        HOBJECT h = vellQueryHandle();
        return !h || VellPrfWriteString(objectApp(h).c_str(), "Title", t.c_str());
    });
    if (!renamed) return FALSE;
    {
        std::lock_guard lk(impl_->mu);
        impl_->title = t;
    }
    vellmodel::titleChanged(this);
    return TRUE;
}

VellFolder* VellObject::vellQueryFolder() const {
    std::string path;
    HOBJECT folder;
    {
        std::lock_guard lk(impl_->mu);
        path = impl_->path;
        folder = impl_->folderHandle;
    }
    if (impl_->kind == ObjectKind::Abstract) return dynamic_cast<VellFolder*>(wake(folder));
    if (path == desktopPath() || path == "/") return nullptr;
    std::string parent = path.substr(0, path.find_last_of('/'));
    if (parent.empty()) parent = "/";
    return dynamic_cast<VellFolder*>(objectForPath(parent));
}

ULONG VellObject::vellQueryFlags() const {
    std::lock_guard lk(impl_->mu);
    return impl_->flags;
}

void VellObject::vellSetFlags(ULONG mask, ULONG value) {
    std::lock_guard lk(impl_->mu);
    impl_->flags = (impl_->flags & ~mask) | (value & mask);
}

// --- life ---------------------------------------------------------------------------------------------

ULONG VellObject::vellLockObject() {
    hold(this); // a lock keeps the instance too
    std::lock_guard lk(impl_->mu);
    impl_->touched = std::chrono::steady_clock::now();
    return ++impl_->locks;
}

ULONG VellObject::vellUnlockObject() {
    ULONG left;
    {
        std::lock_guard lk(impl_->mu);
        impl_->touched = std::chrono::steady_clock::now();
        if (!impl_->locks) return 0;
        left = --impl_->locks;
    }
    // The caller may go on with the object until its scope ends (an unlock is often the last step
    // of a routine that still reads the object).
    releaseAtScopeEnd(this);
    return left;
}

ULONG VellObject::vellQueryLockCount() const {
    std::lock_guard lk(impl_->mu);
    return impl_->locks;
}

APIRET VellObject::vellRequestObjectMutexSem(ULONG timeoutMs) {
    HMTX m;
    {
        std::lock_guard lk(impl_->mu);
        if (!impl_->objectLock) {
            APIRET rc = VellCreateMutex(&impl_->objectLock);
            if (rc != VELL_OK) return rc;
        }
        m = impl_->objectLock;
    }
    return VellRequestMutex(m, timeoutMs);
}

APIRET VellObject::vellReleaseObjectMutexSem() {
    HMTX m;
    {
        std::lock_guard lk(impl_->mu);
        m = impl_->objectLock;
    }
    return m ? VellReleaseMutex(m) : VELLERR_NOT_OWNER;
}

void* VellObject::vellAllocMem(ULONG size, ULONG* rc) {
    void* b = std::malloc(size ? size : 1);
    if (rc) *rc = b ? VELL_OK : VELLERR_NO_MEMORY;
    if (!b) return nullptr;
    std::lock_guard lk(impl_->mu);
    impl_->memory.insert(b);
    return b;
}

BOOL VellObject::vellFreeMem(void* block) {
    {
        std::lock_guard lk(impl_->mu);
        if (!block || !impl_->memory.erase(block)) return FALSE;
    }
    std::free(block);
    return TRUE;
}

// --- use list and views -------------------------------------------------------------------------------

BOOL VellObject::vellAddToObjUseList(VellUseItem* item) {
    if (!item) return FALSE;
    std::lock_guard lk(impl_->mu);
    for (VellUseItem* u = impl_->useList; u; u = u->next)
        if (u == item) return FALSE;
    item->next = nullptr;
    VellUseItem** tail = &impl_->useList;
    while (*tail) tail = &(*tail)->next;
    *tail = item;
    hold(this); // each use item keeps the instance
    return TRUE;
}

BOOL VellObject::vellDeleteFromObjUseList(VellUseItem* item) {
    std::lock_guard lk(impl_->mu);
    for (VellUseItem** p = &impl_->useList; *p; p = &(*p)->next)
        if (*p == item) {
            *p = item->next;
            item->next = nullptr;
            releaseAtScopeEnd(this);
            return TRUE;
        }
    return FALSE;
}

VellUseItem* VellObject::vellFindUseItem(ULONG type, VellUseItem* prev) {
    std::lock_guard lk(impl_->mu);
    VellUseItem* u = impl_->useList;
    if (prev) {
        while (u && u != prev) u = u->next;
        if (!u) return nullptr; // prev is not in the list (any more)
        u = u->next;
    }
    while (u && u->type != type) u = u->next;
    return u;
}

HWND VellObject::vellQueryOpenView(ULONG view) {
    if (vellRequestObjectMutexSem(10000) != VELL_OK) return 0;
    HWND found = 0;
    for (VellUseItem* u = vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = vellFindUseItem(VELL_USAGE_OPENVIEW, u)) {
        auto* v = reinterpret_cast<VellViewUseItem*>(u);
        if (v->view.view == view) {
            found = v->view.handle;
            break;
        }
    }
    vellReleaseObjectMutexSem();
    return found;
}

BOOL VellObject::vellSetDefaultView(ULONG view) {
    {
        std::lock_guard lk(impl_->mu);
        impl_->defaultView = view;
    }
    HOBJECT h = vellQueryHandle();
    return h && VellPrfWriteData(objectApp(h).c_str(), "DefaultView", &view, sizeof view);
}

ULONG VellObject::vellQueryConcurrentView() {
    static_assert(VELL_CONCURRENT_DEFAULT == 0);
    return storedChoice(vellQueryHandle(), "ConcurrentView", VELL_CONCURRENT_NO);
}

BOOL VellObject::vellSetConcurrentView(ULONG how) {
    return storeChoice(vellQueryHandle(), "ConcurrentView", how, VELL_CONCURRENT_NO);
}

BOOL VellObject::vellQueryDefaultHelp(ULONG* panel, char* library) {
    return impl_->cls ? impl_->cls->vellclsQueryDefaultHelp(panel, library) : FALSE;
}

// --- base hooks ---------------------------------------------------------------------------------------

void VellObject::vellInitData() {}
void VellObject::vellUnInitData() {}

BOOL VellObject::vellSaveState() {
    vellSetFlags(VELL_FLAG_SAVE_PENDING, 0);
    return TRUE;
}

BOOL VellObject::vellRestoreState(ULONG) {
    vellSetFlags(VELL_FLAG_DORMANT_SAVED, VELL_FLAG_DORMANT_SAVED);
    return TRUE;
}

// The views the shell shows itself (a folder's contents, a settings window).
HWND VellObject::vellOpen(HWND container, ULONG view, MPARAM param) {
    // The default view is asked of the object's own class again once known: a class with a view
    // of its own passes the views it does not know to its parent, the default among them, and
    // would otherwise never be asked to open its own default view.
    if (view == VELL_OPEN_DEFAULT) {
        view = vellQueryDefaultView();
        return view != VELL_OPEN_DEFAULT ? vellOpen(container, view, param) : 0;
    }
    OpenHostView open = openHostView();
    return open ? open(this, view) : 0;
}

ULONG VellObject::vellQueryStyle() {
    ULONG style = 0;
    ULONG cls = impl_->cls ? impl_->cls->vellclsQueryStyle() : 0;
    if (cls & VELL_CLSSTYLE_NEVERCOPY) style |= VELL_STYLE_NOCOPY;
    if (cls & VELL_CLSSTYLE_NEVERSHADOW) style |= VELL_STYLE_NOSHADOW;
    HOBJECT h;
    {
        std::lock_guard lk(impl_->mu);
        h = impl_->handle;
    }
    if (h) {
        ULONG stored = 0, size = sizeof stored;
        if (VellPrfQueryData(objectApp(h).c_str(), "Style", &stored, &size) && size == sizeof stored)
            style |= stored;
    }
    return style;
}

void VellObject::vellCopiedFromTemplate() {}

ULONG VellObject::vellQueryDefaultView() {
    {
        std::lock_guard lk(impl_->mu);
        if (impl_->defaultView) return impl_->defaultView;
    }
    return impl_->cls ? impl_->cls->vellclsQueryDefaultView() : VELL_OPEN_SETTINGS;
}

ULONG VellObject::vellFilterPopupMenu(ULONG flags, HWND, BOOL) { return flags; }
BOOL VellObject::vellModifyPopupMenu(HWND, HWND, ULONG) { return FALSE; }
BOOL VellObject::vellMenuItemSelected(HWND, ULONG) { return FALSE; }
BOOL VellObject::vellMenuItemHelpSelected(ULONG) { return FALSE; }
MRESULT VellObject::vellDragOver(HWND, void*) { return 0; }
MRESULT VellObject::vellDrop(HWND, void*, void*) { return 0; }
