// Where requests may reach: the one place every object named by a client passes, whatever its
// form (handle text, object id, path). The rule (docs/decisions.md, "Where requests may reach"):
//  - everything inside the desktop and inside the shell's own standard folders (those in the home)
//    may be named for any request;
//  - the standard folders that are the user's or the system's (the trash, the drives, a templates
//    folder outside the home) may only be looked at: queried, listed, opened, shadowed; the
//    objects inside the user's templates folder may also serve as templates;
//  - a symbolic link is an object of its own: a path or an object whose path runs through a link
//    below one of those folders names nothing the shell serves;
//  - paths with ".." parts are refused, and an object named by path is looked up by the very
//    path that was checked.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <strings.h>

#include "host/objects/standard_ids.h"
#include "host/sys/profile.h"
#include "vell/shell/bus.h"
#include "vell/shell/requests.h"

namespace vell::shell {

namespace {

namespace fs = std::filesystem;

// A folder requests may reach.
struct Root {
    std::string path; // as the object model spells it
    std::string real; // the same with links resolved (a client may spell it so)
    bool own = false; // the desktop or a folder of the shell's own: everything inside is reachable
    bool templates = false; // the user's templates folder outside the home
    std::string name;       // for messages
};

struct Roots {
    std::mutex mu;
    std::string home;
    VellDesktop* desktop = nullptr;
    std::vector<Root> list;
    size_t standardFound = 0;
};

const char* const kStandardFolders[] = {VELL_ID_SYSTEM,    VELL_ID_STARTUP,  VELL_ID_GAMES, VELL_ID_INFORMATION,
                                        VELL_ID_TEMPLATES, VELL_ID_SHREDDER, VELL_ID_DRIVES};

bool within(const std::string& inner, const std::string& outer) {
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              (outer == "/" || inner[outer.size()] == '/'));
}

Root makeRoot(const std::string& path, const std::string& home, const char* id) {
    Root r;
    r.path = path;
    std::error_code ec;
    auto real = fs::weakly_canonical(path, ec);
    r.real = ec ? path : real.string();
    r.own = !id || within(path, home);
    r.templates = id && !r.own && !std::strcmp(id, VELL_ID_TEMPLATES);
    r.name = id ? id : VELL_ID_DESKTOP;
    return r;
}

// The roots of this home, found once the standard folders exist (the shell makes them before it
// serves; a folder still missing is looked for again on the next request).
std::vector<Root> currentRoots() {
    static Roots roots;
    std::lock_guard lk(roots.mu);
    std::string home = VellHomeDir();
    VellDesktop* desktop = VellQueryDesktop();
    if (home != roots.home || desktop != roots.desktop || roots.standardFound < std::size(kStandardFolders)) {
        roots.home = home;
        roots.desktop = desktop;
        roots.list.clear();
        roots.standardFound = 0;
        if (desktop) roots.list.push_back(makeRoot(desktop->vellQueryPath(), home, nullptr));
        for (const char* id : kStandardFolders)
            if (auto* f = dynamic_cast<VellFileSystem*>(VellQueryObjectById(id))) {
                roots.list.push_back(makeRoot(f->vellQueryPath(), home, id));
                ++roots.standardFound;
            }
    }
    return roots.list;
}

enum class Kind { Own, ForeignFolder, TemplateMember, Outside };

struct Place {
    Kind kind = Kind::Outside;
    std::string path; // the path in the model's spelling
    std::string why;  // for Outside: what put it there
    const Root* root = nullptr;
};

// Where path lies. path is absolute and has no ".." part.
Place placeOfPath(const std::string& raw, const std::vector<Root>& roots) {
    Place p;
    std::string path = fs::path(raw).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    p.path = path;
    p.why = path + " is not inside the desktop or a folder of the shell's";
    for (const Root& r : roots) {
        for (const std::string* spelling : {&r.path, &r.real}) {
            if (!within(path, *spelling)) continue;
            std::string rest = path.substr(spelling->size());
            bool exact = rest.empty();
            // The drives may be the root of the file system: only the folder itself is reached there.
            if (!exact && !r.own && !r.templates) continue;
            p.path = r.path + rest;
            p.root = &r;
            if (exact) {
                p.kind = r.own ? Kind::Own : Kind::ForeignFolder;
                return p;
            }
            // Every folder between the root and the object must be a real folder, not a link.
            for (size_t at = rest.find('/', 1); at != std::string::npos; at = rest.find('/', at + 1)) {
                std::string step = r.path + rest.substr(0, at);
                struct stat st;
                if (::lstat(step.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                    p.kind = Kind::Outside;
                    p.why = path + " runs through the symbolic link " + step +
                            ", which is an object of its own, not a way out of the desktop";
                    return p;
                }
            }
            p.kind = r.own ? Kind::Own : Kind::TemplateMember;
            return p;
        }
    }
    return p;
}

Place placeOfObject(VellObject* o, const std::vector<Root>& roots) {
    if (auto* f = dynamic_cast<VellFileSystem*>(o)) {
        Place p = placeOfPath(f->vellQueryPath(), roots);
        // A folder whose directory was swapped for a link since it got its handle would list
        // (and hand out) what the link points to.
        struct stat st;
        if (p.kind != Kind::Outside && dynamic_cast<VellFolder*>(o) && p.root && p.path != p.root->path &&
            ::lstat(p.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            p.kind = Kind::Outside;
            p.why = p.path + " is a symbolic link now, not the folder it was";
        }
        return p;
    }
    // An abstract object lies in its folder.
    VellFolder* folder = o->vellQueryFolder();
    if (!folder) return {};
    Place p = placeOfPath(folder->vellQueryPath(), roots);
    if (p.kind == Kind::ForeignFolder) {
        p.kind = p.root && p.root->templates ? Kind::TemplateMember : Kind::Outside;
        p.why = "the object lies in " + p.root->name + ", which requests may only look at";
    }
    return p;
}

bool allows(Kind kind, Use use) {
    switch (kind) {
    case Kind::Own: return true;
    case Kind::ForeignFolder: return use == Use::Look;
    case Kind::TemplateMember: return use == Use::Look || use == Use::Template;
    case Kind::Outside: return false;
    }
    return false;
}

Answer<VellObject*> judge(const std::string& name, VellObject* o, const Place& where, Use use) {
    if (allows(where.kind, use)) {
        Answer<VellObject*> a;
        a.value = o;
        return a;
    }
    if (where.kind == Kind::Outside)
        return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, name + " names no object the shell serves: " + where.why);
    std::string what = where.kind == Kind::ForeignFolder ? where.root->name + " is the user's or the system's folder"
                                                         : name + " lies in the user's templates folder";
    return refuse<VellObject*>(VELLERR_NOT_ALLOWED, what + "; requests may only look at it" +
                                                        (where.kind == Kind::TemplateMember ? " or create from it" : ""));
}

bool hasParentPart(const std::string& path) {
    for (size_t at = 0; (at = path.find("..", at)) != std::string::npos; at += 2)
        if ((at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/')) return true;
    return false;
}

// "0x1A2B", "0X1a2b" or "1A2B": one to eight hexadecimal digits and nothing else.
bool parseHandle(const std::string& text, HOBJECT* out) {
    size_t i = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 2 : 0;
    size_t digits = text.size() - i;
    if (digits == 0 || digits > 8) return false;
    HOBJECT h = 0;
    for (; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return false;
        h = h * 16 + HOBJECT(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    *out = h;
    return true;
}

// What a handle is written as: "0x" and anything, or hexadecimal digits alone. The rest, given
// without a leading '/', is a path inside the desktop.
bool looksLikeHandle(const std::string& text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return true;
    for (unsigned char c : text)
        if (!std::isxdigit(c)) return false;
    return true;
}

} // namespace

Answer<VellObject*> resolveObject(const std::string& name, Use use) {
    if (name.empty()) return refuse<VellObject*>(VELLERR_INVALID_PARAMETER, "no object named");
    if (name.size() > kMaxObject)
        return refuse<VellObject*>(VELLERR_INVALID_PARAMETER, "object name of " + std::to_string(name.size()) +
                                                                  " bytes is longer than " +
                                                                  std::to_string(kMaxObject));
    std::vector<Root> roots = currentRoots();
    if (name[0] == '/' || (name[0] != '<' && !looksLikeHandle(name))) {
        // A relative path is taken inside the desktop ("Projects", "./Projects", "Projects/a.txt").
        // A name that reads as a handle ("Cafe", "0x1G") is one: "./Cafe" is the folder.
        std::string path = name;
        if (name[0] != '/') {
            VellDesktop* desktop = VellQueryDesktop();
            if (!desktop) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no desktop for the path " + name);
            path = desktop->vellQueryPath() + "/" + (name.compare(0, 2, "./") == 0 ? name.substr(2) : name);
        }
        if (hasParentPart(path))
            return refuse<VellObject*>(VELLERR_INVALID_PARAMETER,
                                       "path " + name + " has a '..' part; name the object by its own path");
        // Checked before the look-up: looking a path up makes an object for it.
        Place where = placeOfPath(path, roots);
        if (!allows(where.kind, use)) return judge(name, nullptr, where, use);
        VellObject* o = VellQueryObjectById(where.path.c_str());
        if (!o) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object at path " + path);
        return judge(name, o, placeOfObject(o, roots), use);
    }
    VellObject* o = nullptr;
    if (name[0] == '<') {
        if (name.size() < 3 || name.back() != '>')
            return refuse<VellObject*>(VELLERR_INVALID_PARAMETER,
                                       "object id " + name + " is malformed (it is written <NAME>)");
        o = VellQueryObjectById(name.c_str());
        if (!o) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object has the id " + name);
    } else {
        HOBJECT h = 0;
        if (!parseHandle(name, &h))
            return refuse<VellObject*>(VELLERR_INVALID_PARAMETER,
                                       "'" + name +
                                           "' is not an object name: give a handle in hexadecimal (0x10001), an "
                                           "object id (<VELL_DESKTOP>) or a path (./" + name + " inside the desktop)");
        o = h ? VellQueryObject(h) : nullptr;
        if (!o) return refuse<VellObject*>(VELLERR_OBJECT_NOT_FOUND, "no object has the handle " + handleText(h));
    }
    return judge(name, o, placeOfObject(o, roots), use);
}

} // namespace vell::shell
