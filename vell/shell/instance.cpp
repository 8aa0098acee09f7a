#include "vell/shell/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vell::shell {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::acquire(const std::string& home, std::string* why) {
    std::string path = home + "/shell.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        char pid[32] = "";
        ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        ::close(fd);
        if (err != EWOULDBLOCK) {
            *why = "cannot lock " + path + ": " + std::strerror(err);
            return false;
        }
        std::string owner = n > 0 ? std::string(pid, size_t(n)) : "";
        while (!owner.empty() && (owner.back() == '\n' || owner.back() == ' ')) owner.pop_back();
        *why = "a shell is already running for " + home + (owner.empty() ? "" : " (process " + owner + ")");
        return false;
    }
    // The pid only serves the message of a second shell; the lock is what counts.
    std::string me = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, me.data(), me.size(), 0) > 0;
    fd_ = fd;
    return true;
}

} // namespace vell::shell
