// Folders opened beneath the desktop or the home: see beneath.h.
#include "vell/objects/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/sys/profile.h"
#include "vell/objects/internal.h"

namespace vellfs {

namespace {

// Compares text only. The character after the prefix must be a slash, so /h/ab is not within /h/a,
// while /h/a is within itself. Links and ".." parts are left to the opening that follows.
bool within(const std::string& inner, const std::string& outer) {
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

// The parts of rel ("a/b/c"); false for an empty, "." or ".." part.
bool split(const std::string& rel, std::vector<std::string>* parts) {
    size_t at = 0;
    // The test is <= so that a trailing slash yields an empty last part and is refused: a/b/
    // fails, while a/b gives a and b.
    while (at <= rel.size()) {
        size_t end = rel.find('/', at);
        if (end == std::string::npos) end = rel.size();
        std::string p = rel.substr(at, end - at);
        if (p.empty() || p == "." || p == "..") return false;
        parts->push_back(p);
        at = end + 1;
    }
    return true;
}

// Opens the folder rel beneath root (an open folder), following no link. -1 with errno.
int openBeneath(int root, const std::string& rel) {
    // A duplicate, not root itself, because callers close root and keep the result.
    if (rel.empty()) return ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    // Once the kernel has answered ENOSYS, later calls in this process go straight to the walk.
    static bool noOpenat2 = false;
    if (!noOpenat2) {
        struct open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
        // Only ENOSYS leads to the walk. Any other failure, such as a link on the way, is the
        // final answer.
        if (fd >= 0 || errno != ENOSYS) return int(fd);
        noOpenat2 = true;
    }
    std::vector<std::string> parts;
    if (!split(rel, &parts)) {
        // The code openat2 gives for a path that leaves its root, so both ways report such a path
        // alike.
        errno = EXDEV;
        return -1;
    }
    int fd = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    // O_NOFOLLOW covers just the last part of a path, so each part is opened by itself in the
    // folder opened before it. errno is kept across close, which may change it.
    for (const auto& p : parts) {
        if (fd < 0) return -1;
        int next = ::openat(fd, p.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        ::close(fd);
        errno = err;
        fd = next;
    }
    return fd;
}

// The trusted folder path lies in (the desktop, else the home) opened, and the rest of path.
int openRoot(const std::string& path, std::string* rest, bool* outside) {
    const std::string desktop = vellmodel::desktopPath();
    const std::string home = VellHomeDir();
    std::string root;
    // The desktop is tried first because it may lie in the home. With /h/Desktop as the desktop,
    // /h/Desktop/a leaves only a to be opened without links; measured from /h, Desktop itself
    // would fall under that rule and could not be a link.
    if (within(path, desktop))
        root = desktop;
    else if (within(path, home))
        root = home;
    else {
        *outside = true;
        errno = EXDEV;
        return -1;
    }
    *rest = path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
    return ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

Beneath Beneath::parentOf(const std::string& path) {
    Beneath b;
    std::string rest;
    int root = openRoot(path, &rest, &b.outside_);
    if (root < 0) return b;
    if (rest.empty()) { // the root itself: opened through its own parent
        ::close(root);
        auto slash = path.find_last_of('/');
        // A root directly under / is refused here, as is a path without a slash.
        if (slash == std::string::npos || slash == 0) {
            errno = EXDEV;
            return b;
        }
        b.fd_ = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        b.name_ = path.substr(slash + 1);
        return b;
    }
    auto slash = rest.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : rest.substr(0, slash);
    // For a/b/c the folder is a/b and the name c; for c alone the folder is empty and openBeneath
    // duplicates the root. The name is not looked up, so it may be missing or be a link.
    b.name_ = slash == std::string::npos ? rest : rest.substr(slash + 1);
    // openBeneath checks the folder part only, so the name is checked here. A trailing slash gives
    // an empty name.
    if (b.name_.empty() || b.name_ == "." || b.name_ == "..") {
        ::close(root);
        errno = EXDEV;
        return b;
    }
    b.fd_ = openBeneath(root, dir);
    int err = errno;
    ::close(root);
    errno = err;
    return b;
}

Beneath Beneath::folder(const std::string& path) {
    Beneath b;
    std::string rest;
    int root = openRoot(path, &rest, &b.outside_);
    if (root < 0) return b;
    b.fd_ = openBeneath(root, rest);
    int err = errno;
    ::close(root);
    errno = err;
    b.name_ = ".";
    return b;
}

// The path returned runs through the descriptor held by keep, so keep must live as long as the
// path is used.
std::string Beneath::usable(const std::string& path, Beneath* keep) {
    *keep = parentOf(path);
    if (keep->ok()) return keep->path();
    return keep->outside() ? path : std::string();
}

// The source gives up its descriptor, or both destructors would close the same number.
Beneath::Beneath(Beneath&& o) noexcept : fd_(o.fd_), outside_(o.outside_), name_(std::move(o.name_)) { o.fd_ = -1; }

Beneath& Beneath::operator=(Beneath&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        outside_ = o.outside_;
        name_ = std::move(o.name_);
        o.fd_ = -1;
    }
    return *this;
}

Beneath::~Beneath() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Beneath::path() const { return path(name_); }

// With descriptor 7 and the name x this is /proc/self/fd/7/x. It holds only in this process and
// while this object is open, so call it when ok() is true.
std::string Beneath::path(const std::string& inside) const {
    std::string p = "/proc/self/fd/" + std::to_string(fd_);
    return inside == "." ? p : p + "/" + inside;
}

bool removeTreeAt(int dir, const std::string& name) {
    struct stat st;
    // An entry that is already gone counts as removed, here and in the unlink below. A link is
    // looked at itself, so it is unlinked and its target stays.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
    // O_NOFOLLOW again, in case the folder became a link after fstatat. From fdopendir on, the
    // stream owns fd and closedir closes it.
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // The names are collected before anything is removed, since changing a folder while reading it
    // may upset the listing.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    bool ok = true;
    // The call stands before && ok, so one failure does not stop the removal of the other entries.
    for (const auto& n : names) ok = removeTreeAt(::dirfd(d), n) && ok;
    ::closedir(d);
    return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

} // namespace vellfs
