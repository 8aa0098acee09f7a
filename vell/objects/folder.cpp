// File-system objects: data files, folders with their contents and populate, the desktop.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/folder_watch.h"
#include "vell/objects/internal.h"
#include "vell/objects/moves.h"
#include "vell/objects/start.h"
#include "vell/objects/views.h"

using namespace vellmodel;

VellFileSystem::VellFileSystem(M_VellObject* classObject) : VellObject(classObject) {
    I(this).kind = ObjectKind::FileSystem;
}

std::string VellFileSystem::vellQueryPath() const {
    std::lock_guard lk(I(this).mu);
    return I(this).path;
}

BOOL VellFileSystem::vellQueryFilename(char* buffer, ULONG size, BOOL qualified) const {
    std::string p = vellQueryPath();
    std::string n = qualified ? p : p.substr(p.find_last_of('/') + 1);
    if (!buffer || !size) return FALSE;
    size_t len = std::min<size_t>(n.size(), size - 1);
    std::memcpy(buffer, n.data(), len);
    buffer[len] = '\0';
    return len == n.size();
}

VellDataFile::VellDataFile(M_VellObject* classObject) : VellFileSystem(classObject) {}

HWND VellDataFile::vellOpen(HWND container, ULONG view, MPARAM param) {
    if (view == VELL_OPEN_DEFAULT) view = vellQueryDefaultView();
    if (view != VELL_OPEN_RUNNING) return VellFileSystem::vellOpen(container, view, param);
    // The file is handed to the desktop's opener as an argument; it is never run as a command.
    vellproc::startDetached({vellproc::opener(), vellQueryPath()});
    return 0; // the file opens in another program: no view of ours
}

VellFolder::VellFolder(M_VellObject* classObject) : VellFileSystem(classObject), contents_(new Contents) {}
VellFolder::~VellFolder() {
    unwatchFolder(this);
    delete contents_;
}

namespace {
// The names of the folder's entries the profile has records for, with their handles, in one query;
// false when the profile could not be asked (then every name must be looked up alone).
bool recordedNames(const std::string& dir, std::unordered_map<std::string, HOBJECT>* recorded) {
    const std::string prefix = dir + "/";
    std::vector<std::pair<std::string, std::string>> rows;
    if (dir == "/" || !VellPrfQueryPrefix(APP_PATHS, prefix.c_str(), &rows)) return false;
    for (auto& [path, value] : rows) {
        HOBJECT h = 0;
        if (path.find('/', prefix.size()) != std::string::npos || value.size() != sizeof h) continue;
        std::memcpy(&h, value.data(), sizeof h);
        recorded->emplace(path.substr(prefix.size()), h);
    }
    return true;
}

// The object for an entry that is there: woken from its record when it has one, made without a
// query or a stat when the listing says it has none and is a plain file or folder.
VellObject* objectForEntry(const std::string& path, const std::string& name, bool listed,
                           const std::unordered_map<std::string, HOBJECT>& recorded, bool plain, bool dir) {
    auto known = recorded.find(name);
    if (known != recorded.end()) return wakeAt(known->second, path);
    if (listed && plain) return objectForUnrecorded(path, dir);
    return objectForPath(path);
}

// An object whose file vanished behind our back: out of the tables, so its handle names nothing.
// It is uninitialised and freed when its last count goes: at once when nobody else holds it, else
// when the last lock, record or view lets go of it.
void forgetVanished(VellObject* o) {
    Ref keep(o);
    if (!drop(o, true)) return; // another thread is deleting it: its file went that way
    cancelSave(o);
    leaveFolderAfterPins(o);
}

// The objects a look at the disk found join the folder's contents (through vellAddToContent, so a
// class library's content tracking sees them), those without handles as one handle batch.
void joinContents(VellFolder* folder, const std::vector<VellObject*>& present) {
    auto& contents = VellObjectAccess::contents(folder);
    // Another thread may delete what was found, or make it dormant, before it joins the contents:
    // each is pinned until it has joined (the deleter waits for the pin and then takes it out of
    // the contents again), and one that already left the tables is not added back.
    const std::vector<VellObject*> found = pinRegistered(present);
    // Those without handles get them together when the first of them is asked (see HandleBatch).
    auto batch = std::make_shared<HandleBatch>();
    {
        std::lock_guard bl(batch->mu);
        for (VellObject* o : found) {
            auto& im = I(o);
            std::lock_guard lk(im.mu);
            if (im.kind != ObjectKind::FileSystem || im.handle) continue;
            im.batch = batch;
            batch->paths.push_back(im.path);
        }
    }
    for (VellObject* o : found) {
        bool member;
        {
            std::lock_guard lk(contents.mu);
            member = contents.has(o);
        }
        if (!member) folder->vellAddToContent(o);
    }
    for (VellObject* o : found) unpin(o);
}

// Members whose files are gone leave the contents (through vellDeleteFromContent) and the tables.
void leaveContents(VellFolder* folder, const std::vector<VellObject*>& gone) {
    auto& contents = VellObjectAccess::contents(folder);
    for (VellObject* o : gone) {
        if (I(o).kind == ObjectKind::FileSystem) {
            struct stat st;
            if (::lstat(static_cast<VellFileSystem*>(o)->vellQueryPath().c_str(), &st) == 0) continue; // joined meanwhile
        }
        // As for a deleted object: the views and containers that show it let go of it first (a
        // class library's view too, which its content tracking does not tell).
        o->vellRemoveFromAllContainers();
        closeViewsOf(o);
        folder->vellDeleteFromContent(o);
        {
            std::lock_guard lk(contents.mu);
            contents.remove(o);
        }
        forgetVanished(o);
    }
}
} // namespace

void VellFolder::vellUnInitData() {
    unwatchFolder(this); // asleep: nobody needs its changes
    {
        std::lock_guard lk(contents_->mu);
        contents_->clear();
        contents_->populated = false;
    }
    VellFileSystem::vellUnInitData();
}

BOOL VellFolder::vellQueryFullPath(char* buffer, ULONG size) const { return vellQueryFilename(buffer, size, TRUE); }
BOOL VellFolder::vellIsPopulated() const {
    std::lock_guard lk(contents_->mu);
    return contents_->populated;
}

namespace {
struct Entry {
    std::string name;
    unsigned char type; // DT_*
};

// The folder's entries but its own and a move's copy in the making; false when it cannot be read.
bool listEntries(const std::string& dir, std::vector<Entry>* entries) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // A move's copy in the making is nobody's object (vell/objects/moves.h).
        if (!std::strncmp(e->d_name, vellfs::STAGING_PREFIX, std::strlen(vellfs::STAGING_PREFIX))) continue;
        entries->push_back({e->d_name, e->d_type});
    }
    ::closedir(d);
    return true;
}

// The object of each entry, woken or made.
std::vector<VellObject*> objectsForEntries(const std::string& dir, const std::vector<Entry>& entries) {
    // The paths of this folder the profile knows, in one query rather than one per file.
    const std::string prefix = dir + "/";
    std::unordered_map<std::string, HOBJECT> recorded; // name -> handle
    bool listed = recordedNames(dir, &recorded);
    std::vector<VellObject*> present;
    present.reserve(entries.size());
    for (const Entry& e : entries) {
        // A plain file or folder without a record needs neither a query nor a stat; links and
        // unknown types are looked at as usual.
        if (VellObject* o = objectForEntry(prefix + e.name, e.name, listed, recorded, e.type == DT_REG || e.type == DT_DIR,
                                           e.type == DT_DIR))
            present.push_back(o);
    }
    return present;
}

// Abstract objects live in the profile under the folder's handle; a folder without a handle has
// none.
void addAbstractObjects(VellFolder* folder, std::vector<VellObject*>* present) {
    HOBJECT h;
    {
        std::lock_guard lk(I(folder).mu);
        h = I(folder).handle;
    }
    if (!h) return;
    std::string app = abstractApp(h);
    ULONG size = 0;
    if (!VellPrfQuerySize(app.c_str(), nullptr, &size) || !size) return;
    std::vector<char> keys(size);
    if (VellPrfQueryNames(app.c_str(), keys.data(), &size))
        for (const char* k = keys.data(); k < keys.data() + size && *k; k += std::strlen(k) + 1)
            if (VellObject* o = wake(HOBJECT(std::strtoul(k, nullptr, 16)))) present->push_back(o);
}

// When one of our operations took a member's file away while the folder was read (see
// Contents::leaving), what the look found is checked against the disk: an object made for a file
// that went meanwhile is forgotten at once instead of joining as a ghost; a member whose file went
// leaves with the others that are gone.
void keepWhatIsThere(VellFolder* folder, unsigned long leavingBefore, std::vector<VellObject*>* present) {
    auto& contents = VellObjectAccess::contents(folder);
    if (contents.leaving.load(std::memory_order_seq_cst) == leavingBefore) return;
    std::vector<VellObject*> kept;
    kept.reserve(present->size());
    for (VellObject* o : *present) {
        struct stat st;
        if (I(o).kind != ObjectKind::FileSystem ||
            ::lstat(static_cast<VellFileSystem*>(o)->vellQueryPath().c_str(), &st) == 0) {
            kept.push_back(o);
            continue;
        }
        bool member;
        {
            std::lock_guard lk(contents.mu);
            member = contents.has(o);
        }
        if (!member) forgetVanished(o);
    }
    present->swap(kept);
}

// The members this look did not find (each held for the calling thread); the folder counts as
// populated from here.
std::vector<VellObject*> membersNotIn(VellFolder* folder, const std::vector<VellObject*>& present) {
    auto& contents = VellObjectAccess::contents(folder);
    std::vector<VellObject*> gone;
    std::unordered_set<VellObject*> now(present.begin(), present.end());
    std::lock_guard lk(contents.mu);
    for (VellObject* o : contents.list)
        if (!now.count(o)) gone.push_back(forThisScope(o));
    contents.populated = true;
    return gone;
}
} // namespace

BOOL VellFolder::vellPopulate() {
    std::lock_guard once(contents_->populate);
    // Watched before the look, so that nothing made meanwhile by another program is missed.
    watchFolder(this);
    const std::string dir = vellQueryPath();
    const unsigned long leaving = contents_->leaving.load(std::memory_order_seq_cst);
    std::vector<Entry> entries;
    if (!listEntries(dir, &entries)) return FALSE;
    std::vector<VellObject*> present = objectsForEntries(dir, entries);
    addAbstractObjects(this, &present);
    keepWhatIsThere(this, leaving, &present);
    joinContents(this, present);
    // Objects that went from disk (or from the profile) since the last look leave the contents.
    leaveContents(this, membersNotIn(this, present));
    folderChanged(this, FOLDER_CONTENTS); // once for the whole look, however much changed
    return TRUE;
}

namespace vellmodel {

void refreshNames(VellFolder* folder, const std::vector<std::string>& names) {
    const std::string dir = folder->vellQueryPath(), prefix = dir + "/";
    auto& contents = VellObjectAccess::contents(folder);
    const unsigned long leaving = contents.leaving.load(std::memory_order_seq_cst);
    struct Entry {
        std::string name;
        mode_t mode;
    };
    std::vector<Entry> there;
    std::vector<VellObject*> present, gone;
    // Each name looked at relative to the folder, not walked from the root again.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : names) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
        if (!name.compare(0, std::strlen(vellfs::STAGING_PREFIX), vellfs::STAGING_PREFIX)) continue;
        std::string path = prefix + name;
        struct stat st;
        if ((dirFd >= 0 ? ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) : ::lstat(path.c_str(), &st)) == 0) {
            there.push_back({name, st.st_mode});
        } else if (VellObject* o = awakeByPath(path)) {
            std::lock_guard lk(contents.mu);
            if (contents.has(o)) gone.push_back(o);
        }
    }
    if (dirFd >= 0) ::close(dirFd);
    // The records of the names, a slice at a time under one read of the profile each: one query of
    // the whole folder's records would hold the profile (one connection behind one lock, which the
    // window thread needs too) for as long as the folder has records, one read per name would
    // lock and unlock it per file.
    constexpr size_t kLookups = 256;
    for (size_t from = 0; from < there.size(); from += kLookups) {
        const size_t to = std::min(there.size(), from + kLookups);
        std::unordered_map<std::string, HOBJECT> recorded;
        bool listed = VellPrfTransact([&] {
            for (size_t i = from; i < to; ++i)
                if (HOBJECT h = handleForPath(prefix + there[i].name)) recorded.emplace(there[i].name, h);
            return true;
        });
        for (size_t i = from; i < to; ++i) {
            const mode_t m = there[i].mode;
            // An object already awake (the shell made it, or a populate found it) is found, not made.
            if (VellObject* o = objectForEntry(prefix + there[i].name, there[i].name, listed, recorded,
                                               S_ISREG(m) || S_ISDIR(m), S_ISDIR(m)))
                present.push_back(o);
        }
    }
    keepWhatIsThere(folder, leaving, &present);
    // A folder somebody looks at shows what joined by handle: the handles are made here rather than
    // on the window thread that puts the records in, a transaction per slice, so that the profile
    // (one connection behind one lock) is never held from the window thread for long; their
    // records follow (allocateHandles, Write::Later).
    bool shown;
    {
        std::lock_guard lk(I(folder).mu);
        shown = !I(folder).views.empty();
    }
    constexpr size_t kSlice = 256;
    for (size_t from = 0; from < present.size(); from += kSlice) {
        std::vector<VellObject*> slice(present.begin() + long(from),
                                       present.begin() + long(std::min(present.size(), from + kSlice)));
        joinContents(folder, slice);
        // Their records are written a moment later (Write::Later): the view shows them first.
        if (shown)
            for (VellObject* o : slice)
                if (!I(o).handle.load(std::memory_order_acquire)) {
                    std::shared_ptr<HandleBatch> batch;
                    {
                        std::lock_guard lk(I(o).mu);
                        batch = I(o).batch;
                    }
                    if (batch)
                        assignBatch(*batch, true); // the slice's whole handle batch
                    else
                        o->vellQueryHandle();
                    break;
                }
        folderChanged(folder, FOLDER_CONTENTS); // the view starts on what is in
    }
    leaveContents(folder, gone);
    if (!present.empty() || !gone.empty()) folderChanged(folder, FOLDER_CONTENTS);
}

bool followRename(VellFolder* folder, const std::string& from, const std::string& to) {
    const std::string dir = folder->vellQueryPath() + "/";
    if (from.empty() || to.empty() || from.find('/') != std::string::npos || to.find('/') != std::string::npos)
        return false;
    const std::string oldPath = dir + from, newPath = dir + to;
    VellObject* o = awakeByPath(oldPath);
    if (!o || awakeByPath(newPath)) return false;
    struct stat st;
    if (::lstat(oldPath.c_str(), &st) == 0 || ::lstat(newPath.c_str(), &st) != 0) return false;
    {
        auto& contents = VellObjectAccess::contents(folder);
        std::lock_guard lk(contents.mu);
        if (!contents.has(o)) return false;
    }
    const std::vector<VellObject*> pinned = pinRegistered({o});
    if (pinned.empty()) return false;
    // The object and everything below it take the new path; its handle, and so every record that
    // names it (a class library's groups among them), stays.
    changePath(o, newPath); // which tells the shell of the new title
    unpin(o);
    folderChanged(folder, FOLDER_CONTENTS);
    return true;
}

} // namespace vellmodel

VellObject* VellFolder::vellQueryContent(VellObject* prev) {
    std::lock_guard lk(contents_->mu);
    return forThisScope(contents_->next(prev));
}

ULONG VellFolder::vellQueryContents(VellObject* prev, ULONG most, VellObject** objects, HOBJECT* handles) {
    if (!objects || !handles) return 0;
    size_t n;
    {
        std::lock_guard lk(contents_->mu);
        n = contents_->after(prev, objects, most);
        for (size_t i = 0; i < n; ++i) {
            forThisScope(objects[i]);
            handles[i] = I(objects[i]).handle.load(std::memory_order_acquire);
        }
    }
    // Files not yet asked for their handle get it now, outside the contents' lock (it may write
    // the profile).
    for (size_t i = 0; i < n; ++i)
        if (!handles[i]) handles[i] = objects[i]->vellQueryHandle();
    return ULONG(n);
}

ULONG VellFolder::vellQueryContentCount() const {
    std::lock_guard lk(contents_->mu);
    return ULONG(contents_->list.size());
}

namespace {
// Whether the file-system object's path lies directly in dir. Under the folder's contents lock.
bool pathIn(VellObject* o, const std::string& dir) {
    std::lock_guard lk(I(o).mu);
    const std::string& p = I(o).path;
    if (dir == "/") return p.size() > 1 && p[0] == '/' && p.find('/', 1) == std::string::npos;
    return p.size() > dir.size() + 1 && p.compare(0, dir.size(), dir) == 0 && p[dir.size()] == '/' &&
           p.find('/', dir.size() + 1) == std::string::npos;
}
} // namespace

BOOL VellFolder::vellAddToContent(VellObject* object) {
    if (!object || object == this) return FALSE;
    const std::string dir = vellQueryPath();
    std::lock_guard lk(contents_->mu);
    // A file object joins only the folder its path is in, checked under the lock the move's leaving
    // takes: a populate that found it just before a move took it elsewhere must not add it back.
    if (I(object).kind == ObjectKind::FileSystem && !pathIn(object, dir)) return FALSE;
    contents_->add(object);
    return TRUE;
}

BOOL VellFolder::vellDeleteFromContent(VellObject* object) {
    std::lock_guard lk(contents_->mu);
    return contents_->remove(object) ? TRUE : FALSE;
}

BOOL VellFolder::vellSetFldrAttr(ULONG attributes, ULONG view) {
    {
        std::lock_guard lk(contents_->mu);
        contents_->attrs[view] = attributes;
    }
    folderChanged(this, FOLDER_SETTINGS);
    return TRUE;
}

BOOL VellFolder::vellSetFldrFont(const char* font, ULONG view) {
    if (!font) return FALSE;
    {
        std::lock_guard lk(contents_->mu);
        contents_->fonts[view] = font;
    }
    folderChanged(this, FOLDER_SETTINGS);
    return TRUE;
}

ULONG VellFolder::vellQueryFldrAttr(ULONG view) const {
    std::lock_guard lk(contents_->mu);
    auto it = contents_->attrs.find(view);
    return it == contents_->attrs.end() ? 0 : it->second;
}

std::string VellFolder::vellQueryFldrFont(ULONG view) const {
    std::lock_guard lk(contents_->mu);
    auto it = contents_->fonts.find(view);
    return it == contents_->fonts.end() ? std::string() : it->second;
}

namespace {
constexpr const char* kMinWindowKey = "MinWindow";
}

ULONG VellFolder::vellQueryMinWindow() {
    static_assert(VELL_MINWIN_DEFAULT == 0);
    return storedChoice(vellQueryHandle(), kMinWindowKey, VELL_MINWIN_HIDE);
}

BOOL VellFolder::vellSetMinWindow(ULONG how) { return storeChoice(vellQueryHandle(), kMinWindowKey, how, VELL_MINWIN_HIDE); }

ULONG VellFolder::vellQueryDefaultView() { return VellFileSystem::vellQueryDefaultView(); }

VellDesktop::VellDesktop(M_VellObject* classObject) : VellFolder(classObject) {}

ULONG VellDesktop::vellQueryStyle() {
    return VellFolder::vellQueryStyle() | VELL_STYLE_NODELETE | VELL_STYLE_NOMOVE | VELL_STYLE_NORENAME |
           VELL_STYLE_NOCOPY;
}
