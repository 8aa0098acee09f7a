// The tree copy behind copies, cross-file-system moves and the trash. A folder made by the class
// library keeps its groups in an extended attribute of its directory, so an attribute lost on the
// way is a folder's groups lost: every refusal fails the whole copy.
#include "vell/objects/tree_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "host/errors.h"
#include "vell/objects/beneath.h"
#include "vell/objects/crash_point.h"

namespace vellfs {

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Works on open folders only: every file is opened by its name in a folder opened with O_NOFOLLOW,
// so a folder of the tree swapped for a link while the copy runs is copied as that link (or
// refused), never followed to read or write elsewhere.
class Copier {
  public:
    explicit Copier(TreeError* why) : why_(why) {}

    // name in the open folder sdir to name in the open folder ddir; shown: the paths for messages.
    bool copy(int sdir, const std::string& sname, int ddir, const std::string& dname, const std::string& from,
              const std::string& to) {
        struct stat st;
        if (::fstatat(sdir, sname.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(VELLERR_IO, "cannot read " + from);
        if (S_ISLNK(st.st_mode)) return copyLink(sdir, sname, ddir, dname, from, to, st);
        if (S_ISDIR(st.st_mode)) return copyDir(sdir, sname, ddir, dname, from, to, st);
        if (S_ISREG(st.st_mode)) return copyFile(sdir, sname, ddir, dname, from, to, st);
        if (::mknodat(ddir, dname.c_str(), st.st_mode, st.st_rdev) != 0) return fail(VELLERR_IO, "cannot create " + to);
        // A device or pipe is not opened: its attributes are not carried.
        [[maybe_unused]] int rc = ::fchownat(ddir, dname.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        if (::fchmodat(ddir, dname.c_str(), st.st_mode & 07777, 0) != 0) return fail(VELLERR_IO, "cannot set the mode of " + to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(ddir, dname.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(VELLERR_IO, "cannot set the times of " + to);
        return true;
    }

  private:
    bool fail(APIRET code, const std::string& text, int err = -1) {
        if (err < 0) err = errno;
        why_->code = code;
        why_->text = text + (err ? std::string(": ") + std::strerror(err) : "");
        return false;
    }

    // Every "user." attribute of the open file in onto the open file out.
    bool copyAttributes(int in, int out, const std::string& from, const std::string& to) {
        ssize_t size = ::flistxattr(in, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? true : fail(VELLERR_IO, "cannot list the attributes of " + from);
        std::vector<char> names(size_t(size) + 1);
        size = ::flistxattr(in, names.data(), names.size());
        if (size < 0) return fail(VELLERR_IO, "cannot list the attributes of " + from);
        std::vector<char> value;
        for (const char* n = names.data(); n < names.data() + size; n += std::strlen(n) + 1) {
            if (std::strncmp(n, "user.", 5) != 0) continue;
            ssize_t len = ::fgetxattr(in, n, nullptr, 0);
            if (len >= 0) {
                value.resize(size_t(len) + 1);
                len = ::fgetxattr(in, n, value.data(), value.size());
            }
            if (len < 0) return fail(VELLERR_IO, "cannot read the attribute " + std::string(n + 5) + " of " + from);
            if (::fsetxattr(out, n, value.data(), size_t(len), 0) == 0) continue;
            int err = errno;
            std::string what = "the attribute " + std::string(n + 5) + " of " + from + " (" + std::to_string(len) +
                               " bytes)";
            if (err == ENOTSUP)
                return fail(VELLERR_NOT_SUPPORTED,
                            "the file system of " + to + " keeps no extended attributes, so " + what +
                                " cannot go with the copy",
                            0);
            if (err == E2BIG || err == ENOSPC || err == ERANGE)
                return fail(VELLERR_ATTR_TOO_LARGE,
                            "the file system of " + to + " refuses " + what + " as too large", 0);
            return fail(VELLERR_IO, "cannot write " + what + " to " + to, err);
        }
        return true;
    }

    // Attributes, owner, mode and times, in that order: a change of owner clears set-id bits, and
    // the times must come after every write.
    bool finish(int in, int out, const std::string& from, const std::string& to, const struct stat& st) {
        if (!copyAttributes(in, out, from, to)) return false;
        // As `cp -a`: the owner is kept where the process may set it, silently not otherwise.
        [[maybe_unused]] int rc = ::fchown(out, st.st_uid, st.st_gid);
        if (::fchmod(out, st.st_mode & 07777) != 0) return fail(VELLERR_IO, "cannot set the mode of " + to);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0) return fail(VELLERR_IO, "cannot set the times of " + to);
        return true;
    }

    bool copyLink(int sdir, const std::string& sname, int ddir, const std::string& dname, const std::string& from,
                  const std::string& to, const struct stat& st) {
        std::vector<char> target(size_t(st.st_size) + 2);
        ssize_t n = ::readlinkat(sdir, sname.c_str(), target.data(), target.size() - 1);
        if (n < 0) return fail(VELLERR_IO, "cannot read the link " + from);
        target[size_t(n)] = '\0';
        if (::symlinkat(target.data(), ddir, dname.c_str()) != 0) return fail(VELLERR_IO, "cannot create the link " + to);
        // Linux keeps no user attributes on symbolic links.
        [[maybe_unused]] int rc = ::fchownat(ddir, dname.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(ddir, dname.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(VELLERR_IO, "cannot set the times of " + to);
        return true;
    }

    bool copyDir(int sdir, const std::string& sname, int ddir, const std::string& dname, const std::string& from,
                 const std::string& to, const struct stat& st) {
        // Owner-only until its own mode is set last, so a read-only folder can still be filled.
        if (::mkdirat(ddir, dname.c_str(), 0700) != 0) return fail(VELLERR_IO, "cannot create the folder " + to);
        int in = ::openat(sdir, sname.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return fail(VELLERR_IO, "cannot read the folder " + from);
        int out = ::openat(ddir, dname.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (out < 0) {
            fail(VELLERR_IO, "cannot open the folder " + to);
            ::close(in);
            return false;
        }
        int listed = ::dup(in);
        DIR* d = listed < 0 ? nullptr : ::fdopendir(listed);
        std::vector<std::string> names;
        int err = 0;
        if (d) {
            errno = 0;
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
            err = errno;
            ::closedir(d);
        } else {
            err = errno ? errno : EIO;
            if (listed >= 0) ::close(listed);
        }
        bool ok = err == 0 || fail(VELLERR_IO, "cannot read the folder " + from, err);
        for (size_t i = 0; ok && i < names.size(); ++i)
            ok = copy(in, names[i], out, names[i], from + "/" + names[i], to + "/" + names[i]);
        ok = ok && finish(in, out, from, to, st);
        ::close(in);
        ::close(out);
        return ok;
    }

    bool copyFile(int sdir, const std::string& sname, int ddir, const std::string& dname, const std::string& from,
                  const std::string& to, const struct stat& st) {
        if (st.st_nlink > 1) {
            auto seen = links_.find({st.st_dev, st.st_ino});
            if (seen != links_.end()) {
                if (::linkat(seen->second.first, seen->second.second.c_str(), ddir, dname.c_str(), 0) != 0)
                    return fail(VELLERR_IO, "cannot link " + to);
                return true;
            }
        }
        int in = ::openat(sdir, sname.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0) return fail(VELLERR_IO, "cannot read " + from);
        int out = ::openat(ddir, dname.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0) {
            fail(VELLERR_IO, "cannot create " + to);
            ::close(in);
            return false;
        }
        if (st.st_nlink > 1) {
            // The first copy, by a folder kept open until the copy ends.
            int keep = ::fcntl(ddir, F_DUPFD_CLOEXEC, 0);
            if (keep >= 0) {
                held_.push_back(keep);
                links_[{st.st_dev, st.st_ino}] = {keep, dname};
            }
        }
        bool ok = copyData(in, out, from, to) && finish(in, out, from, to, st);
        vellmodel::crashPoint("move:copying");
        ::close(in);
        if (::close(out) != 0 && ok) ok = fail(VELLERR_IO, "cannot write " + to);
        return ok;
    }

    bool copyData(int in, int out, const std::string& from, const std::string& to) {
        for (;;) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n == 0) return true;
            if (n > 0) continue;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
                return fail(VELLERR_IO, "cannot copy " + from + " to " + to);
            break; // this pair of file systems cannot: plain reads and writes
        }
        std::vector<char> buf(1 << 16);
        for (;;) {
            ssize_t n = ::read(in, buf.data(), buf.size());
            if (n == 0) return true;
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(VELLERR_IO, "cannot read " + from);
            }
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return fail(VELLERR_IO, "cannot write " + to);
                done += w;
            }
        }
    }

  public:
    ~Copier() {
        for (int fd : held_) ::close(fd);
    }

  private:
    TreeError* why_;
    // First copy of each multiply linked file: its folder (held open) and name.
    std::map<std::pair<dev_t, ino_t>, std::pair<int, std::string>> links_;
    std::vector<int> held_;
};

// The folder that holds path, opened (following links: callers hand trusted paths or paths
// through an open folder, see beneath.h), and path's last name.
int openParent(const std::string& path, std::string* name) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        *name = path;
        return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    *name = path.substr(slash + 1);
    return ::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool removeTree(const std::string& path) {
    std::string name;
    int dir = openParent(path, &name);
    if (dir < 0) return false;
    bool ok = removeTreeAt(dir, name);
    ::close(dir);
    return ok;
}

// Neither operation ever writes over something that is there already.
bool refuseExisting(const std::string& dest, TreeError* why) {
    if (!exists(dest)) return false;
    why->code = VELLERR_ALREADY_EXISTS;
    why->text = dest + " exists already";
    return true;
}

} // namespace

bool copyTree(const std::string& from, const std::string& dest, TreeError* why, const TreeShown* shown) {
    TreeError ignored;
    if (!why) why = &ignored;
    if (refuseExisting(dest, why)) return false;
    std::string sname, dname;
    int sdir = openParent(from, &sname);
    int ddir = openParent(dest, &dname);
    bool ok = false;
    if (sdir < 0 || ddir < 0) {
        why->code = VELLERR_IO;
        why->text = "cannot open the folder of " + (sdir < 0 ? from : dest) + ": " + std::strerror(errno);
    } else {
        ok = Copier(why).copy(sdir, sname, ddir, dname, shown ? shown->from : from, shown ? shown->to : dest);
        if (!ok) removeTreeAt(ddir, dname);
    }
    if (sdir >= 0) ::close(sdir);
    if (ddir >= 0) ::close(ddir);
    return ok;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: the small window between the test and the rename stays.
    if (exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

bool moveTree(const std::string& from, const std::string& dest, TreeError* why, const MoveSteps* steps,
              const TreeShown* shown) {
    TreeError ignored;
    if (!why) why = &ignored;
    if (refuseExisting(dest, why)) return false;
    auto failed = [&](const std::string& text) {
        why->code = VELLERR_IO;
        why->text = text;
        return false;
    };
    if (renameNoReplace(from, dest) == 0) {
        vellmodel::crashPoint("move:on-disk");
        if (steps && steps->placed) steps->placed();
        return true;
    }
    const std::string& fromText = shown ? shown->from : from;
    const std::string& destText = shown ? shown->to : dest;
    if (errno != EXDEV) return failed("cannot move " + fromText + " to " + destText + ": " + std::strerror(errno));
    if (steps && !steps->staging.empty()) {
        if (steps->beforeCopy && !steps->beforeCopy()) return failed("the profile refused to record the move");
        TreeShown named{fromText, destText};
        if (!copyTree(from, steps->staging, why, &named)) return false;
        if (steps->beforePlace && !steps->beforePlace()) {
            removeTree(steps->staging);
            return failed("the profile refused to record the move");
        }
        if (renameNoReplace(steps->staging, dest) != 0) {
            int err = errno;
            removeTree(steps->staging);
            return failed("cannot place the copy at " + destText + ": " + std::strerror(err));
        }
        vellmodel::crashPoint("move:placed");
        if (steps->placed) steps->placed();
    } else if (!copyTree(from, dest, why, shown)) {
        return false;
    }
    // The copy is whole: from here on the data lives at dest, and what cannot be removed at the old
    // place stays there as a spare copy rather than failing a move that happened.
    std::string name;
    int dir = openParent(from, &name);
    if (dir >= 0) {
        int in = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (in >= 0) {
            DIR* d = ::fdopendir(in);
            std::vector<std::string> inside;
            while (dirent* e = d ? ::readdir(d) : nullptr)
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) inside.emplace_back(e->d_name);
            for (size_t i = 0; d && i < inside.size(); ++i) {
                if (i == inside.size() / 2) vellmodel::crashPoint("move:removing");
                removeTreeAt(::dirfd(d), inside[i]);
            }
            if (d) ::closedir(d); else ::close(in);
        }
        removeTreeAt(dir, name);
        ::close(dir);
    }
    return true;
}

} // namespace vellfs
