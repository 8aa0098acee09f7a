#pragma once
// The shell's D-Bus service: the methods of host/shell/protocol.h at protocol::kObjectPath, on a
// session-bus connection of the shell's own. The request threads (runner.h) read the connection
// and carry each call out where they read it; the answer, or a D-Bus error whose message says
// what was wrong, goes back from there.
#include <dbus/dbus.h>

#include <memory>
#include <string>

#include "vell/shell/runner.h"

namespace vell::shell {

class ShellService {
public:
    ShellService() = default;
    ~ShellService(); // stop()
    ShellService(const ShellService&) = delete;
    ShellService& operator=(const ShellService&) = delete;

    // Connects to the session bus, owns busName and serves. False (with why) when there is no
    // session bus or another shell owns the name.
    bool start(const std::string& busName, std::string* why);
    // Owns one more name (the default home's well-known name) while serving. False when another
    // process owns it; serving goes on either way.
    bool alsoOwn(const std::string& name);
    // Gives the name up, so clients see no shell from now on, and stops serving. False when a
    // request was still running (its thread is abandoned).
    bool stop();

private:
    DBusConnection* conn_ = nullptr;
    std::unique_ptr<RequestRunner> runner_;
    std::string name_;
    std::string extraName_;
};

} // namespace vell::shell
