// The object model's tables: awake objects by handle and by path, waking objects from the handle
// table, the model's start and stop, and dormancy.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/sys/profile.h"
#include "host/sys/release_scope.h"
#include "vell/objects/folder_watch.h"
#include "vell/objects/internal.h"
#include "vell/objects/moves.h"
#include "vell/objects/views.h"

namespace vellmodel {

namespace {

struct Model {
    std::mutex mu; // the model lock: the tables below and the model fields of every object
    std::condition_variable cv;
    bool active = false;
    std::unordered_map<HOBJECT, VellObject*> byHandle;
    std::unordered_map<std::string, VellObject*> byPath;
    std::unordered_set<VellObject*> all;
    // Out of the tables but still counted (deleted, dormant or vanished while somebody held them):
    // freed by their last release, or by the model's end.
    std::unordered_set<VellObject*> gone;
    VellDesktop* desktop = nullptr;
    // Threads of their own working on objects (VellObjectModelHold); the end waits for them.
    ULONG holds = 0;
    bool ending = false;
    std::condition_variable holdsCv;
};

Model& model() {
    static Model* m = new Model; // never destroyed: threads may still ask while the process ends
    return *m;
}

// Changes at each start and end of the model: a look-up's note made before the end lets go of
// nothing (the end freed every object), and one made after a new start is not mistaken for it.
std::atomic<std::uintptr_t> g_life{1};

void releaseNote(void* obj, std::uintptr_t life) {
    if (life == g_life.load(std::memory_order_acquire)) release(static_cast<VellObject*>(obj));
}

// The last count of an object out of the tables is gone.
void freeInstance(VellObject* obj) {
    bool uninit;
    {
        std::lock_guard lk(model().mu);
        if (!model().gone.erase(obj)) return; // the model's end took it (and frees it)
        uninit = I(obj).uninitAtFree;
    }
    if (uninit) uninitialiseOnce(obj);
    destroyInstance(obj);
}

bool takeOutLocked(Model& m, VellObject* obj, bool vanished);

// Under the model lock: a pin holds a count too.
void pinLocked(VellObject* obj) {
    ++I(obj).pins;
    I(obj).refs.fetch_add(1, std::memory_order_relaxed);
}

void touch(VellObject* o) {
    std::lock_guard lk(I(o).mu);
    I(o).touched = std::chrono::steady_clock::now();
}

std::string parentPath(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos || pos == 0) return "/";
    return path.substr(0, pos);
}

void loadProperties(VellObject* o, HOBJECT h) {
    // All of the object's properties in one query: waking a folder's objects costs one per object.
    std::vector<std::pair<std::string, std::string>> props;
    VellPrfQueryPrefix(objectApp(h).c_str(), "", &props);
    auto& im = I(o);
    auto text = [](const std::string& v) { return std::string(v.c_str(), strnlen(v.data(), v.size())); };
    auto number = [](const std::string& v, ULONG* out) {
        if (v.size() == sizeof(ULONG)) std::memcpy(out, v.data(), sizeof(ULONG));
    };
    std::lock_guard lk(im.mu);
    for (auto& [key, value] : props) {
        if (key == "Title" && im.kind == ObjectKind::Abstract)
            im.title = text(value).substr(0, VELL_MAX_TITLE * 4 - 1);
        else if (key == "DefaultView")
            number(value, &im.defaultView);
        else if (key == "Flags")
            number(value, &im.flags);
        else if (key == "ObjectId")
            im.objectId = text(value).substr(0, VELL_MAX_TITLE * 4 - 1);
    }
}

VellObject* instantiate(const std::string& className, const char* fallback) {
    M_VellObject* cls = VellFindClass(className.c_str());
    if (!cls && fallback) cls = VellFindClass(fallback);
    if (!cls) return nullptr;
    return cls->vellNewInstance();
}

} // namespace

bool active() {
    std::lock_guard lk(model().mu);
    return model().active;
}

void hold(VellObject* obj) { I(obj).refs.fetch_add(1, std::memory_order_relaxed); }

void release(VellObject* obj) {
    if (I(obj).refs.fetch_sub(1, std::memory_order_acq_rel) == 1) freeInstance(obj);
}

VellObject* forThisScope(VellObject* obj) {
    if (!obj) return obj;
    std::uintptr_t life = g_life.load(std::memory_order_relaxed);
    // A loop asking for one object again and again notes it once.
    if (VellReleaseIsNewest(&releaseNote, obj, life)) return obj;
    hold(obj);
    VellReleaseAtScopeEnd(&releaseNote, obj, life);
    return obj;
}

void releaseAtScopeEnd(VellObject* obj) {
    VellReleaseAtScopeEnd(&releaseNote, obj, g_life.load(std::memory_order_relaxed));
}

void uninitialiseOnce(VellObject* obj) {
    if (!I(obj).uninitialised.exchange(true, std::memory_order_acq_rel)) obj->vellUnInitData();
}

std::string desktopPath() { return std::string(VellHomeDir()) + "/Desktop"; }

VellObject* adopt(VellObject* obj) {
    Model& m = model();
    VellObject* winner = nullptr;
    {
        std::lock_guard lk(m.mu);
        auto& im = I(obj);
        if (im.handle) {
            auto it = m.byHandle.find(im.handle);
            if (it != m.byHandle.end()) winner = it->second;
        }
        if (!winner && im.kind == ObjectKind::FileSystem) {
            auto it = m.byPath.find(im.path);
            if (it != m.byPath.end()) winner = it->second;
        }
        if (!winner) {
            if (im.handle) m.byHandle[im.handle] = obj;
            if (im.kind == ObjectKind::FileSystem) m.byPath[im.path] = obj;
            m.all.insert(obj);
            im.registered = true;
            im.refs.fetch_add(1, std::memory_order_relaxed); // the tables' count
            im.waker = std::this_thread::get_id();
            return forThisScope(obj);
        }
        forThisScope(winner);
    }
    destroyInstance(obj);
    waitReady(winner);
    return winner;
}

HOBJECT setHandle(VellObject* obj, HOBJECT h) {
    std::lock_guard lk(model().mu);
    {
        std::lock_guard ok(I(obj).mu);
        // The first handle given stays: two threads asking at once must not both enter the table,
        // or the one the object's drop does not know would name it after it is freed.
        if (HOBJECT given = I(obj).handle) return given;
        I(obj).handle = h;
    }
    if (I(obj).registered) model().byHandle[h] = obj;
    return h;
}

bool changePath(VellObject* obj, const std::string& newPath) {
    Model& m = model();
    std::string old;
    {
        std::lock_guard lk(I(obj).mu);
        old = I(obj).path;
    }
    std::string prefix = old + "/";
    // Objects a populate woke at the new paths while the files were already there but before they
    // took their new paths here: duplicates of the arriving ones, taken out below.
    std::vector<VellObject*> displaced;
    {
        std::lock_guard lk(m.mu);
        std::vector<std::pair<std::string, VellObject*>> moved;
        // At old itself only obj: an object out of the tables (made dormant while it moved) may
        // have been woken again there, and that instance keeps its own path.
        bool objMoved = false;
        for (auto& [p, o] : m.byPath)
            if ((p == old && o == obj) || p.compare(0, prefix.size(), prefix) == 0) {
                moved.emplace_back(p, o);
                objMoved |= o == obj;
            }
        if (!objMoved && I(obj).registered) moved.emplace_back(std::string(), obj);
        for (auto& [p, o] : moved) {
            if (!p.empty()) m.byPath.erase(p);
            std::string np = p.empty() ? newPath : newPath + p.substr(old.size());
            auto there = m.byPath.find(np);
            if (there != m.byPath.end() && there->second != o) {
                I(there->second).refs.fetch_add(1, std::memory_order_relaxed);
                displaced.push_back(there->second);
            }
            m.byPath[np] = o;
            std::lock_guard ok(I(o).mu);
            I(o).path = np;
            if (o == obj) I(o).title = np.substr(np.find_last_of('/') + 1);
        }
        if (!I(obj).registered) {
            std::lock_guard ok(I(obj).mu);
            I(obj).path = newPath;
            I(obj).title = newPath.substr(newPath.find_last_of('/') + 1);
        }
    }
    for (VellObject* d : displaced) {
        // As an object whose file vanished: out of the tables and its folder, freed with its last hold.
        if (drop(d, true)) {
            cancelSave(d);
            waitUnpinned(d);
            leaveFolder(d, true);
        }
        release(d);
    }
    // Records of every handle at or below the old path, awake or dormant, in one transaction.
    bool recorded = moveSubtreeRecords(old, newPath);
    if (old.substr(old.find_last_of('/') + 1) != newPath.substr(newPath.find_last_of('/') + 1)) titleChanged(obj);
    return recorded;
}

bool drop(VellObject* obj, bool vanished) {
    Model& m = model();
    {
        std::lock_guard lk(m.mu);
        if (!takeOutLocked(m, obj, vanished)) return false;
    }
    release(obj); // the tables' count; the caller holds another
    return true;
}

namespace {
bool takeOutLocked(Model& m, VellObject* obj, bool vanished) {
    auto& im = I(obj);
    if (!im.registered || (vanished && im.deleting)) return false;
    if (im.handle) {
        auto it = m.byHandle.find(im.handle);
        if (it != m.byHandle.end() && it->second == obj) m.byHandle.erase(it);
    }
    if (im.kind == ObjectKind::FileSystem) {
        auto it = m.byPath.find(im.path);
        if (it != m.byPath.end() && it->second == obj) m.byPath.erase(it);
    }
    m.all.erase(obj);
    m.gone.insert(obj);
    im.registered = false;
    if (vanished) im.uninitAtFree = true;
    if (obj == m.desktop) m.desktop = nullptr;
    m.cv.notify_all();
    return true;
}
} // namespace

bool isRegistered(VellObject* obj) {
    std::lock_guard lk(model().mu);
    return I(obj).registered;
}

void claimForDelete(VellObject* obj, bool claim) {
    std::lock_guard lk(model().mu);
    I(obj).deleting = claim;
}

void saveAwakeBelow(const std::string& path) {
    Model& m = model();
    const std::string prefix = path + "/";
    std::vector<VellObject*> below;
    {
        std::lock_guard lk(m.mu);
        for (auto& [p, o] : m.byPath)
            if (p.compare(0, prefix.size(), prefix) == 0 && I(o).ready) {
                pinLocked(o);
                below.push_back(o);
            }
    }
    for (VellObject* o : below) {
        if (o->vellQueryFlags() & VELL_FLAG_SAVE_PENDING) o->vellSaveImmediate();
        unpin(o);
    }
}

void assignBatch(HandleBatch& batch, bool writeLater) {
    std::lock_guard bl(batch.mu);
    if (batch.done) return;
    batch.done = true;
    Model& m = model();
    std::vector<VellObject*> objects;
    std::vector<Record> records;
    {
        std::lock_guard lk(m.mu);
        for (const auto& p : batch.paths) {
            auto it = m.byPath.find(p);
            if (it == m.byPath.end() || !I(it->second).ready) continue; // gone meanwhile
            VellObject* o = it->second;
            {
                std::lock_guard ok(I(o).mu);
                if (I(o).handle) continue;
            }
            pinLocked(o);
            objects.push_back(o);
            records.push_back(Record{o->vellGetClassName(), ObjectKind::FileSystem, p, 0});
        }
    }
    batch.paths = {};
    std::vector<HOBJECT> handles = allocateHandles(records, writeLater ? Write::Later : Write::Now);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i < handles.size()) {
            bool free;
            {
                std::lock_guard ok(I(objects[i]).mu);
                free = !I(objects[i]).handle;
            }
            if (free) setHandle(objects[i], handles[i]);
        }
        unpin(objects[i]);
    }
}

VellObject* awakeByHandle(HOBJECT h) {
    std::lock_guard lk(model().mu);
    auto it = model().byHandle.find(h);
    return it == model().byHandle.end() ? nullptr : forThisScope(it->second);
}

VellObject* awakeByPath(const std::string& path) {
    std::lock_guard lk(model().mu);
    auto it = model().byPath.find(path);
    return it == model().byPath.end() ? nullptr : forThisScope(it->second);
}

void finishWaking(VellObject* obj, bool restore) {
    obj->vellInitData();
    if (restore) obj->vellRestoreState(0);
    std::lock_guard lk(model().mu);
    I(obj).ready = true;
    I(obj).waker = std::thread::id();
    model().cv.notify_all();
}

void waitReady(VellObject* obj) {
    std::unique_lock lk(model().mu);
    model().cv.wait(lk, [&] {
        return I(obj).ready || !I(obj).registered || I(obj).waker == std::this_thread::get_id();
    });
}

void pin(VellObject* obj) {
    std::lock_guard lk(model().mu);
    pinLocked(obj);
}

void unpin(VellObject* obj) {
    {
        std::lock_guard lk(model().mu);
        --I(obj).pins;
        model().cv.notify_all();
    }
    // At the scope's end: callers unpin inside locks of their own (a handle batch's), and the last
    // count of an object out of the tables frees it.
    releaseAtScopeEnd(obj);
}

void waitUnpinned(VellObject* obj) {
    std::unique_lock lk(model().mu);
    model().cv.wait(lk, [&] { return I(obj).pins == 0; });
}

std::vector<VellObject*> pinRegistered(const std::vector<VellObject*>& objects) {
    std::vector<VellObject*> pinned;
    pinned.reserve(objects.size());
    std::lock_guard lk(model().mu);
    for (VellObject* o : objects)
        if (model().all.count(o) && I(o).registered) {
            pinLocked(o);
            pinned.push_back(o);
        }
    return pinned;
}

void leaveFolderAfterPins(VellObject* obj) {
    waitUnpinned(obj);
    leaveFolder(obj, false);
}

namespace {
VellObject* wakeFromRecord(HOBJECT h, const Record& r);

// wake and wakeAt: path (NULL for wake) is where the caller found the object, and wins over a
// record that names no file there.
VellObject* wakeHandle(HOBJECT h, const std::string* path) {
    if (!h || !active()) return nullptr;
    if (VellObject* o = awakeByHandle(h)) {
        waitReady(o);
        touch(o);
        return o;
    }
    Record r;
    bool recorded = readRecord(h, &r);
    if (path && (!recorded || r.kind != ObjectKind::FileSystem || r.path != *path)) return objectForPath(*path);
    return recorded ? wakeFromRecord(h, r) : nullptr;
}
} // namespace

VellObject* wake(HOBJECT h) { return wakeHandle(h, nullptr); }

VellObject* wakeAt(HOBJECT h, const std::string& path) { return wakeHandle(h, &path); }

namespace {
VellObject* wakeFromRecord(HOBJECT h, const Record& r) {
    const char* fallback = nullptr; // the class of a file whose class library is gone
    if (r.kind == ObjectKind::FileSystem) {
        struct stat st;
        if (::lstat(r.path.c_str(), &st) != 0) return nullptr; // the file is gone: the handle names nothing
        fallback = S_ISDIR(st.st_mode) ? "VellFolder" : "VellDataFile";
        // Awake under its path but not yet asked for its handle.
        if (VellObject* o = awakeByPath(r.path)) {
            waitReady(o);
            if (!o->vellQueryHandle()) return nullptr;
            return o;
        }
    }
    VellObject* obj = instantiate(r.cls, fallback);
    if (!obj) return nullptr;
    {
        auto& im = I(obj);
        std::lock_guard lk(im.mu);
        im.handle = h;
        im.kind = r.kind;
        im.path = r.path;
        im.folderHandle = r.folder;
        if (r.kind == ObjectKind::FileSystem) im.title = r.path.substr(r.path.find_last_of('/') + 1);
    }
    loadProperties(obj, h);
    VellObject* won = adopt(obj);
    if (won != obj) return won;
    finishWaking(obj, true);
    joinFolder(obj);
    return obj;
}
} // namespace

VellObject* objectForPath(const std::string& rawPath) {
    if (!active() || rawPath.empty()) return nullptr;
    std::string path = std::filesystem::path(rawPath).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (VellObject* o = awakeByPath(path)) {
        waitReady(o);
        touch(o);
        return o;
    }
    // A symbolic link is an object of its own (a file), never the folder it points to: listing it
    // would hand out objects for files outside the folder. The desktop itself may be a link.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return nullptr;
    if (S_ISLNK(st.st_mode) && path == desktopPath() && ::stat(path.c_str(), &st) != 0) return nullptr;
    bool dir = S_ISDIR(st.st_mode);
    HOBJECT h = handleForPath(path);
    Record r;
    if (h && readRecord(h, &r)) return wake(h);
    return objectForUnrecorded(path, dir);
}

VellObject* objectForUnrecorded(const std::string& path, bool dir) {
    if (VellObject* o = awakeByPath(path)) {
        waitReady(o);
        touch(o);
        return o;
    }
    const char* cls = dir ? (path == desktopPath() ? "VellDesktop" : "VellFolder") : "VellDataFile";
    VellObject* obj = instantiate(cls, nullptr);
    if (!obj) return nullptr;
    {
        auto& im = I(obj);
        std::lock_guard lk(im.mu);
        im.kind = ObjectKind::FileSystem;
        im.path = path;
        im.title = path.substr(path.find_last_of('/') + 1);
    }
    VellObject* won = adopt(obj);
    if (won != obj) return won;
    finishWaking(obj, false);
    return obj;
}

// The object's folder when it is awake; a dormant folder has no awake contents to join or leave.
static VellFolder* awakeFolderOf(VellObject* obj) {
    VellObject* folder = nullptr;
    auto& im = I(obj);
    if (im.kind == ObjectKind::FileSystem) {
        std::string p;
        {
            std::lock_guard lk(im.mu);
            p = im.path;
        }
        if (p == desktopPath()) return nullptr;
        folder = awakeByPath(parentPath(p));
    } else {
        folder = awakeByHandle(im.folderHandle);
    }
    auto* f = dynamic_cast<VellFolder*>(folder);
    return f == obj ? nullptr : f;
}

void joinFolder(VellObject* obj) {
    VellFolder* f = awakeFolderOf(obj);
    if (!f) return;
    waitReady(f);
    // Pinned while it joins, and only while it is in the tables: an object made dormant or deleted
    // meanwhile (a move racing dormancy) must not join a folder's contents after it left them, and
    // the one taking it out waits for the pin before it takes it out of the contents.
    if (pinRegistered({obj}).empty()) return;
    bool member;
    {
        auto& c = VellObjectAccess::contents(f);
        std::lock_guard lk(c.mu);
        member = c.has(obj);
    }
    if (!member) f->vellAddToContent(obj);
    unpin(obj);
    if (!member) folderChanged(f, FOLDER_CONTENTS);
}

void leaveFolder(VellObject* obj, bool hook) { leaveFolder(awakeFolderOf(obj), obj, hook); }

void leaveFolder(VellFolder* f, VellObject* obj, bool hook) {
    if (!f) return;
    {
        auto& c = VellObjectAccess::contents(f);
        std::lock_guard lk(c.mu);
        if (!c.has(obj)) return;
    }
    if (hook) {
        f->vellDeleteFromContent(obj);
    }
    // The base hook removes it; a subclass that did not call its parent must not leave it behind.
    auto& c = VellObjectAccess::contents(f);
    {
        std::lock_guard lk(c.mu);
        c.remove(obj);
    }
    folderChanged(f, FOLDER_CONTENTS);
}

void noteLeaving(VellObject* obj) {
    if (VellFolder* f = awakeFolderOf(obj)) VellObjectAccess::contents(f).leaving.fetch_add(1, std::memory_order_seq_cst);
}

void destroyInstance(VellObject* obj) {
    if (!obj) return;
    auto& im = I(obj);
    for (void* b : im.memory) std::free(b);
    im.memory.clear();
    if (im.objectLock) VellCloseMutex(im.objectLock);
    im.objectLock = nullptr;
    delete obj;
}

// The desktop: its directory, its record and its object id.
static VellDesktop* wakeDesktop() {
    std::string path = desktopPath();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    HOBJECT h = 0;
    ULONG size = sizeof h;
    if (VellPrfQueryData(VELL_APP_LOCATION, VELL_DESKTOP_ID, &h, &size) && size == sizeof h) {
        Record r;
        if (!readRecord(h, &r) || r.kind != ObjectKind::FileSystem || r.path != path) h = 0;
    } else {
        h = 0;
    }
    if (!h) {
        h = allocateHandle(Record{"VellDesktop", ObjectKind::FileSystem, path, 0});
        if (!h) return nullptr;
        VellPrfWriteData(VELL_APP_LOCATION, VELL_DESKTOP_ID, &h, sizeof h);
        VellPrfWriteString(objectApp(h).c_str(), "ObjectId", VELL_DESKTOP_ID);
    }
    return dynamic_cast<VellDesktop*>(wake(h));
}

} // namespace vellmodel

using namespace vellmodel;

namespace {
std::atomic<ULONG> g_starts{0};
}

APIRET VellObjectModelInit(const char* home) {
    Model& m = model();
    {
        std::lock_guard lk(m.mu);
        if (m.active) return VELL_OK;
    }
    if (home && *home && std::string(home) != VellHomeDir()) {
        VellPrfClose();
        setenv("VELL_HOME", home, 1);
    }
    VellClassManagerEnsure();
    for (auto fn : {VellObjectNewClass, VellDataFileNewClass, VellFolderNewClass, VellDesktopNewClass,
                    VellProgramNewClass, VellShadowNewClass})
        if (!fn(VELL_HOST_CLASS_MAJOR, VELL_HOST_CLASS_MINOR)) return VELLERR_CLASS_NOT_FOUND;
    {
        std::lock_guard lk(m.mu);
        m.active = true;
        m.ending = false;
    }
    g_starts.fetch_add(1, std::memory_order_acq_rel);
    VellPrfSetBeforeWrite(writeLaterHandles); // nothing is written before the handles it may name
    recoverMoves(); // before any object wakes at a path a crash left half changed
    startSaver();
    VellDesktop* d = wakeDesktop();
    if (!d) {
        VellObjectModelTerm();
        return VELLERR_PATH_NOT_FOUND;
    }
    d->vellLockObject(); // the desktop is never made dormant
    std::lock_guard lk(m.mu);
    m.desktop = d;
    return VELL_OK;
}

namespace {
// How long the end waits for threads that hold the model (a populate of 100,000 files takes a
// fraction of this; a thread that waits for the ending thread itself would wait for ever).
constexpr auto HOLD_WAIT = std::chrono::seconds(10);

// No new hold from here on; true when every hold was let go in time.
bool endHolds(Model& m) {
    std::unique_lock lk(m.mu);
    m.ending = true;
    return m.holdsCv.wait_for(lk, HOLD_WAIT, [&] { return m.holds == 0; });
}
} // namespace

BOOL VellObjectModelHold() {
    Model& m = model();
    std::lock_guard lk(m.mu);
    if (!m.active || m.ending) return FALSE;
    ++m.holds;
    return TRUE;
}

void VellObjectModelRelease() {
    Model& m = model();
    std::lock_guard lk(m.mu);
    if (m.holds > 0 && --m.holds == 0) m.holdsCv.notify_all();
}

void VellObjectModelTerm() {
    Model& m = model();
    {
        std::lock_guard lk(m.mu);
        if (!m.active) return;
    }
    stopFolderWatch(); // its thread works on objects: it ends before they go
    stopLaterHandles(); // the records of handles it gave out, written
    if (!endHolds(m)) {
        // Freeing the objects under that thread would crash it: end as a process that exits does.
        std::fprintf(stderr, "vell: a thread still works on objects; they are saved and left in place\n");
        VellObjectModelEndForExit();
        return;
    }
    stopSaver(); // writes what was still pending, including what the holds changed
    std::vector<VellObject*> objects, gone;
    {
        std::lock_guard lk(m.mu);
        m.active = false;
        // Counts noted before now let go of nothing: every object is freed here.
        g_life.fetch_add(1, std::memory_order_acq_rel);
        objects.assign(m.all.begin(), m.all.end());
        gone.assign(m.gone.begin(), m.gone.end());
        m.gone.clear();
        for (VellObject* o : objects) takeOutLocked(m, o, false);
        m.gone.clear();
    }
    for (VellObject* o : gone)
        if (I(o).uninitAtFree) uninitialiseOnce(o);
    for (VellObject* o : objects) uninitialiseOnce(o);
    for (VellObject* o : gone) destroyInstance(o);
    for (VellObject* o : objects) destroyInstance(o);
}

void VellObjectModelEndForExit() {
    Model& m = model();
    {
        std::lock_guard lk(m.mu);
        if (!m.active) return;
    }
    stopSaver(); // writes what was still pending
    std::lock_guard lk(m.mu);
    m.active = false;
}

BOOL VellObjectModelActive() { return active() ? TRUE : FALSE; }

ULONG VellObjectModelStarts() { return g_starts.load(std::memory_order_acquire); }

VellDesktop* VellQueryDesktop() {
    std::lock_guard lk(model().mu);
    if (!model().active || !model().desktop) return nullptr;
    forThisScope(model().desktop);
    return model().desktop;
}

ULONG VellMakeDormantObjects(ULONG idleMs) {
    Model& m = model();
    auto limit = std::chrono::steady_clock::now() - std::chrono::milliseconds(idleMs);
    std::vector<VellObject*> victims;
    {
        std::lock_guard lk(m.mu);
        if (!m.active) return 0;
        for (VellObject* o : m.all) {
            auto& im = I(o);
            if (!im.ready || im.pins || o == m.desktop) continue;
            std::lock_guard ok(im.mu);
            if (im.locks || im.useList || !im.views.empty() || im.touched > limit) continue;
            if (auto* f = dynamic_cast<VellFolder*>(o)) {
                auto& c = VellObjectAccess::contents(f);
                std::lock_guard ck(c.mu);
                if (!c.list.empty()) continue; // its awake contents still need it
            }
            // A dormant object can only be found again by handle or path.
            if (!im.handle && im.kind != ObjectKind::FileSystem) continue;
            victims.push_back(o);
        }
        for (VellObject* o : victims) pinLocked(o);
    }
    ULONG made = 0;
    for (VellObject* o : victims) {
        Ref keep(o); // until it is out of its folder; a holder found since keeps the instance longer
        cancelSave(o);
        if (o->vellQueryFlags() & VELL_FLAG_SAVE_PENDING) o->vellSaveState();
        unpin(o);
        // Out of the tables first, so that no populate finds it again, then out of its folder once
        // a populate that found it before has let go. A deleter may have taken it out meanwhile.
        if (!drop(o)) continue;
        cancelSave(o); // one asked for since (no more can be: it is out of the tables)
        leaveFolderAfterPins(o);
        uninitialiseOnce(o);
        ++made;
    }
    return made;
}

namespace vellmodel {

VellObject* wakeAsRecorded(VellObject* obj) {
    HOBJECT h = I(obj).handle;
    Record r;
    if (!h || !readRecord(h, &r) || r.cls == obj->vellGetClassName() || !VellFindClass(r.cls.c_str())) return obj;
    Model& m = model();
    {
        std::lock_guard lk(m.mu);
        auto& im = I(obj);
        if (!im.registered || !im.ready || im.pins || obj == m.desktop) return obj;
        std::lock_guard ok(im.mu);
        // Whoever holds it keeps a pointer to this instance: it stays as it is.
        if (im.locks || im.useList || !im.views.empty()) return obj;
        if (auto* f = dynamic_cast<VellFolder*>(obj)) {
            auto& c = VellObjectAccess::contents(f);
            std::lock_guard ck(c.mu);
            if (!c.list.empty()) return obj;
        }
        pinLocked(obj);
    }
    // As VellMakeDormantObjects makes it dormant, then woken again as its record says.
    {
        Ref keep(obj);
        cancelSave(obj);
        if (obj->vellQueryFlags() & VELL_FLAG_SAVE_PENDING) obj->vellSaveState();
        unpin(obj);
        if (!drop(obj)) return obj;
        cancelSave(obj);
        leaveFolderAfterPins(obj);
        uninitialiseOnce(obj);
    }
    return wake(h);
}

} // namespace vellmodel

void VellHoldObject(VellObject* object) {
    if (object) hold(object);
}
void VellReleaseObject(VellObject* object) {
    if (object) release(object);
}

VellObject* M_VellObject::vellclsQueryObject(HOBJECT handle) { return wake(handle); }
VellObject* VellQueryObject(HOBJECT handle) { return wake(handle); }

ULONG VellQueryObjects(const HOBJECT* handles, ULONG count, VellObject** objects) {
    if (!handles || !objects) return 0;
    std::fill(objects, objects + count, nullptr);
    if (!active()) return 0;
    std::vector<ULONG> rest; // not awake and ready: woken (or waited for) one by one
    {
        Model& m = model();
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lk(m.mu);
        for (ULONG i = 0; i < count; ++i) {
            if (!handles[i]) continue;
            auto it = m.byHandle.find(handles[i]);
            VellObject* o = it == m.byHandle.end() ? nullptr : it->second;
            if (!o || !(I(o).ready || I(o).waker == std::this_thread::get_id())) {
                rest.push_back(i);
                continue;
            }
            // As touch() does, inside the model lock (the lock order of adopt()).
            std::lock_guard ok(I(o).mu);
            I(o).touched = now;
            objects[i] = forThisScope(o);
        }
    }
    for (ULONG i : rest) objects[i] = wake(handles[i]);
    return ULONG(std::count_if(objects, objects + count, [](VellObject* o) { return o != nullptr; }));
}
