// The mount's tree, read from the running shell, and its changes: see groups_tree.h.
#include "tools/vell-mount/groups_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "host/client.h"
#include "host/objects/class.h"
#include "tools/vantrel-groups/group_query.h"

namespace vellmount {

namespace {

using Clock = std::chrono::steady_clock;

// Titles and paths of a folder's objects are read again at most this often: a listing of 10,000
// members asks only for the group list, which is what changes under a mount. An object renamed by
// another program shows under its new name within this time.
constexpr auto kContentsAge = std::chrono::milliseconds(2000);

// A name not found in groups read longer ago than this is looked for in the groups as they are
// now. Younger groups are trusted: a rename asks for its target name, which is rightly not there.
constexpr int kMissAgeMs = 100;

const char kDivisionSlash[] = "\xE2\x88\x95";
const char kOneDotLeader[] = "\xE2\x80\xA4";

std::string hex(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

bool older(Clock::time_point t, int maxAgeMs) { return Clock::now() - t >= std::chrono::milliseconds(maxAgeMs); }

// Makes each name unique in its directory, in order: the first keeps its name.
template <class T, class Suffix> void uniqueNames(std::vector<T>& items, Suffix suffix) {
    std::unordered_set<std::string> seen;
    seen.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::string n = items[i].name;
        if (!seen.insert(n).second) {
            n += " (" + suffix(items[i], i) + ")";
            seen.insert(n);
            items[i].name = n;
        }
    }
}

} // namespace

const Entry* GroupDir::find(const std::string& n) const {
    for (auto& e : entries)
        if (e.name == n) return &e;
    return nullptr;
}

const Entry* GroupDir::findHandle(HOBJECT h) const {
    for (auto& e : entries)
        if (e.handle == h) return &e;
    return nullptr;
}

GroupDir* FolderDir::find(const std::string& n) {
    for (auto& g : groups)
        if (g.name == n) return &g;
    return nullptr;
}

std::string fileName(const std::string& title) {
    if (title == "." || title == "..") return title + kOneDotLeader;
    std::string out;
    for (char c : title) {
        if (c == '/')
            out += kDivisionSlash;
        else
            out += c;
    }
    return out;
}

std::string titleOf(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, 3, kDivisionSlash) == 0) {
            out += '/';
            i += 3;
        } else {
            out += name[i++];
        }
    }
    if (out == "." + std::string(kOneDotLeader) || out == ".." + std::string(kOneDotLeader))
        out.resize(out.size() - 3);
    return out;
}

std::string setupValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ';' || c == '^') out += '^';
        out += c;
    }
    return out;
}

int Tree::answer() {
    switch (VellClientLastError()) {
    case VELL_OK: return 0;
    case VELLERR_NO_SHELL: gone_ = true; return -ENOTCONN;
    case VELLERR_OBJECT_NOT_FOUND: return -ENOENT;
    case VELLERR_NOT_ALLOWED: return -EPERM;
    case VELLERR_INVALID_PARAMETER: return -EINVAL;
    case VELLERR_TIMEOUT: return -ETIMEDOUT;
    default: return -EIO;
    }
}

int Tree::readFolders() {
    if (gone_) return -ENOTCONN;
    // A Vantrel folder is an object of a class built by the module that builds ExVantrel
    // (subclasses of it come from the same class library).
    std::vector<VellClientClass> classes;
    if (!VellClientListClasses(&classes)) return answer();
    std::string module;
    for (auto& c : classes)
        if (c.className == "ExVantrel") module = c.module;
    std::set<std::string> folderClasses;
    for (auto& c : classes)
        if (!module.empty() && c.module == module) folderClasses.insert(c.className);
    std::vector<VellClientContent> desktop;
    if (!VellClientListContents("<VELL_DESKTOP>", &desktop)) return answer();
    std::vector<FolderDir*> next;
    for (auto& c : desktop) {
        if (!folderClasses.count(c.className)) continue;
        FolderDir& f = store_[c.handle];
        f.handle = c.handle;
        f.title = c.title;
        f.name = fileName(c.title);
        // Asked every time: a folder renamed or moved on the desktop has another directory.
        VellClientObjectInfo qi;
        if (!VellClientQueryObject(hex(c.handle).c_str(), &qi)) continue; // gone meanwhile
        f.path = qi.path;
        next.push_back(&f);
    }
    std::set<std::string> seen;
    for (FolderDir* f : next)
        if (!seen.insert(f->name).second) f->name += " (" + hex(f->handle) + ")";
    for (auto it = store_.begin(); it != store_.end();)
        it = std::find(next.begin(), next.end(), &it->second) == next.end() ? store_.erase(it) : std::next(it);
    folders_ = std::move(next);
    foldersRead_ = Clock::now();
    foldersKnown_ = true;
    return 0;
}

int Tree::folders(int maxAgeMs, std::vector<FolderDir*>** out) {
    if (gone_) return -ENOTCONN;
    if (!foldersKnown_ || older(foldersRead_, maxAgeMs))
        if (int rc = readFolders()) return rc;
    *out = &folders_;
    return 0;
}

int Tree::lookup(const std::vector<std::string>& path, int maxAgeMs, FolderDir** f, GroupDir** g, const Entry** e) {
    // A name the groups read before do not have is looked for in the groups as they are now:
    // another program may have just made it.
    for (int age : {maxAgeMs, 0}) {
        if (int rc = folder(path[0], age, f)) return rc;
        *g = path.size() > 1 ? (*f)->find(path[1]) : nullptr;
        *e = path.size() > 2 && *g ? (*g)->find(path[2]) : nullptr;
        if (path.size() == 1 || (path.size() == 2 && *g) || *e) return 0;
        if (age == 0 || !older((*f)->read, kMissAgeMs)) break;
    }
    return -ENOENT;
}

int Tree::folder(const std::string& name, int maxAgeMs, FolderDir** out) {
    std::vector<FolderDir*>* all = nullptr;
    // The folder list itself changes rarely; it is read again at most once a second.
    if (int rc = folders(1000, &all)) return rc;
    FolderDir* f = nullptr;
    for (FolderDir* x : *all)
        if (x->name == name) f = x;
    if (!f) return -ENOENT;
    if (!f->known || older(f->read, maxAgeMs))
        if (int rc = readGroups(*f, false)) return rc;
    *out = f;
    return 0;
}

const Tree::Info* Tree::info(HOBJECT h) {
    auto it = infos_.find(h);
    return it == infos_.end() ? nullptr : &it->second;
}

int Tree::readGroups(FolderDir& f, bool contents) {
    if (gone_) return -ENOTCONN;
    std::vector<vantrel::groups::Group> groups;
    std::string why;
    if (!vantrel::groups::queryGroups(hex(f.handle), &groups, &why)) {
        int rc = answer();
        return rc ? rc : -EIO;
    }
    bool unknown = false;
    for (auto& g : groups)
        for (uint32_t h : g.members) unknown |= !info(h);
    auto last = contentsRead_.find(f.handle);
    if (contents || unknown || last == contentsRead_.end() || Clock::now() - last->second >= kContentsAge) {
        std::vector<VellClientContent> list;
        if (!VellClientListContents(hex(f.handle).c_str(), &list)) return answer();
        for (auto& c : list) {
            auto it = infos_.find(c.handle);
            if (it != infos_.end() && it->second.title == c.title && it->second.className == c.className) continue;
            // New or renamed: its file is asked for once (a rename moves it).
            VellClientObjectInfo qi;
            if (!VellClientQueryObject(hex(c.handle).c_str(), &qi)) continue;
            infos_[c.handle] = Info{qi.title, qi.className, qi.path};
        }
        contentsRead_[f.handle] = Clock::now();
    }
    f.groups.clear();
    for (auto& g : groups) {
        GroupDir d;
        d.title = g.title;
        d.name = fileName(g.title);
        for (uint32_t h : g.members) {
            const Info* i = info(h);
            if (!i) continue; // left the folder between the two questions
            Entry e;
            e.handle = h;
            e.name = fileName(i->title);
            e.target = i->path;
            // An object without a file of its own (a program object, a shadow) is a small
            // read-only file that says what it is.
            if (e.target.empty()) e.text = "title: " + i->title + "\nclass: " + i->className + "\nhandle: " + hex(h) + "\n";
            d.entries.push_back(std::move(e));
        }
        uniqueNames(d.entries, [](const Entry& e, size_t) { return hex(e.handle); });
        f.groups.push_back(std::move(d));
    }
    uniqueNames(f.groups, [](const GroupDir&, size_t i) { return std::to_string(i + 1); });
    f.read = Clock::now();
    f.known = true;
    return 0;
}

int Tree::setup(FolderDir& f, const std::string& text) {
    std::vector<std::string> refused;
    BOOL ok = VellClientSetObjectData(hex(f.handle).c_str(), text.c_str(), &refused);
    // Whatever happened, the next look reads the groups again.
    f.known = false;
    if (VellClientLastError() != VELL_OK) return answer();
    return ok && refused.empty() ? 0 : -EPERM;
}

int Tree::makeGroup(const std::string& folderName, const std::string& group) {
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    std::string title = titleOf(group);
    if (title.size() > kTitleMax) return -ENAMETOOLONG;
    for (auto& g : f->groups)
        if (g.title == title || g.name == group) return -EEXIST;
    return setup(*f, "NEWGROUP=" + setupValue(title) + ";");
}

int Tree::removeGroup(const std::string& folderName, const std::string& group) {
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    GroupDir* g = f->find(group);
    if (!g) return -ENOENT;
    if (!g->entries.empty()) return -ENOTEMPTY;
    return setup(*f, "DELETEGROUP=" + setupValue(g->title) + ";");
}

int Tree::renameGroup(const std::string& folderName, const std::string& from, const std::string& to) {
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    GroupDir* g = f->find(from);
    if (!g) return -ENOENT;
    std::string title = titleOf(to);
    if (title.size() > kTitleMax) return -ENAMETOOLONG;
    if (from == to) return 0;
    if (GroupDir* there = f->find(to); there && there != g) return there->entries.empty() ? -EEXIST : -ENOTEMPTY;
    return setup(*f, "RENAMEGROUP=" + setupValue(g->title) + ";NEWTITLE=" + setupValue(title) + ";");
}

int Tree::moveEntry(const std::string& folderName, const std::string& fromGroup, const std::string& name,
                    const std::string& toGroup) {
    // The groups as they are now, or the move could take the member out of a group it joined since.
    FolderDir* f = nullptr;
    GroupDir* from = nullptr;
    const Entry* e = nullptr;
    if (int rc = lookup({folderName, fromGroup, name}, 250, &f, &from, &e)) return rc;
    GroupDir* to = f->find(toGroup);
    if (!to) return -ENOENT;
    if (from == to) return 0;
    if (const Entry* there = to->find(name); there && there->handle != e->handle) return -EEXIST;
    std::string h = hex(e->handle).substr(2);
    // Added to the new group first, then taken out of the old one: a member of other groups as
    // well stays in them, and never is in no group meanwhile.
    std::string text;
    if (!to->findHandle(e->handle)) text += "ADDOBJECTHANDLETOGROUP=" + h + "," + setupValue(to->title) + ";";
    text += "UNGROUPOBJECTHANDLE=" + h + "," + setupValue(from->title) + ";";
    Entry moved = *e;
    int rc = setup(*f, text);
    if (rc == 0) {
        // What the shell did, so the next request of a script moving many needs no new read.
        from->entries.erase(from->entries.begin() + (e - from->entries.data()));
        if (!to->findHandle(moved.handle)) to->entries.push_back(std::move(moved));
        f->known = true;
    }
    return rc;
}

int Tree::addEntry(const std::string& folderName, const std::string& group, const std::string& linkTarget,
                   const std::string& linkDir) {
    // A link's text names the member: a path through this mount, or the object's own file.
    std::string target = linkTarget;
    if (!target.empty() && target[0] != '/') target = linkDir + "/" + target;
    HOBJECT handle = 0, folderOf = 0;
    std::string prefix = mountPoint_ + "/";
    if (target.compare(0, prefix.size(), prefix) == 0) {
        std::string rest = target.substr(prefix.size());
        size_t a = rest.find('/'), b = a == std::string::npos ? a : rest.find('/', a + 1);
        if (a == std::string::npos || b == std::string::npos || rest.find('/', b + 1) != std::string::npos)
            return -EINVAL;
        if (rest.substr(0, a) != folderName) return -EXDEV; // a member belongs to its own folder
        FolderDir* source = nullptr;
        GroupDir* sg = nullptr;
        const Entry* e = nullptr;
        if (int rc = lookup({rest.substr(0, a), rest.substr(a + 1, b - a - 1), rest.substr(b + 1)}, 0, &source, &sg, &e))
            return rc;
        handle = e->handle;
    } else {
        VellClientObjectInfo qi;
        // The shell's reach rule decides what a path may name; nothing outside the desktop is found.
        if (!VellClientQueryObject(target.c_str(), &qi)) {
            int rc = answer();
            return rc == -ENOENT ? -EPERM : rc;
        }
        handle = qi.handle;
        folderOf = qi.folder;
    }
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    if (folderOf && folderOf != f->handle) return -EXDEV;
    GroupDir* g = f->find(group);
    if (!g) return -ENOENT;
    if (g->findHandle(handle)) return -EEXIST;
    return setup(*f, "ADDOBJECTHANDLETOGROUP=" + hex(handle).substr(2) + "," + setupValue(g->title) + ";");
}

int Tree::removeEntry(const std::string& folderName, const std::string& group, const std::string& name) {
    FolderDir* f = nullptr;
    GroupDir* g = nullptr;
    const Entry* e = nullptr;
    if (int rc = lookup({folderName, group, name}, 250, &f, &g, &e)) return rc;
    return setup(*f, "UNGROUPOBJECTHANDLE=" + hex(e->handle).substr(2) + "," + setupValue(g->title) + ";");
}

int Tree::createFile(const std::string& folderName, const std::string& group, const std::string& name,
                     std::string* path) {
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    GroupDir* g = f->find(group);
    if (!g) return -ENOENT;
    if (g->find(name)) return -EEXIST;
    std::string title = titleOf(name);
    if (title.find('/') != std::string::npos) return -EINVAL; // a file name cannot hold it
    // The shell makes the file in the folder and places it in the group in one request.
    int rc = setup(*f, "CREATEOBJECT=" + setupValue(title) + ";CLASS=VellDataFile;INGROUP=" + setupValue(g->title) + ";");
    if (rc) return rc == -EPERM ? -EEXIST : rc; // a file of that name outside every group
    contentsRead_.erase(f->handle);
    *path = f->path + "/" + title;
    return 0;
}

int Tree::renameEntry(const std::string& folderName, const std::string& group, const std::string& from,
                      const std::string& to, bool noReplace) {
    FolderDir* f = nullptr;
    if (int rc = folder(folderName, 0, &f)) return rc;
    GroupDir* g = f->find(group);
    const Entry* e = g ? g->find(from) : nullptr;
    if (!e) return -ENOENT;
    if (from == to) return 0;
    std::string title = titleOf(to);
    HOBJECT moving = e->handle;
    const Entry* old = g->find(to);
    if (old && noReplace) return -EEXIST;
    std::vector<std::string> joins; // the replaced object's groups, which the renamed one takes
    if (old) {
        if (old->target.empty()) return -EPERM; // only a file replaces a file
        HOBJECT replaced = old->handle;
        for (auto& other : f->groups)
            if (other.findHandle(replaced) && !other.findHandle(moving)) joins.push_back(other.title);
        // To the trash, as the desktop's Delete does: the earlier version stays recoverable.
        if (!VellClientDestroyObject(hex(replaced).c_str())) return answer();
    }
    std::vector<std::string> refused;
    BOOL ok = VellClientSetObjectData(hex(moving).c_str(), ("TITLE=" + setupValue(title) + ";").c_str(), &refused);
    f->known = false;
    contentsRead_.erase(f->handle);
    if (VellClientLastError() != VELL_OK) return answer();
    if (!ok || !refused.empty()) return -EPERM;
    // One keyword per request: a setup string takes the first occurrence of a keyword only.
    for (auto& t : joins)
        if (int rc = setup(*f, "ADDOBJECTHANDLETOGROUP=" + hex(moving).substr(2) + "," + setupValue(t) + ";")) return rc;
    return 0;
}

} // namespace vellmount
