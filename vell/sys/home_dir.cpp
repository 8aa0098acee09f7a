// The folder the profile and the desktop live in: $VELL_HOME, else $XDG_DATA_HOME/vell, else
// ~/.local/share/vell. Read afresh on every call (tests move it); each distinct answer is kept for
// the life of the process, so a pointer handed out earlier stays valid.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "host/sys/profile.h"

namespace {

std::string homeOfUser() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_dir;
    return "/tmp";
}

std::string chooseHome() {
    if (const char* v = std::getenv("VELL_HOME"); v && *v) return v;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vell";
    return homeOfUser() + "/.local/share/vell";
}

} // namespace

const char* VellHomeDir() {
    static std::mutex lock;
    static auto* seen = new std::set<std::string>;
    std::string dir = chooseHome();
    std::lock_guard lk(lock);
    auto known = seen->find(dir);
    if (known != seen->end()) return known->c_str();
    // Made the first time it is the answer, not at every call (a populate asks once per object).
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return seen->insert(std::move(dir)).first->c_str();
}
