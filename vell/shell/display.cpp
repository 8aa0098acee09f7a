/*
 * Tests for a usable display by connecting to its local socket and closing the connection at once,
 * without speaking its protocol. Wayland is tried first, then X, and one success is enough. When
 * both fail, the optional text tells unset variables from a display that does not answer.
 */
#include "vell/shell/display.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vell::shell {

namespace {

bool socketAnswers(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Leaves room for a terminating zero, which the zeroed address supplies after the copy.
    if (path.size() >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool xReachable(const std::string& display) {
    if (display.empty()) return false;
    if (display[0] != ':') return true; // host:N goes over the network; Qt will tell
    // Cuts the screen number off: for ":1.0" the dot is at index 2, so one character is taken and
    // the socket is X1.
    std::string number = display.substr(1, display.find('.') == std::string::npos ? std::string::npos
                                                                                  : display.find('.') - 1);
    return socketAnswers("/tmp/.X11-unix/X" + number);
}

bool waylandReachable(const std::string& name) {
    if (name.empty()) return false;
    if (name[0] == '/') return socketAnswers(name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative name is looked up in the runtime directory; without that variable it cannot be
    // reached.
    return runtime && socketAnswers(std::string(runtime) + "/" + name);
}

} // namespace

bool displayReachable(std::string* why) {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if (w && waylandReachable(w)) return true;
    if (x && xReachable(x)) return true;
    if (why) {
        if ((!x || !*x) && (!w || !*w))
            *why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        else
            *why = std::string("display ") + (x && *x ? x : w) + " does not answer";
    }
    return false;
}

} // namespace vell::shell
