// Operations on objects: create, destroy, copy, move, shadow, create from a template, and the base
// setup keywords. Every name on disk comes from safeName and is joined to the target folder's own
// path, so no title reaches outside that folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <strings.h>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/beneath.h"
#include "vell/objects/crash_point.h"
#include "vell/objects/folder_watch.h"
#include "vell/objects/internal.h"
#include "vell/objects/moves.h"
#include "vell/objects/views.h"
#include "vell/objects/names.h"
#include "vell/objects/tree_copy.h"

using namespace vellmodel;

namespace {

std::string pathOf(const VellObject* o) {
    std::lock_guard lk(I(o).mu);
    return I(o).path;
}

bool isFileSystem(const VellObject* o) { return I(o).kind == ObjectKind::FileSystem; }

// TRUE when inner is outer or lies inside it.
bool within(const std::string& inner, const std::string& outer) {
    return inner == outer || inner.compare(0, outer.size() + 1, outer + "/") == 0;
}

std::vector<std::string> names(const std::string& app) {
    std::vector<std::string> out;
    ULONG size = 0;
    if (!VellPrfQuerySize(app.c_str(), nullptr, &size) || !size) return out;
    std::vector<char> buf(size);
    if (!VellPrfQueryNames(app.c_str(), buf.data(), &size)) return out;
    for (const char* k = buf.data(); k < buf.data() + size && *k; k += std::strlen(k) + 1) out.emplace_back(k);
    return out;
}

void copyApp(const std::string& from, const std::string& to, const char* skip) {
    for (auto& k : names(from)) {
        if (skip && k == skip) continue;
        ULONG size = 0;
        VellPrfQuerySize(from.c_str(), k.c_str(), &size);
        std::vector<char> v(size + 1);
        if (VellPrfQueryData(from.c_str(), k.c_str(), v.data(), &size))
            VellPrfWriteData(to.c_str(), k.c_str(), v.data(), size);
    }
}

std::string templateKey(const char* cls, HOBJECT h) { return std::string(cls) + ":" + std::to_string(h); }

void setTemplate(VellObject* o, bool on) {
    HOBJECT h = o->vellQueryHandle();
    if (!h) return;
    std::string app = objectApp(h);
    ULONG style = 0, size = sizeof style;
    VellPrfQueryData(app.c_str(), "Style", &style, &size);
    style = on ? (style | VELL_STYLE_TEMPLATE) : (style & ~VELL_STYLE_TEMPLATE);
    VellPrfWriteData(app.c_str(), "Style", &style, sizeof style);
    std::string key = templateKey(o->vellGetClassName(), h);
    if (on)
        VellPrfWriteData(VELL_APP_TEMPLATES, key.c_str(), &h, sizeof h);
    else
        VellPrfWriteData(VELL_APP_TEMPLATES, key.c_str(), nullptr, 0);
}

ULONG viewByName(const char* v) {
    static const struct {
        const char* name;
        ULONG view;
    } views[] = {{"DEFAULT", VELL_OPEN_DEFAULT}, {"CONTENTS", VELL_OPEN_CONTENTS}, {"ICON", VELL_OPEN_CONTENTS},
                 {"SETTINGS", VELL_OPEN_SETTINGS}, {"RUNNING", VELL_OPEN_RUNNING}, {"TREE", VELL_OPEN_TREE},
                 {"DETAILS", VELL_OPEN_DETAILS}};
    for (auto& e : views)
        if (!strcasecmp(v, e.name)) return e.view;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 0);
    return (end && end != v && !*end) ? ULONG(n) : ULONG(-1);
}

VellObject* copyInto(VellObject* src, VellFolder* folder, bool fromTemplate);

// The object model's own reach rule, for every caller (the shell's requests, setup strings of class
// libraries, the shell's windows): an object below the desktop or the home is changed only when
// no link lies on its way (beneath.h); outside both, by path, as the user's own drops need.
// strict: an object outside both is refused too (what a setup string names by object id).
bool mayChange(VellObject* o, bool strict) {
    if (!isFileSystem(o)) {
        VellFolder* f = o->vellQueryFolder();
        return !f || f == o || mayChange(f, strict);
    }
    std::string p = pathOf(o);
    vellfs::Beneath parent = vellfs::Beneath::parentOf(p);
    if (!parent.ok()) return parent.outside() && !strict;
    if (!dynamic_cast<VellFolder*>(o)) return true;
    return vellfs::Beneath::folder(p).ok();
}

// Where to create or place name in the folder at dir: through the folder opened beneath the
// desktop, by path outside it; "" when refused. keep holds the open folder.
std::string placeIn(const std::string& dir, const std::string& name, vellfs::Beneath* keep) {
    *keep = vellfs::Beneath::folder(dir);
    if (keep->ok()) return keep->path(name);
    return keep->outside() ? dir + "/" + name : std::string();
}

thread_local APIRET t_opCode = VELL_OK;
thread_local std::string t_opText;

// Records why this thread's operation failed; the result to return follows.
std::nullptr_t refuse(APIRET code, std::string text) {
    t_opCode = code;
    t_opText = std::move(text);
    return nullptr;
}

void begin() {
    t_opCode = VELL_OK;
    t_opText.clear();
}

// Writes the pending saves of src and, for a folder, of every awake object inside it, so the
// copy takes their newest state from disk and profile.
void saveBeforeCopy(VellObject* src) {
    src->vellSaveImmediate();
    if (isFileSystem(src) && dynamic_cast<VellFolder*>(src)) saveAwakeBelow(pathOf(src));
}

// Objects below a copied folder that have handles (awake or dormant) get twins below the copy: the
// class, properties and saved state go along, so a class library's folder inside the copy stays
// of its class with its state; abstract objects of those folders are copied too.
bool copyNestedRecords(const std::string& from, const std::string& to) {
    const std::string prefix = from + "/";
    std::vector<std::pair<HOBJECT, Record>> nested;
    for (auto& k : names(APP_PATHS)) {
        if (k.compare(0, prefix.size(), prefix) != 0) continue;
        HOBJECT h = handleForPath(k);
        Record r;
        if (!h || !readRecord(h, &r)) continue;
        r.path = to + k.substr(from.size());
        nested.emplace_back(h, r);
    }
    if (nested.empty()) return true;
    std::vector<Record> records;
    for (auto& n : nested) records.push_back(n.second);
    std::vector<HOBJECT> twins = allocateHandles(records);
    if (twins.size() != nested.size()) return false;
    for (size_t i = 0; i < nested.size(); ++i) {
        copyApp(objectApp(nested[i].first), objectApp(twins[i]), "ObjectId");
        copyApp(stateApp(nested[i].first), stateApp(twins[i]), nullptr);
    }
    for (size_t i = 0; i < nested.size(); ++i) {
        auto abstract = names(abstractApp(nested[i].first));
        if (abstract.empty()) continue;
        auto* dest = dynamic_cast<VellFolder*>(wake(twins[i]));
        if (!dest) continue;
        for (auto& k : abstract)
            if (VellObject* child = wake(HOBJECT(std::strtoul(k.c_str(), nullptr, 16)))) copyInto(child, dest, false);
    }
    return true;
}

// A new abstract object in folder, with its record, title and place in the folder's index.
HOBJECT newAbstract(const char* cls, VellFolder* folder, const std::string& title) {
    HOBJECT fh = folder->vellQueryHandle();
    if (!fh) return 0;
    HOBJECT h = allocateHandle(Record{cls, ObjectKind::Abstract, "", fh});
    if (!h) return 0;
    VellPrfWriteData(abstractApp(fh).c_str(), hex(h).c_str(), &h, sizeof h);
    VellPrfWriteString(objectApp(h).c_str(), "Title", title.c_str());
    return h;
}

// Copies src (saved first) into folder under a new handle; the copy's properties and state are
// the source's, but never its object id. Returns the new, awake object, or NULL with the reason
// recorded (see VellQueryOperationError).
VellObject* copyInto(VellObject* src, VellFolder* folder, bool fromTemplate) {
    if (!folder || !active()) return refuse(VELLERR_INVALID_PARAMETER, "no target folder");
    saveBeforeCopy(src);
    HOBJECT srcHandle = src->vellQueryHandle();
    HOBJECT h = 0;
    std::optional<ShellChangeIn> changing;
    if (isFileSystem(src)) {
        std::string from = pathOf(src), dir = pathOf(folder);
        if (within(dir, from)) return refuse(VELLERR_INVALID_PARAMETER, "a folder cannot be copied into itself");
        changing.emplace(dir); // the copy is woken by us, not by the folder watcher
        std::string name = vellfs::freeName(dir, from.substr(from.find_last_of('/') + 1));
        if (name.empty()) return refuse(VELLERR_ALREADY_EXISTS, "no free name in " + dir);
        vellfs::Beneath source, target;
        std::string fromAt = vellfs::Beneath::usable(from, &source);
        std::string toAt = placeIn(dir, name, &target);
        if (fromAt.empty() || toAt.empty())
            return refuse(VELLERR_NOT_ALLOWED, "a symbolic link lies on the way to " + (fromAt.empty() ? from : dir));
        // Built in a hidden staging folder beside the target and renamed whole, its intent recorded
        // first (moves.h): a crash halfway leaves no half copy under a real name, and the next
        // start removes the staging folder.
        std::string staging = vellfs::stagingPath(dir);
        std::string stagingAt = target.ok() ? target.path(staging.substr(dir.size() + 1)) : staging;
        MoveIntent intent{staging, dir + "/" + name, staging, ""};
        if (!recordMoveIntent(intent)) return refuse(VELLERR_IO, "the profile refused to record the copy");
        vellfs::TreeError why;
        vellfs::TreeShown shown{from, dir + "/" + name};
        if (!vellfs::copyTree(fromAt, stagingAt, &why, &shown)) {
            dropMoveIntent(staging);
            return refuse(why.code, why.text);
        }
        if (vellfs::renameNoReplace(stagingAt, toAt) != 0) {
            if (target.ok()) {
                vellfs::removeTreeAt(target.dir(), staging.substr(dir.size() + 1));
            } else {
                std::error_code ec;
                std::filesystem::remove_all(staging, ec);
            }
            dropMoveIntent(staging);
            return refuse(VELLERR_ALREADY_EXISTS, dir + "/" + name + " appeared while it was copied");
        }
        dropMoveIntent(staging);
        if (!copyNestedRecords(from, dir + "/" + name) ||
            !(h = allocateHandle(Record{src->vellGetClassName(), ObjectKind::FileSystem, dir + "/" + name, 0}))) {
            if (target.ok()) {
                vellfs::removeTreeAt(target.dir(), name);
            } else {
                std::error_code ec;
                std::filesystem::remove_all(dir + "/" + name, ec);
            }
            return refuse(VELLERR_IO, "the profile refused the records of the copy");
        }
    } else {
        h = newAbstract(src->vellGetClassName(), folder, src->vellQueryTitle());
        if (!h) return refuse(VELLERR_IO, "the profile refused the record of the copy");
    }
    if (srcHandle) {
        copyApp(objectApp(srcHandle), objectApp(h), "ObjectId");
        copyApp(stateApp(srcHandle), stateApp(h), nullptr);
    }
    if (!isFileSystem(src)) VellPrfWriteString(objectApp(h).c_str(), "Title", src->vellQueryTitle().c_str());
    VellObject* copy = wake(h);
    if (!copy) return refuse(VELLERR_OBJECT_NOT_FOUND, "the copy could not be woken");
    if (fromTemplate) {
        setTemplate(copy, false);
        copy->vellCopiedFromTemplate();
    } else if (copy->vellQueryStyle() & VELL_STYLE_TEMPLATE) {
        setTemplate(copy, true);
    }
    // A copied folder brings its abstract objects along (its files came with the tree).
    if (auto* srcFolder = dynamic_cast<VellFolder*>(src); srcFolder && srcHandle) {
        auto* dest = dynamic_cast<VellFolder*>(copy);
        for (auto& k : names(abstractApp(srcHandle)))
            if (VellObject* child = wake(HOBJECT(std::strtoul(k.c_str(), nullptr, 16))))
                copyInto(child, dest, false);
    }
    return copy;
}

} // namespace

// --- setup keywords of every object -----------------------------------------------------------------

BOOL VellObject::vellSetup(const char* setupString) {
    if (!setupString) return FALSE;
    BOOL ok = TRUE;
    std::vector<char> v(VELL_MAX_TITLE * 4);
    ULONG vs = ULONG(v.size());
    if (VellScanSetupString(setupString, "OBJECTID", v.data(), vs)) {
        std::string id = v.data();
        HOBJECT me = vellQueryHandle();
        HOBJECT owner = 0;
        ULONG size = sizeof owner;
        bool taken = VellPrfQueryData(VELL_APP_LOCATION, id.c_str(), &owner, &size) && owner != me &&
                     VellQueryObject(owner);
        if (id.empty() || !me || taken) {
            ok = FALSE;
        } else {
            std::string old;
            {
                std::lock_guard lk(impl_->mu);
                old = impl_->objectId;
                impl_->objectId = id;
            }
            if (!old.empty() && old != id) VellPrfWriteData(VELL_APP_LOCATION, old.c_str(), nullptr, 0);
            VellPrfWriteData(VELL_APP_LOCATION, id.c_str(), &me, sizeof me);
            VellPrfWriteString(objectApp(me).c_str(), "ObjectId", id.c_str());
        }
    }
    if (VellScanSetupString(setupString, "TITLE", v.data(), vs)) {
        if (!vellSetTitle(v.data())) ok = FALSE;
    }
    if (VellScanSetupString(setupString, "TEMPLATE", v.data(), vs)) {
        if (!strcasecmp(v.data(), "YES"))
            setTemplate(this, true);
        else if (!strcasecmp(v.data(), "NO"))
            setTemplate(this, false);
        else
            ok = FALSE;
    }
    if (VellScanSetupString(setupString, "MINWIN", v.data(), vs)) {
        auto* folder = dynamic_cast<VellFolder*>(this);
        ULONG how = !strcasecmp(v.data(), "DEFAULT")    ? VELL_MINWIN_DEFAULT
                    : !strcasecmp(v.data(), "MINIMIZE") ? VELL_MINWIN_MINIMIZE
                    : !strcasecmp(v.data(), "HIDE")     ? VELL_MINWIN_HIDE
                                                        : ULONG(-1);
        if (!folder || !folder->vellSetMinWindow(how)) ok = FALSE;
    }
    if (VellScanSetupString(setupString, "CONCURRENTVIEW", v.data(), vs)) {
        ULONG how = !strcasecmp(v.data(), "DEFAULT") ? VELL_CONCURRENT_DEFAULT
                    : !strcasecmp(v.data(), "YES")   ? VELL_CONCURRENT_YES
                    : !strcasecmp(v.data(), "NO")    ? VELL_CONCURRENT_NO
                                                     : ULONG(-1);
        if (!vellSetConcurrentView(how)) ok = FALSE;
    }
    if (VellScanSetupString(setupString, "DEFAULTVIEW", v.data(), vs)) {
        ULONG view = viewByName(v.data());
        if (view == ULONG(-1) || !vellSetDefaultView(view)) ok = FALSE;
    }
    return ok;
}

// --- destroy ----------------------------------------------------------------------------------------------

// The base free: the object's file goes (a data file to the trash), its records go, it leaves its
// folder and is uninitialised. The caller (vellDelete) releases the instance afterwards.
BOOL VellObject::vellFree() {
    if (isFileSystem(this)) {
        std::string p = pathOf(this);
        vellfs::Beneath folder;
        std::string at = vellfs::Beneath::usable(p, &folder);
        if (at.empty()) return FALSE; // a link on the way: nothing elsewhere goes
        noteLeaving(this);
        struct stat st;
        if (::lstat(at.c_str(), &st) == 0) {
            // An emptied folder's directory can go for good; anything left in it goes to the trash.
            bool gone = S_ISDIR(st.st_mode) && ::rmdir(at.c_str()) == 0;
            if (!gone && !vellfs::moveToTrash(p)) return FALSE;
        }
    }
    cancelSave(this);
    // Views and containers let go of it before it leaves its folder.
    vellRemoveFromAllContainers();
    closeViewsOf(this);
    HOBJECT h;
    {
        std::lock_guard lk(impl_->mu);
        h = impl_->handle;
    }
    leaveFolder(this, true);
    drop(this); // the deleter holds a count of its own (vellDelete)
    cancelSave(this); // one asked for since (no more can be: it is out of the tables)
    if (h) forgetHandle(h);
    uninitialiseOnce(this);
    return TRUE;
}

namespace {
// vellDelete's steps, on an object the caller holds.
BOOL deleteHeld(VellObject* self) {
    if (self->vellQueryStyle() & VELL_STYLE_NODELETE) return FALSE;
    // Before a folder is listed: a folder swapped for a link would list (and delete) what it points to.
    if (!mayChange(self, false)) return FALSE;
    if (auto* f = dynamic_cast<VellFolder*>(self)) {
        f->vellPopulate();
        std::vector<VellObject*> children;
        for (VellObject* c = f->vellQueryContent(nullptr); c; c = f->vellQueryContent(c)) children.push_back(c);
        for (VellObject* c : children)
            if (!c->vellDelete()) return FALSE; // the folder stays with what could not go
    }
    // Before the file goes: a populate that then finds it gone leaves the object to this thread,
    // which goes on taking it out, instead of taking it out a second time.
    claimForDelete(self, true);
    if (!self->vellFree()) {
        claimForDelete(self, false);
        return FALSE;
    }
    leaveFolderAfterPins(self);
    return TRUE;
}
} // namespace

BOOL VellObject::vellDelete() {
    // The caller's pointer is held (a look-up's count, a lock); this count keeps the instance until
    // the deletion is through, and its release frees it unless a lock, a record or a view still
    // holds it. Nothing of the object is touched after it.
    Ref keep(this);
    return deleteHeld(this);
}

// --- copy, shadow, template, move ------------------------------------------------------------------------

VellObject* VellObject::vellCopy(VellFolder* target, BOOL lock) {
    begin();
    if (!target) return refuse(VELLERR_INVALID_PARAMETER, "no target folder");
    if (vellQueryStyle() & VELL_STYLE_NOCOPY) return refuse(VELLERR_NOT_ALLOWED, vellQueryTitle() + " may not be copied");
    VellObject* c = copyInto(this, target, false);
    if (c && lock) c->vellLockObject();
    return c;
}

VellObject* VellObject::vellCreateFromTemplate(VellFolder* target, BOOL lock) {
    begin();
    if (!target) return refuse(VELLERR_INVALID_PARAMETER, "no target folder");
    if (!(vellQueryStyle() & VELL_STYLE_TEMPLATE)) return refuse(VELLERR_NOT_ALLOWED, vellQueryTitle() + " is no template");
    VellObject* c = copyInto(this, target, true);
    if (c && lock) c->vellLockObject();
    return c;
}

VellObject* VellObject::vellCreateShadow(VellFolder* target, BOOL lock) {
    if (!target || (vellQueryStyle() & VELL_STYLE_NOSHADOW)) return nullptr;
    HOBJECT h = newAbstract("VellShadow", target, vellQueryTitle());
    if (!h) return nullptr;
    auto* s = dynamic_cast<VellShadow*>(wake(h));
    if (!s || !s->vellSetLinkToObject(this)) {
        if (s) s->vellDelete();
        return nullptr;
    }
    if (lock) s->vellLockObject();
    return s;
}

BOOL VellObject::vellMoveObject(VellFolder* target) {
    begin();
    if (!target) return refuse(VELLERR_INVALID_PARAMETER, "no target folder"), FALSE;
    if (vellQueryStyle() & VELL_STYLE_NOMOVE) return refuse(VELLERR_NOT_ALLOWED, vellQueryTitle() + " may not be moved"), FALSE;
    VellFolder* from = vellQueryFolder();
    if (from == target) return TRUE;
    if (isFileSystem(this)) {
        std::string src = pathOf(this), dir = pathOf(target);
        if (within(dir, src)) return refuse(VELLERR_INVALID_PARAMETER, "a folder cannot be moved into itself"), FALSE;
        // Both folders' entries change under us: the watcher looks once the object has its place.
        ShellChangeIn leaving(src.substr(0, src.find_last_of('/'))), arriving(dir);
        std::string name = vellfs::freeName(dir, src.substr(src.find_last_of('/') + 1));
        if (name.empty()) return refuse(VELLERR_ALREADY_EXISTS, "no free name in " + dir), FALSE;
        // Across file systems the tree is copied from disk: pending saves go there first.
        saveBeforeCopy(this);
        // Both ends through folders opened beneath the desktop (beneath.h); recoverable at every
        // step (moves.h).
        vellfs::Beneath sourceDir, targetDir;
        std::string fromAt = vellfs::Beneath::usable(src, &sourceDir);
        std::string toAt = placeIn(dir, name, &targetDir);
        if (fromAt.empty() || toAt.empty())
            return refuse(VELLERR_NOT_ALLOWED, "a symbolic link lies on the way to " + (fromAt.empty() ? src : dir)), FALSE;
        MoveIntent intent{src, dir + "/" + name, "", ""};
        if (!recordMoveIntent(intent)) return refuse(VELLERR_IO, "the profile refused to record the move"), FALSE;
        crashPoint("move:intent");
        std::string staging = vellfs::stagingPath(dir);
        vellfs::MoveSteps steps;
        steps.staging = targetDir.ok() ? targetDir.path(staging.substr(dir.size() + 1)) : staging;
        steps.beforeCopy = [&] {
            intent.staging = staging;
            return recordMoveIntent(intent);
        };
        steps.beforePlace = [&] {
            intent.phase = "placing";
            return recordMoveIntent(intent);
        };
        bool recorded = false;
        steps.placed = [&] {
            // The path first, then out of the folder it came from: a populate of that folder
            // adds only what its path puts there (vellAddToContent), so one that raced the move
            // either sees the new path or is undone here.
            recorded = changePath(this, intent.to);
            leaveFolder(from, this, true);
        };
        vellfs::TreeError why;
        vellfs::TreeShown shown{src, intent.to};
        noteLeaving(this); // a populate reading the source folder now makes no object for it
        if (!vellfs::moveTree(fromAt, toAt, &why, &steps, &shown)) {
            dropMoveIntent(src);
            return refuse(why.code, why.text), FALSE;
        }
        // A profile that refused the records keeps the intent: the next start finishes the move.
        if (recorded) dropMoveIntent(src);
    } else {
        HOBJECT h = vellQueryHandle(), th = target->vellQueryHandle();
        if (!th) return refuse(VELLERR_IO, "the target folder has no handle"), FALSE;
        leaveFolder(this, true);
        HOBJECT old;
        {
            std::lock_guard lk(impl_->mu);
            old = impl_->folderHandle;
            impl_->folderHandle = th;
        }
        VellPrfWriteData(abstractApp(old).c_str(), hex(h).c_str(), nullptr, 0);
        VellPrfWriteData(abstractApp(th).c_str(), hex(h).c_str(), &h, sizeof h);
        writeRecord(h, Record{vellGetClassName(), ObjectKind::Abstract, "", th});
    }
    joinFolder(this);
    return TRUE;
}

// --- by handle and id -------------------------------------------------------------------------------------

HOBJECT VellQueryObjectHandle(const char* idOrPath) {
    if (!idOrPath || !*idOrPath || !active()) return 0;
    if (idOrPath[0] == '<') {
        HOBJECT h = 0;
        ULONG size = sizeof h;
        if (!VellPrfQueryData(VELL_APP_LOCATION, idOrPath, &h, &size) || size != sizeof h) return 0;
        return h;
    }
    VellObject* o = objectForPath(idOrPath);
    return o ? o->vellQueryHandle() : 0;
}

VellObject* VellQueryObjectById(const char* idOrPath) {
    if (!idOrPath || !*idOrPath || !active()) return nullptr;
    if (idOrPath[0] == '<') return wake(VellQueryObjectHandle(idOrPath));
    return objectForPath(idOrPath);
}

BOOL VellSetObjectData(HOBJECT handle, const char* setupString) {
    VellObject* o = wake(handle);
    return o ? o->vellSetup(setupString) : FALSE;
}

BOOL VellDestroyObject(HOBJECT handle) {
    VellObject* o = wake(handle);
    return o ? o->vellDelete() : FALSE;
}

HOBJECT VellCreateObject(const char* className, const char* title, const char* setupString, const char* location,
                         ULONG option, APIRET* rcOut) {
    APIRET dummy;
    APIRET& rc = rcOut ? *rcOut : dummy;
    rc = VELL_OK;
    if (!active()) return rc = VELLERR_MODEL_INACTIVE, 0;
    M_VellObject* cls = nullptr;
    if (!className || VellClassMgrFindClass(className, 0, 0, &cls, nullptr, 0) != VELL_OK) {
        rc = VELLERR_CLASS_NOT_FOUND;
        return 0;
    }
    if (!cls->vellIsInstantiable()) return rc = VELLERR_NOT_ALLOWED, 0;
    // The desktop is one per home, made by the model itself: another could be neither deleted,
    // moved nor renamed.
    if (cls->vellDescendsFrom("VellDesktop")) return rc = VELLERR_NOT_ALLOWED, 0;
    auto* folder = dynamic_cast<VellFolder*>(VellQueryObjectById(location));
    if (!folder) return rc = VELLERR_OBJECT_NOT_FOUND, 0;
    const char* setup = setupString ? setupString : "";

    char id[VELL_MAX_PATH];
    if (VellScanSetupString(setup, "OBJECTID", id, sizeof id) && id[0]) {
        HOBJECT existing = VellQueryObjectHandle(id);
        if (VellObject* there = existing ? VellQueryObject(existing) : nullptr) {
            // Updated or replaced for whoever asked (the nested CREATEOBJECT of a class library
            // too): only an object the model may change.
            if (option != VELL_CO_FAILIFEXISTS && !mayChange(there, true)) return rc = VELLERR_NOT_ALLOWED, 0;
            // Served as a plain folder while its class library was not registered (an uninstall
            // and a restart), it becomes its class again now that the class is there (a reinstall).
            if (option == VELL_CO_UPDATEIFEXISTS) wakeAsRecorded(there);
            if (option == VELL_CO_UPDATEIFEXISTS) return VellSetObjectData(existing, setup) ? existing : 0;
            if (option != VELL_CO_REPLACEIFEXISTS) return rc = VELLERR_OBJECT_EXISTS, 0;
            if (!VellDestroyObject(existing)) return rc = VELLERR_NOT_ALLOWED, 0;
        }
    }

    std::string t = title ? title : "";
    if (t.empty()) {
        std::vector<char> v(VELL_MAX_TITLE * 4);
        if (VellScanSetupString(setup, "TITLE", v.data(), ULONG(v.size()))) t = v.data();
    }
    if (t.empty()) t = cls->vellclsQueryTitle();

    HOBJECT h = 0;
    std::optional<ShellChangeIn> changing;
    if (cls->vellDescendsFrom("VellFileSystem")) {
        std::string name = vellfs::safeName(t.c_str());
        if (name.empty()) return rc = VELLERR_BAD_TITLE, 0;
        std::string dir = pathOf(folder);
        name = vellfs::freeName(dir, name);
        if (name.empty()) return rc = VELLERR_ALREADY_EXISTS, 0;
        std::string path = dir + "/" + name;
        changing.emplace(dir); // the object is woken as its class before the watcher looks
        vellfs::Beneath within;
        std::string at = placeIn(dir, name, &within);
        if (at.empty()) return rc = VELLERR_NOT_ALLOWED, 0;
        if (cls->vellDescendsFrom("VellFolder")) {
            if (::mkdir(at.c_str(), 0755) != 0) return rc = VELLERR_IO, 0;
        } else {
            int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (fd < 0) return rc = VELLERR_IO, 0;
            ::close(fd);
        }
        h = allocateHandle(Record{cls->vellGetName(), ObjectKind::FileSystem, path, 0});
        if (!h) return rc = VELLERR_IO, 0;
    } else {
        if (t.size() > VELL_MAX_TITLE) t.resize(VELL_MAX_TITLE);
        h = newAbstract(cls->vellGetName(), folder, t);
        if (!h) return rc = VELLERR_IO, 0;
    }
    VellObject* obj = wake(h);
    if (!obj) {
        forgetHandle(h);
        return rc = VELLERR_OBJECT_NOT_FOUND, 0;
    }
    if (*setup) obj->vellSetup(setup);
    obj->vellSaveImmediate();
    return h;
}

APIRET VellQueryOperationError(std::string* text) {
    if (text) *text = t_opText;
    return t_opCode;
}
