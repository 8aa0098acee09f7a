// Starting the shell for a client command: by bus activation or by running vell-shell detached.
#include "vell/cli/start_shell.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/sys/profile.h"
#include "vell/shell/bus.h"

namespace vell::cli {

namespace {

constexpr auto kWait = std::chrono::seconds(20);

DBusConnection* sessionBus() {
    DBusError err;
    dbus_error_init(&err);
    DBusConnection* c = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    dbus_error_free(&err);
    if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

void closeBus(DBusConnection* c) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

bool hasOwner(DBusConnection* c, const std::string& name) {
    DBusError err;
    dbus_error_init(&err);
    bool owned = dbus_bus_name_has_owner(c, name.c_str(), &err);
    dbus_error_free(&err);
    return owned;
}

// Asks the bus to start the default home's shell from its service file. False when the bus has
// no such service.
bool activate(DBusConnection* c) {
    DBusError err;
    dbus_error_init(&err);
    dbus_uint32_t result = 0;
    bool ok = dbus_bus_start_service_by_name(c, vell::protocol::kDefaultBusName, 0, &result, &err);
    dbus_error_free(&err);
    return ok;
}


// Runs vell-shell in a session of its own through a middle process reaped here, so it is never
// this program's child; its pid, or 0.
pid_t spawnShell(const std::string& home) {
    std::string shell = besideSelf("vell-shell");
    std::string log = home + "/shell.log";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 0;
    pid_t middle = fork();
    if (middle < 0) return 0;
    if (middle == 0) {
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            int null = open("/dev/null", O_RDWR);
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(null, 0);
            dup2(null, 1);
            dup2(err >= 0 ? err : null, 2);
            execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        (void)!write(fds[1], &pid, sizeof pid);
        _exit(pid > 0 ? 0 : 1);
    }
    close(fds[1]);
    pid_t pid = 0;
    if (read(fds[0], &pid, sizeof pid) != sizeof pid) pid = 0;
    close(fds[0]);
    waitpid(middle, nullptr, 0);
    return pid;
}

} // namespace

bool startShell(std::string* why) {
    DBusConnection* c = sessionBus();
    if (!c) {
        *why = "no D-Bus session bus, so no shell can be started for it";
        return false;
    }
    std::string home = VellHomeDir();
    std::string name = vell::shell::busNameForHome(home);
    pid_t pid = 0;
    bool activated = vell::shell::isDefaultHome(home) && activate(c);
    if (!activated) pid = spawnShell(home);
    if (!activated && !pid) {
        closeBus(c);
        *why = "cannot start " + besideSelf("vell-shell") + ": " + std::strerror(errno);
        return false;
    }
    auto until = std::chrono::steady_clock::now() + kWait;
    bool up = false;
    while (!(up = hasOwner(c, name)) && std::chrono::steady_clock::now() < until) {
        if (pid && kill(pid, 0) != 0) break; // it ended without serving
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    closeBus(c);
    if (!up) *why = "the shell of " + home + " did not start; see " + home + "/shell.log";
    return up;
}

std::string besideSelf(const char* name) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    std::string dir(self, size_t(n));
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

} // namespace vell::cli
