// File names from titles, renaming and the trash. Every name is made from a title with safeName
// and joined to its own folder's path, so no title leads outside that folder.
#include "vell/objects/names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "vell/objects/beneath.h"
#include "vell/objects/crash_point.h"
#include "vell/objects/folder_watch.h"
#include "vell/objects/internal.h"
#include "vell/objects/moves.h"
#include "vell/objects/tree_copy.h"

namespace fs = std::filesystem;

namespace vellfs {

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

std::string dirOf(const std::string& p) {
    auto pos = p.find_last_of('/');
    return pos == 0 ? "/" : p.substr(0, pos);
}

std::string trashDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/Trash";
}

// Percent-encodes a path for the Path= line (RFC 2396 as the freedesktop trash format asks).
std::string urlPath(const std::string& p) {
    static const char* keep = "/-_.~!$&'()*+,=:@";
    std::string out;
    for (unsigned char c : p) {
        if (std::isalnum(c) || std::strchr(keep, c)) {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace

std::string safeName(const char* title) {
    if (!title) return {};
    std::string n(title);
    for (char& c : n)
        if (c == '/') c = '_';
    if (n.size() > 255) {
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut; // keep UTF-8 whole
        n.resize(cut);
    }
    if (n == "." || n == "..") return {};
    return n;
}

std::string freeName(const std::string& dir, const std::string& name) {
    if (!exists(dir + "/" + name)) return name;
    for (int i = 2; i < 100000; ++i) {
        std::string candidate = name + " (" + std::to_string(i) + ")";
        if (candidate.size() > 255) candidate = name.substr(0, 240) + " (" + std::to_string(i) + ")";
        if (!exists(dir + "/" + candidate)) return candidate;
    }
    return {};
}

bool renameObject(VellObject* obj, const char* title) {
    std::string name = safeName(title);
    if (name.empty()) return false;
    std::string path;
    {
        std::lock_guard lk(I(obj).mu);
        path = I(obj).path;
    }
    if (path == vellmodel::desktopPath()) return false;
    std::string dest = dirOf(path) + "/" + name;
    if (dest == path) return true;
    // The object takes its new path before the folder watcher looks at the folder.
    vellmodel::ShellChangeIn changing(dirOf(path));
    // Through the folder opened beneath the desktop (beneath.h): a folder on the way swapped for a
    // link renames nothing elsewhere.
    Beneath folder;
    std::string at = Beneath::usable(path, &folder);
    if (at.empty()) return false;
    std::string destAt = folder.ok() ? folder.path(name) : dest;
    if (exists(destAt)) return false;
    // Recoverable at every step (vell/objects/moves.h): a folder's subtree keeps its handles.
    if (!vellmodel::recordMoveIntent({path, dest, "", ""})) return false;
    vellmodel::crashPoint("move:intent");
    vellmodel::noteLeaving(obj); // a populate reading the folder now makes no object for the old name
    if (renameNoReplace(at, destAt) != 0) {
        vellmodel::dropMoveIntent(path);
        return false;
    }
    vellmodel::crashPoint("move:on-disk");
    // A profile that refused the records keeps the intent: the next start finishes the rename.
    if (vellmodel::changePath(obj, dest)) vellmodel::dropMoveIntent(path);
    return true;
}

bool moveToTrash(const std::string& path) {
    Beneath folder;
    std::string at = Beneath::usable(path, &folder);
    if (at.empty()) return false;
    std::string trash = trashDir();
    std::error_code ec;
    fs::create_directories(trash + "/files", ec);
    fs::create_directories(trash + "/info", ec);
    std::string base = path.substr(path.find_last_of('/') + 1);
    // The info file adds ".trashinfo" and a number to the name; a long name is cut so that both
    // still fit in a file name (Path= keeps the whole original).
    constexpr size_t room = 255 - sizeof(".trashinfo") + 1 - 7;
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    // Reserve the name by creating its .trashinfo exclusively, as the freedesktop trash format asks.
    std::string name;
    int fd = -1;
    for (int i = 1; i < 100000 && fd < 0; ++i) {
        name = i == 1 ? base : base + "." + std::to_string(i);
        if (exists(trash + "/files/" + name)) continue;
        fd = ::open((trash + "/info/" + name + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    char date[32];
    std::time_t now = std::time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tmv);
    std::string info = "[Trash Info]\nPath=" + urlPath(path) + "\nDeletionDate=" + date + "\n";
    bool ok = ::write(fd, info.data(), info.size()) == ssize_t(info.size());
    ::close(fd);
    TreeShown shown{path, trash + "/files/" + name};
    if (ok) ok = moveTree(at, trash + "/files/" + name, nullptr, nullptr, &shown);
    if (!ok) ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
    return ok;
}

} // namespace vellfs
