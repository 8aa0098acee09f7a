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
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "host/errors.h"

namespace vellfs {

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

class Copier {
  public:
    explicit Copier(TreeError* why) : why_(why) {}

    bool copy(const std::string& from, const std::string& to) {
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return fail(VELLERR_IO, "cannot read " + from);
        if (S_ISLNK(st.st_mode)) return copyLink(from, to, st);
        if (S_ISDIR(st.st_mode)) return copyDir(from, to, st);
        if (S_ISREG(st.st_mode)) return copyFile(from, to, st);
        if (::mknod(to.c_str(), st.st_mode, st.st_rdev) != 0) return fail(VELLERR_IO, "cannot create " + to);
        return finish(from, to, -1, st, false);
    }

  private:
    bool fail(APIRET code, const std::string& text, int err = -1) {
        if (err < 0) err = errno;
        why_->code = code;
        why_->text = text + (err ? std::string(": ") + std::strerror(err) : "");
        return false;
    }

    // Every "user." attribute of from onto to (fd when open, else the path).
    bool copyAttributes(const std::string& from, const std::string& to, int fd) {
        ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? true : fail(VELLERR_IO, "cannot list the attributes of " + from);
        std::vector<char> names(size_t(size) + 1);
        size = ::llistxattr(from.c_str(), names.data(), names.size());
        if (size < 0) return fail(VELLERR_IO, "cannot list the attributes of " + from);
        std::vector<char> value;
        for (const char* n = names.data(); n < names.data() + size; n += std::strlen(n) + 1) {
            if (std::strncmp(n, "user.", 5) != 0) continue;
            ssize_t len = ::lgetxattr(from.c_str(), n, nullptr, 0);
            if (len >= 0) {
                value.resize(size_t(len) + 1);
                len = ::lgetxattr(from.c_str(), n, value.data(), value.size());
            }
            if (len < 0) return fail(VELLERR_IO, "cannot read the attribute " + std::string(n + 5) + " of " + from);
            int rc = fd >= 0 ? ::fsetxattr(fd, n, value.data(), size_t(len), 0)
                             : ::lsetxattr(to.c_str(), n, value.data(), size_t(len), 0);
            if (rc == 0) continue;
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
    bool finish(const std::string& from, const std::string& to, int fd, const struct stat& st, bool link) {
        if (!link && !copyAttributes(from, to, fd)) return false;
        // As `cp -a`: the owner is kept where the process may set it, silently not otherwise.
        if (fd >= 0) {
            [[maybe_unused]] int rc = ::fchown(fd, st.st_uid, st.st_gid);
        } else {
            [[maybe_unused]] int rc = ::lchown(to.c_str(), st.st_uid, st.st_gid);
        }
        if (!link) {
            int rc = fd >= 0 ? ::fchmod(fd, st.st_mode & 07777) : ::chmod(to.c_str(), st.st_mode & 07777);
            if (rc != 0) return fail(VELLERR_IO, "cannot set the mode of " + to);
        }
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        int rc = fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (rc != 0) return fail(VELLERR_IO, "cannot set the times of " + to);
        return true;
    }

    bool copyLink(const std::string& from, const std::string& to, const struct stat& st) {
        std::vector<char> target(size_t(st.st_size) + 2);
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) return fail(VELLERR_IO, "cannot read the link " + from);
        target[size_t(n)] = '\0';
        if (::symlink(target.data(), to.c_str()) != 0) return fail(VELLERR_IO, "cannot create the link " + to);
        // Linux keeps no user attributes on symbolic links.
        return finish(from, to, -1, st, true);
    }

    bool copyDir(const std::string& from, const std::string& to, const struct stat& st) {
        // Owner-only until its own mode is set last, so a read-only folder can still be filled.
        if (::mkdir(to.c_str(), 0700) != 0) return fail(VELLERR_IO, "cannot create the folder " + to);
        DIR* d = ::opendir(from.c_str());
        if (!d) return fail(VELLERR_IO, "cannot read the folder " + from);
        std::vector<std::string> names;
        errno = 0;
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
        int err = errno;
        ::closedir(d);
        if (err) return fail(VELLERR_IO, "cannot read the folder " + from, err);
        for (const auto& n : names)
            if (!copy(from + "/" + n, to + "/" + n)) return false;
        return finish(from, to, -1, st, false);
    }

    bool copyFile(const std::string& from, const std::string& to, const struct stat& st) {
        if (st.st_nlink > 1) {
            auto seen = links_.find({st.st_dev, st.st_ino});
            if (seen != links_.end()) {
                if (::link(seen->second.c_str(), to.c_str()) != 0) return fail(VELLERR_IO, "cannot link " + to);
                return true;
            }
            links_[{st.st_dev, st.st_ino}] = to;
        }
        int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (in < 0) return fail(VELLERR_IO, "cannot read " + from);
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            fail(VELLERR_IO, "cannot create " + to);
            ::close(in);
            return false;
        }
        bool ok = copyData(in, out, from, to) && finish(from, to, out, st, false);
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

    TreeError* why_;
    std::map<std::pair<dev_t, ino_t>, std::string> links_; // first copy of each multiply linked file
};

// Neither operation ever writes over something that is there already.
bool refuseExisting(const std::string& dest, TreeError* why) {
    if (!exists(dest)) return false;
    why->code = VELLERR_ALREADY_EXISTS;
    why->text = dest + " exists already";
    return true;
}

} // namespace

bool copyTree(const std::string& from, const std::string& dest, TreeError* why) {
    TreeError ignored;
    if (!why) why = &ignored;
    if (refuseExisting(dest, why)) return false;
    if (Copier(why).copy(from, dest)) return true;
    std::error_code ec;
    std::filesystem::remove_all(dest, ec);
    return false;
}

bool moveTree(const std::string& from, const std::string& dest, TreeError* why) {
    TreeError ignored;
    if (!why) why = &ignored;
    if (refuseExisting(dest, why)) return false;
    if (::rename(from.c_str(), dest.c_str()) == 0) return true;
    if (errno != EXDEV) {
        why->code = VELLERR_IO;
        why->text = "cannot move " + from + " to " + dest + ": " + std::strerror(errno);
        return false;
    }
    if (!copyTree(from, dest, why)) return false;
    // The copy is whole: from here on the data lives at dest, and what cannot be removed at the old
    // place stays there as a spare copy rather than failing a move that happened.
    std::error_code ec;
    std::filesystem::remove_all(from, ec);
    return true;
}

} // namespace vellfs
