// A double fork: the middle process starts the program and ends at once, the caller reaps it, and
// the program goes on as a child of init (or of the nearest subreaper).
#include "vell/objects/start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vellproc {

bool startDetached(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) {
        errno = EINVAL;
        return false;
    }
    // Everything the children need is made before fork: after it, only system calls.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program's exec failure travels back through a pipe closed on a successful exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t middle = ::fork();
    if (middle < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = err;
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        pid_t program = ::fork();
        if (program == 0) {
            ::setsid();
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::execvp(argv[0], argv.data());
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
            ::_exit(127);
        }
        if (program < 0) {
            int err = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof err)) {
        errno = err;
        return false;
    }
    return true;
}

std::string opener() {
    const char* v = std::getenv("VELL_OPENER");
    return v && *v ? v : "xdg-open";
}

} // namespace vellproc
