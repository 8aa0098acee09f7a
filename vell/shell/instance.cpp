#include "vell/shell/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vell::shell {

namespace {

// The pid the owner wrote, or "" when the file is gone or empty.
std::string ownerPid(const std::string& path) {
    char pid[32] = "";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    std::string owner = n > 0 ? std::string(pid, size_t(n)) : "";
    while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
    return owner;
}

} // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::acquire(const std::string& home, std::string* why) {
    // Close-on-exec: a started program must not inherit the lock and outlive the shell with it.
    int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open " + home + ": " + std::strerror(errno);
        return false;
    }
    const std::string pidFile = home + "/shell.lock";
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) {
            *why = "cannot lock " + home + ": " + std::strerror(err);
            return false;
        }
        std::string owner = ownerPid(pidFile);
        *why = "a shell is already running for " + home + (owner.empty() ? "" : " (process " + owner + ")");
        return false;
    }
    // The pid only serves the message of a second shell; the lock is what counts.
    int pf = ::open(pidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (pf >= 0) {
        std::string me = std::to_string(::getpid()) + "\n";
        [[maybe_unused]] ssize_t n = ::write(pf, me.data(), me.size());
        ::close(pf);
    }
    fd_ = fd;
    return true;
}

} // namespace vell::shell
