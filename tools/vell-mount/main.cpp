// vell-mount DIR [--foreground]: the desktop's Vantrel folders as a file system at DIR (FUSE), for
// `vell mount`. DIR/<folder>/<group>/<member>: members are symbolic links to their objects' files
// (an object without a file is a small read-only file describing it). Changes made there go to the
// shell as the folder's setup keywords (groups_tree.h). Serves until unmounted (`vell unmount DIR`,
// `fusermount3 -u DIR`) or until the shell of VELL_HOME ends; the mount goes with the process.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dbus/dbus.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/client.h"
#include "tools/vell-mount/groups_tree.h"

namespace {

using vellmount::Entry;
using vellmount::FolderDir;
using vellmount::GroupDir;

const char kUsageText[] =
    "usage: vell-mount DIR [--foreground]\n"
    "\n"
    "Mounts the Vantrel folders of the desktop of VELL_HOME at DIR (an empty folder outside the\n"
    "desktop): DIR/<folder>/<group>/ with the members as symbolic links to their files. mkdir,\n"
    "rmdir and mv of a group directory make, remove and rename groups; mv, ln -s and rm of entries\n"
    "move, add and take out members; a file saved into a group directory is created in the folder\n"
    "and placed in that group. Goes to the background once mounted (--foreground stays). Ends when\n"
    "DIR is unmounted (vell unmount DIR, fusermount3 -u DIR) or the shell ends.\n"
    "Exit status: 0 done, 1 refused (reason on standard error), 2 usage error.\n";

// Lookups and attributes may use groups read this long ago; a listing always reads them anew.
constexpr int kLookupAgeMs = 1000;

vellmount::Tree* tree = nullptr;
std::string mountPoint;
// Files created through the mount and open: their path in the mount and their descriptor. Until
// they are closed they are regular files here (the kernel opened them as such), links after.
std::map<std::string, int> openFiles;
time_t mountTime = 0;

// A file created through the mount is a regular file to the kernel from its create on, and the
// kernel keeps names and attributes for a second (opInit): shown as a link before the kernel let go
// of it, it would be an inode that changed its type, which the kernel answers with EIO. So it stays
// a regular file (its real file's attributes, opened as the real file) until nobody has asked for
// it for longer than the kernel keeps it.
std::vector<std::string> parts(const char* path);

// The desktop's directory, opened once: every file the mount opens itself (a file saved into a
// group directory) is opened beneath it without following a link, so a folder swapped for a link
// meanwhile leads nowhere outside.
std::string desktopPath;
int desktopFd = -1;

int openBeneath(const std::string& path, int flags, mode_t mode = 0) {
    std::string prefix = desktopPath + "/";
    if (desktopFd < 0 || path.compare(0, prefix.size(), prefix) != 0) {
        errno = EPERM;
        return -1;
    }
    struct open_how how {};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, desktopFd, path.c_str() + prefix.size(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); // before Linux 5.6
    return int(fd);
}

constexpr auto kHeldRegular = std::chrono::seconds(3);
std::map<std::string, std::chrono::steady_clock::time_point> createdAsked;

int entryOf(const std::vector<std::string>& p, int maxAgeMs, const Entry** out);

// The real file of a created path still held as a regular file, else "".
std::string heldFile(const char* path) {
    auto it = createdAsked.find(path);
    if (it == createdAsked.end()) return "";
    auto now = std::chrono::steady_clock::now();
    const Entry* e = nullptr;
    auto p = parts(path);
    if (now - it->second > kHeldRegular || p.size() != 3 || entryOf(p, kLookupAgeMs, &e) != 0 || e->target.empty()) {
        createdAsked.erase(it);
        return "";
    }
    it->second = now;
    return e->target;
}

std::vector<std::string> parts(const char* path) {
    std::vector<std::string> out;
    std::string p = path;
    size_t i = 1;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        if (j > i) out.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

void fillDir(struct stat* st) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
}

void stamp(struct stat* st) {
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_atime = st->st_mtime = st->st_ctime = mountTime;
}

// The entry of a member path, after reading its folder's groups if they are older than maxAgeMs.
int entryOf(const std::vector<std::string>& p, int maxAgeMs, const Entry** out) {
    FolderDir* f = nullptr;
    GroupDir* g = nullptr;
    return tree->lookup(p, maxAgeMs, &f, &g, out);
}

void fillEntry(const Entry& e, struct stat* st) {
    if (!e.target.empty()) {
        st->st_mode = S_IFLNK | 0777;
        st->st_size = off_t(e.target.size());
    } else {
        st->st_mode = S_IFREG | 0444;
        st->st_size = off_t(e.text.size());
    }
    st->st_nlink = 1;
}

int opGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    std::memset(st, 0, sizeof *st);
    stamp(st);
    if (fi && fi->fh) return fstat(int(fi->fh), st) == 0 ? 0 : -errno;
    if (auto it = openFiles.find(path); it != openFiles.end()) {
        createdAsked[path] = std::chrono::steady_clock::now();
        return fstat(it->second, st) == 0 ? 0 : -errno;
    }
    if (std::string file = heldFile(path); !file.empty()) return lstat(file.c_str(), st) == 0 ? 0 : -errno;
    auto p = parts(path);
    if (p.empty()) {
        fillDir(st);
        return 0;
    }
    if (p.size() > 3) return -ENOENT;
    FolderDir* f = nullptr;
    GroupDir* g = nullptr;
    const Entry* e = nullptr;
    if (int rc = tree->lookup(p, kLookupAgeMs, &f, &g, &e)) return rc;
    if (e)
        fillEntry(*e, st);
    else
        fillDir(st);
    return 0;
}

int opReadlink(const char* path, char* buf, size_t size) {
    auto p = parts(path);
    if (p.size() != 3) return -EINVAL;
    const Entry* e = nullptr;
    if (int rc = entryOf(p, kLookupAgeMs, &e)) return rc;
    if (e->target.empty()) return -EINVAL;
    size_t n = std::min(size - 1, e->target.size());
    std::memcpy(buf, e->target.data(), n);
    buf[n] = '\0';
    return 0;
}

int opReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
              enum fuse_readdir_flags) {
    auto p = parts(path);
    struct stat st {};
    fillDir(&st);
    fill(buf, ".", &st, 0, fuse_fill_dir_flags(0));
    fill(buf, "..", &st, 0, fuse_fill_dir_flags(0));
    if (p.empty()) {
        std::vector<FolderDir*>* all = nullptr;
        if (int rc = tree->folders(0, &all)) return rc;
        for (FolderDir* f : *all) fill(buf, f->name.c_str(), &st, 0, fuse_fill_dir_flags(0));
        return 0;
    }
    // A listing shows the groups as they are now, in their order.
    FolderDir* f = nullptr;
    if (int rc = tree->folder(p[0], 0, &f)) return rc;
    if (p.size() == 1) {
        for (auto& g : f->groups) fill(buf, g.name.c_str(), &st, 0, fuse_fill_dir_flags(0));
        return 0;
    }
    GroupDir* g = p.size() == 2 ? f->find(p[1]) : nullptr;
    if (!g) return -ENOTDIR;
    struct stat link {};
    link.st_mode = S_IFLNK;
    struct stat file {};
    file.st_mode = S_IFREG;
    for (auto& e : g->entries) fill(buf, e.name.c_str(), e.target.empty() ? &file : &link, 0, fuse_fill_dir_flags(0));
    return 0;
}

int opMkdir(const char* path, mode_t) {
    auto p = parts(path);
    if (p.size() != 2) return -EPERM; // folders are made on the desktop; groups hold no directories
    return tree->makeGroup(p[0], p[1]);
}

int opRmdir(const char* path) {
    auto p = parts(path);
    if (p.size() != 2) return p.size() == 3 ? -ENOTDIR : -EPERM;
    return tree->removeGroup(p[0], p[1]);
}

int opUnlink(const char* path) {
    auto p = parts(path);
    if (p.size() != 3) return p.size() == 2 ? -EISDIR : -EPERM;
    return tree->removeEntry(p[0], p[1], p[2]);
}

int opSymlink(const char* target, const char* path) {
    auto p = parts(path);
    if (p.size() != 3) return -EPERM;
    return tree->addEntry(p[0], p[1], target, mountPoint + "/" + p[0] + "/" + p[1]);
}

int opRename(const char* from, const char* to, unsigned int flags) {
    if (flags & RENAME_EXCHANGE) return -EINVAL;
    if (auto it = createdAsked.find(to); it != createdAsked.end()) createdAsked.erase(it);
    auto a = parts(from), b = parts(to);
    if (a.size() != b.size() || a.size() < 2) return a.size() == 1 || b.size() == 1 ? -EPERM : -EINVAL;
    if (a[0] != b[0]) return -EXDEV; // a group or a member belongs to its folder
    if (a.size() == 2) {
        if ((flags & RENAME_NOREPLACE) && a[1] != b[1]) {
            FolderDir* f = nullptr;
            if (tree->folder(a[0], 0, &f) == 0 && f->find(b[1])) return -EEXIST;
        }
        return tree->renameGroup(a[0], a[1], b[1]);
    }
    if (a[1] == b[1]) {
        int rc = tree->renameEntry(a[0], a[1], a[2], b[2], flags & RENAME_NOREPLACE);
        if (rc == 0) {
            if (auto it = openFiles.find(from); it != openFiles.end()) {
                int fd = it->second;
                openFiles.erase(it);
                openFiles[to] = fd;
            }
            if (auto it = createdAsked.find(from); it != createdAsked.end()) {
                createdAsked.erase(it);
                createdAsked[to] = std::chrono::steady_clock::now();
            }
        }
        return rc;
    }
    if (a[2] != b[2]) return -EINVAL; // a member keeps its name when it changes groups
    return tree->moveEntry(a[0], a[1], a[2], b[1]);
}

int opCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    auto p = parts(path);
    if (p.size() != 3) return -EPERM;
    std::string file;
    if (int rc = tree->createFile(p[0], p[1], p[2], &file)) return rc;
    // The shell made the file; it is written here directly, and it is the object's own file.
    int fd = openBeneath(file, fi->flags & O_ACCMODE);
    if (fd < 0) return -errno;
    fchmod(fd, mode & 07777 & ~0022u);
    fi->fh = uint64_t(fd);
    openFiles[path] = fd;
    createdAsked[path] = std::chrono::steady_clock::now();
    return 0;
}

int opOpen(const char* path, struct fuse_file_info* fi) {
    if (auto it = openFiles.find(path); it != openFiles.end()) {
        int fd = ::dup(it->second);
        if (fd < 0) return -errno;
        fi->fh = uint64_t(fd);
        return 0;
    }
    if (std::string file = heldFile(path); !file.empty()) {
        int fd = openBeneath(file, fi->flags & ~(O_CREAT | O_EXCL));
        if (fd < 0) return -errno;
        fi->fh = uint64_t(fd);
        return 0;
    }
    auto p = parts(path);
    if (p.size() != 3) return -EISDIR;
    const Entry* e = nullptr;
    if (int rc = entryOf(p, kLookupAgeMs, &e)) return rc;
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES; // a description is not the object
    fi->fh = 0;
    fi->direct_io = 1;
    return 0;
}

int opRead(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
    if (fi->fh) {
        ssize_t n = pread(int(fi->fh), buf, size, off);
        return n < 0 ? -errno : int(n);
    }
    auto p = parts(path);
    if (p.size() != 3) return -EISDIR;
    const Entry* e = nullptr;
    if (int rc = entryOf(p, kLookupAgeMs, &e)) return rc;
    if (off >= off_t(e->text.size())) return 0;
    size_t n = std::min(size, e->text.size() - size_t(off));
    std::memcpy(buf, e->text.data() + off, n);
    return int(n);
}

int opWrite(const char*, const char* buf, size_t size, off_t off, struct fuse_file_info* fi) {
    if (!fi->fh) return -EBADF;
    ssize_t n = pwrite(int(fi->fh), buf, size, off);
    return n < 0 ? -errno : int(n);
}

// A descriptor of the real file behind a regular file of the mount (a file created through it),
// -1 for anything else; *owned when the caller must close it.
int openFd(const char* path, struct fuse_file_info* fi, bool* owned) {
    *owned = false;
    if (fi && fi->fh) return int(fi->fh);
    if (auto it = openFiles.find(path); it != openFiles.end()) return it->second;
    std::string file = heldFile(path);
    if (file.empty()) return -1;
    *owned = true;
    return openBeneath(file, O_WRONLY);
}

// Runs change on the real file's descriptor; refused for what is no regular file here.
template <class Change> int onFile(const char* path, struct fuse_file_info* fi, int refusal, Change change) {
    bool owned = false;
    int fd = openFd(path, fi, &owned);
    if (fd < 0) return owned ? -errno : refusal;
    int rc = change(fd) == 0 ? 0 : -errno;
    if (owned) ::close(fd);
    return rc;
}

int opTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    return onFile(path, fi, -EACCES, [&](int fd) { return ftruncate(fd, size); });
}

int opChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    return onFile(path, fi, -EPERM, [&](int fd) { return fchmod(fd, mode & 07777); });
}

int opUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    return onFile(path, fi, -EPERM, [&](int fd) { return futimens(fd, tv); });
}

int opFsync(const char*, int dataOnly, struct fuse_file_info* fi) {
    if (!fi->fh) return 0;
    int rc = dataOnly ? fdatasync(int(fi->fh)) : fsync(int(fi->fh));
    return rc == 0 ? 0 : -errno;
}

int opRelease(const char* path, struct fuse_file_info* fi) {
    if (!fi->fh) return 0;
    int fd = int(fi->fh);
    if (auto it = openFiles.find(path); it != openFiles.end() && it->second == fd) openFiles.erase(it);
    if (auto it = createdAsked.find(path); it != createdAsked.end()) it->second = std::chrono::steady_clock::now();
    ::close(fd);
    return 0;
}

int opStatfs(const char*, struct statvfs* st) {
    std::memset(st, 0, sizeof *st);
    st->f_bsize = 4096;
    st->f_namemax = 255;
    return 0;
}

void* opInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    // A listing gives names and types only: `ls -f` of 10,000 members asks for no attributes.
    conn->want &= ~unsigned(FUSE_CAP_READDIRPLUS);
    // Another program (the Group View, a setup string) changes the groups at any moment: the
    // kernel keeps names and attributes for a second only, and no name that was not there. A
    // listing always asks. (Its own changes through the mount the kernel follows itself.)
    cfg->entry_timeout = 1;
    cfg->attr_timeout = 1;
    cfg->negative_timeout = 0;
    cfg->kernel_cache = 0;
    return nullptr;
}

// Ends the process's service once the shell is gone: SIGTERM to the serving thread, whose fuse
// loop then unmounts. Polls the bus for the shell's name on a connection of its own.
void watchShell(std::string busName, std::atomic<bool>* stop) {
    // The bus the client API uses: the one DBUS_SESSION_BUS_ADDRESS names, else the session's own.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = nullptr;
    if (address && *address) {
        c = dbus_connection_open_private(address, &err);
        if (c && !dbus_bus_register(c, &err)) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
            c = nullptr;
        }
    } else {
        c = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    }
    dbus_error_free(&err);
    while (!stop->load()) {
        // Without a connection of its own, a request that finds no shell is what ends the mount.
        bool there = true;
        if (c) {
            dbus_error_init(&err);
            there = dbus_bus_name_has_owner(c, busName.c_str(), &err);
            bool failed = dbus_error_is_set(&err);
            dbus_error_free(&err);
            if (failed) there = false; // the bus itself is gone
        }
        if (!there || tree->shellGone()) {
            kill(getpid(), SIGTERM);
            break;
        }
        usleep(200 * 1000);
    }
    if (c) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
}

int usage(const std::string& text) {
    std::fprintf(stderr, "vell-mount: %s\n%s", text.c_str(), kUsageText);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool foreground = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            return 0;
        }
        if (a == "--foreground")
            foreground = true;
        else if (!dir.empty() || a.empty() || a[0] == '-')
            return usage("one DIR, and --foreground, only");
        else
            dir = a;
    }
    if (dir.empty()) return usage("no DIR given");
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) {
        std::fprintf(stderr, "vell-mount: %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    mountPoint = real;
    // The shell lists what lies in the desktop: a mount inside it would have the shell ask the
    // mount, which asks the shell.
    VellClientObjectInfo desktop;
    if (!VellClientQueryObject("<VELL_DESKTOP>", &desktop)) {
        std::fprintf(stderr, "vell-mount: %s\n", VellClientErrorText());
        return 1;
    }
    if (mountPoint == desktop.path || mountPoint.compare(0, desktop.path.size() + 1, desktop.path + "/") == 0) {
        std::fprintf(stderr, "vell-mount: %s lies inside the desktop (%s); mount it elsewhere\n", mountPoint.c_str(),
                     desktop.path.c_str());
        return 1;
    }
    desktopPath = desktop.path;
    desktopFd = ::open(desktopPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    vellmount::Tree t(mountPoint);
    tree = &t;
    std::vector<FolderDir*>* all = nullptr;
    if (int rc = t.folders(0, &all)) {
        std::fprintf(stderr, "vell-mount: the shell's folders cannot be read: %s\n", std::strerror(-rc));
        return 1;
    }
    mountTime = time(nullptr);

    struct fuse_operations ops {};
    ops.getattr = opGetattr;
    ops.readlink = opReadlink;
    ops.mkdir = opMkdir;
    ops.unlink = opUnlink;
    ops.rmdir = opRmdir;
    ops.symlink = opSymlink;
    ops.rename = opRename;
    ops.chmod = opChmod;
    ops.truncate = opTruncate;
    ops.open = opOpen;
    ops.read = opRead;
    ops.write = opWrite;
    ops.statfs = opStatfs;
    ops.release = opRelease;
    ops.fsync = opFsync;
    ops.readdir = opReaddir;
    ops.init = opInit;
    ops.create = opCreate;
    ops.utimens = opUtimens;

    // auto_unmount: fusermount3 takes the mount away when this process ends, however it ends.
    std::vector<std::string> opts = {argv[0], "-o", "fsname=vell-groups,subtype=vell,auto_unmount"};
    std::vector<char*> fargv;
    for (auto& o : opts) fargv.push_back(o.data());
    struct fuse_args args = FUSE_ARGS_INIT(int(fargv.size()), fargv.data());
    struct fuse* fuse = fuse_new(&args, &ops, sizeof ops, nullptr);
    // fuse_new adds to the arguments it parsed; they are ours to free, whatever it answered.
    fuse_opt_free_args(&args);
    if (!fuse) {
        std::fprintf(stderr, "vell-mount: cannot start the file system\n");
        return 1;
    }
    if (fuse_mount(fuse, mountPoint.c_str()) != 0) {
        std::fprintf(stderr, "vell-mount: cannot mount %s (is it an empty folder of yours?)\n", mountPoint.c_str());
        fuse_destroy(fuse);
        return 1;
    }
    // Mounted: `vell mount` may return now.
    if (fuse_daemonize(foreground ? 1 : 0) != 0) {
        fuse_unmount(fuse);
        fuse_destroy(fuse);
        return 1;
    }
    struct fuse_session* se = fuse_get_session(fuse);
    fuse_set_signal_handlers(se);
    std::atomic<bool> stop{false};
    // The watcher takes no signals, so SIGTERM interrupts the serving thread's read.
    sigset_t all_signals, old;
    sigfillset(&all_signals);
    pthread_sigmask(SIG_BLOCK, &all_signals, &old);
    std::thread watcher(watchShell, VellClientBusName(), &stop);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    int rc = fuse_loop(fuse);
    stop = true;
    watcher.join();
    fuse_remove_signal_handlers(se);
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    for (auto& [path, fd] : openFiles) ::close(fd);
    return rc == 0 ? 0 : 1;
}
