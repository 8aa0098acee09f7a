#pragma once
// Shared inside the object model only: the per-object bookkeeping and the model's tables.
#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/objects/objects.h"
#include "host/sys/mutex.h"

enum class ObjectKind { FileSystem, Abstract };

namespace vellmodel {
// The file-system objects one populate woke without handles. The first of them asked for its handle
// gets it together with every other one still awake without a handle, in one profile transaction:
// a listing (or a class library's content tracking) asks for them all, and one commit each would
// make the first look at a large folder slow.
struct HandleBatch {
    std::mutex mu;
    std::vector<std::string> paths;
    bool done = false;
};
// Handles for every object of the batch still without one, in one transaction (Write::Later: see
// allocateHandles).
void assignBatch(HandleBatch& batch, bool writeLater = false);
} // namespace vellmodel

struct VellObject::Impl {
    M_VellObject* cls = nullptr;
    mutable std::mutex mu; // guards the fields below (handle: written under it, read without it)
    // 0 until a file-system object is first asked for it, and never changed once given: readers
    // that find it set need no lock (a fill reads the handles of every object of a large folder).
    std::atomic<HOBJECT> handle{0};
    ObjectKind kind = ObjectKind::Abstract;
    std::string path;       // file-system objects: the full path
    std::string title;      // abstract objects: the title; file-system objects: the file name
    HOBJECT folderHandle = 0; // abstract objects: the folder they live in
    ULONG locks = 0;
    ULONG flags = 0;
    ULONG defaultView = 0;  // 0: the class's default
    std::string objectId;
    std::set<void*> memory;
    VellUseItem* useList = nullptr;
    std::map<HWND, std::string> views;
    HMTX objectLock = nullptr;
    std::chrono::steady_clock::time_point touched = std::chrono::steady_clock::now();
    // Lifetime (host/objects/object.h): one count per hold. The tables hold one while the object is
    // awake; each look-up's note for its thread, VellObjectRef, lock, use item and pin one more.
    // The instance is freed by whoever lets go of the last count of an object out of the tables.
    std::atomic<long> refs{0};
    std::atomic<bool> uninitialised{false}; // vellUnInitData ran: it runs once in an instance's life
    // Model state, guarded by the model lock.
    bool ready = false;      // vellInitData (and restore) done
    std::thread::id waker;   // the thread running them
    bool registered = false; // in the model's tables
    int pins = 0;            // threads working on the object outside the model lock
    bool uninitAtFree = false; // its file vanished while held: uninitialised when the last count goes
    bool deleting = false;   // a deleter claimed it before its file goes: the deleter takes it out
    std::shared_ptr<vellmodel::HandleBatch> batch; // guarded by mu; see HandleBatch
};

struct VellFolder::Contents {
    mutable std::mutex mu; // guards everything below but populate
    // Awake contents in joining order, with an index so walking and removing stay cheap in large
    // folders. Callers hold mu.
    std::list<VellObject*> list;
    std::unordered_map<VellObject*, std::list<VellObject*>::iterator> members;
    std::mutex populate;           // one populate at a time
    bool populated = false;
    // Counts members about to leave by an operation of ours (deleted, renamed, moved away), told
    // before their file goes: a populate that saw it change while it looked makes sure what it
    // found is still there, so it makes no object for a file that was just taken away.
    std::atomic<unsigned long> leaving{0};
    std::map<ULONG, ULONG> attrs;
    std::map<ULONG, std::string> fonts;

    bool has(VellObject* o) const { return members.count(o) != 0; }
    bool add(VellObject* o) {
        if (has(o)) return false;
        members.emplace(o, list.insert(list.end(), o));
        return true;
    }
    bool remove(VellObject* o) {
        auto it = members.find(o);
        if (it == members.end()) return false;
        list.erase(it->second);
        members.erase(it);
        return true;
    }
    // Up to most objects after prev (from the first when prev is NULL) into out, in order: the
    // count, 0 at the end or when prev left meanwhile.
    size_t after(VellObject* prev, VellObject** out, size_t most) const {
        auto it = list.begin();
        if (prev) {
            auto m = members.find(prev);
            if (m == members.end()) return 0;
            it = std::next(m->second);
        }
        size_t n = 0;
        for (; it != list.end() && n < most; ++it) out[n++] = *it;
        return n;
    }
    // The first (prev NULL) or the one after prev; NULL at the end or when prev left meanwhile.
    VellObject* next(VellObject* prev) const {
        if (!prev) return list.empty() ? nullptr : list.front();
        auto it = members.find(prev);
        if (it == members.end()) return nullptr;
        auto n = std::next(it->second);
        return n == list.end() ? nullptr : *n;
    }
    void clear() {
        list.clear();
        members.clear();
    }
};

// The object model's private entry points (object.cpp, model.cpp, folder.cpp, operations.cpp).
struct VellObjectAccess {
    using Impl = VellObject::Impl;
    using Contents = VellFolder::Contents;
    static Impl& impl(const VellObject* o) { return *o->impl_; }
    static Contents& contents(VellFolder* f) { return *f->contents_; }
};
inline VellObjectAccess::Impl& I(const VellObject* o) { return VellObjectAccess::impl(o); }

namespace vellmodel {

// Profile application names for one handle.
std::string hex(HOBJECT h);
std::string objectApp(HOBJECT h); // "Vell:Object:<HEX>": the object's own properties
// A choice of the object kept under key in its properties: a number from 0 (the default, kept as
// no key) to most. Reading gives 0 for none or a value out of range; storing refuses one.
ULONG storedChoice(HOBJECT h, const char* key, ULONG most);
BOOL storeChoice(HOBJECT h, const char* key, ULONG value, ULONG most);
std::string stateApp(HOBJECT h);  // "Vell:State:<HEX>": saved state
std::string abstractApp(HOBJECT folder); // "Vell:Abstract:<HEX>": abstract objects of a folder
constexpr const char* APP_HANDLES = "Vell:Handles"; // "<HEX>" -> class \0 kind \0 location \0
constexpr const char* APP_PATHS = "Vell:Paths";     // full path -> 4-byte handle

struct Record {
    std::string cls;
    ObjectKind kind = ObjectKind::Abstract;
    std::string path;    // file-system objects
    HOBJECT folder = 0;  // abstract objects
};
bool readRecord(HOBJECT h, Record* out);
bool writeRecord(HOBJECT h, const Record& r);
HOBJECT handleForPath(const std::string& path);
// A new handle with its record, in one profile transaction; 0 when the profile refused it.
HOBJECT allocateHandle(const Record& record);
// Allocates one handle per record and writes the records, all in one profile transaction; the
// handles in the order of records (none when the transaction failed). Write::Later: the counter
// only, now; the records by a writer thread soon after, and in any case before anything else is
// written to the profile or to a file's attributes (for handles a view shows at once: a burst of
// new files is not held up by two index writes each).
enum class Write { Now, Later };
std::vector<HOBJECT> allocateHandles(const std::vector<Record>& records, Write when = Write::Now);
void writeLaterHandles(); // the records still waiting, now (the profile's before-write hook)
void stopLaterHandles();  // writes them and ends the writer (the model's end)
void holdLaterWriter(bool hold); // tests: the writer waits, so that the other writers' order shows
void forgetHandle(HOBJECT h); // removes the record, the object's properties, state and ids

// Lifetime (host/objects/object.h "Lifetime"). hold: one count more, for a caller that holds one
// already (or the model lock and the object in its tables). release: one less; the last count of an
// object out of the tables frees it, on the calling thread, never under a lock of the model.
void hold(VellObject* obj);
void release(VellObject* obj);
// A look-up's hold for the calling thread: one count, let go when the thread's innermost release
// scope ends (host/sys/release_scope.h). Returns obj (NULL stays NULL).
VellObject* forThisScope(VellObject* obj);
// One of the caller's counts let go at the end of the thread's scope instead of now, so that the
// caller may go on using the object until then (an unlock, a use item taken away).
void releaseAtScopeEnd(VellObject* obj);
// Runs vellUnInitData unless it ran already in this instance's life.
void uninitialiseOnce(VellObject* obj);
// A count for the life of a block.
class Ref {
public:
    explicit Ref(VellObject* obj) : obj_(obj) { if (obj_) hold(obj_); }
    ~Ref() { if (obj_) release(obj_); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    VellObject* obj_;
};
// Tells the object's awake folder that the object's file is about to go or change its name (see
// Contents::leaving).
void noteLeaving(VellObject* obj);

// Model tables. All take the model lock themselves.
bool active();
// Puts a new, uninitialised object in the tables; an awake object for the same handle or path wins
// (the new one is deleted and the winner returned).
VellObject* adopt(VellObject* obj);
// Gives the object handle h unless it has one already; the handle it has afterwards.
HOBJECT setHandle(VellObject* obj, HOBJECT h);
// The object and every awake descendant take their new paths; the records of every handle below
// follow in one transaction (false when the profile refused it).
bool changePath(VellObject* obj, const std::string& newPath);
// Out of the tables (destroyed or dormant): look-ups find it no more and the tables' count goes;
// the caller must hold a count of its own. True when this call took it out: of two threads letting
// go of one object at once, only one uninitialises it. vanished: its file was found gone; an object
// a deleter has claimed is then left to the deleter, and one that is not is uninitialised when
// its last count goes (a view still showing it reads it meanwhile).
bool drop(VellObject* obj, bool vanished = false);
// TRUE while the object is in the model's tables (not deleted, not made dormant).
bool isRegistered(VellObject* obj);
// Claims the object for its deleter before its file goes (claim false: the deletion failed).
void claimForDelete(VellObject* obj, bool claim);
// Writes the pending saves of every awake object below path now (before its tree is copied).
void saveAwakeBelow(const std::string& path);
VellObject* awakeByHandle(HOBJECT h);
VellObject* awakeByPath(const std::string& path);
// Runs vellInitData (and vellRestoreState when restore) on a just-adopted object, marks it ready
// and wakes threads waiting for it.
void finishWaking(VellObject* obj, bool restore);
// Waits until obj is ready (unless the calling thread is waking it).
void waitReady(VellObject* obj);
// A pin is a count that a deleter or dormancy waits for (waitUnpinned) before it takes the object
// out of its folder.
void pin(VellObject* obj);
void unpin(VellObject* obj);
void waitUnpinned(VellObject* obj);
// Pins those of objects that are still in the tables and returns them; the others were deleted or
// made dormant since they were looked up (their pointers are compared, never read).
std::vector<VellObject*> pinRegistered(const std::vector<VellObject*>& objects);
// Takes an object that is leaving for good out of its folder's contents, after its pins are gone:
// a populate that found it before it left may have added it back meanwhile.
void leaveFolderAfterPins(VellObject* obj);

// An object woken as another class than its record names (the class library was not there at the
// time: a folder of it is served as a plain folder) is made dormant and woken again as its class,
// when that class can be had now and nothing holds the object; the object to use from now on.
VellObject* wakeAsRecorded(VellObject* obj);

// Wakes or creates the object for a full path (a directory becomes a folder, a file a data file,
// unless its record names another class). NULL when nothing is there.
VellObject* objectForPath(const std::string& path);
// The same for a path the caller knows to be clean, to exist (a directory when dir) and to have no
// record in the profile: a populate's new files, without a query or a stat each.
VellObject* objectForUnrecorded(const std::string& path, bool dir);
VellObject* wake(HOBJECT h);
// Wakes the file-system object of handle h that a populate found at path (from the folder's paths
// in the profile); objectForPath(path) when the record says otherwise.
VellObject* wakeAt(HOBJECT h, const std::string& path);

// Deferred saves.
void requestSave(VellObject* obj);
void cancelSave(VellObject* obj);
void startSaver();
void stopSaver();

// Joins obj to its folder's contents when the folder is awake (through vellAddToContent).
void joinFolder(VellObject* obj);
// Removes obj from its folder's awake contents; hook TRUE calls vellDeleteFromContent.
void leaveFolder(VellObject* obj, bool hook);
// The same for the folder f, whatever the object's path says now (a move leaves the folder it came
// from after its path changed).
void leaveFolder(VellFolder* f, VellObject* obj, bool hook);

std::string desktopPath();
// Releases what the object holds (memory blocks, its object lock) and deletes it: for an instance
// nobody else knows (a loser of adopt) and for the model's end; otherwise release() does it.
void destroyInstance(VellObject* obj);

} // namespace vellmodel
