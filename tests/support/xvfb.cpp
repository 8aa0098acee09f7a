#include "support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace vtest {
namespace {

// Starts args with this process's environment plus extraEnv; quiet sends its output to /dev/null.
pid_t spawnWith(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool quiet) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // extraEnv replaces a variable of the same name (the first of two is the one a program reads).
    std::vector<std::string> env;
    auto named = [](const std::string& a, const std::string& b) {
        size_t eq = a.find('=');
        return eq != std::string::npos && b.compare(0, eq + 1, a, 0, eq + 1) == 0;
    };
    for (char** e = environ; *e; ++e)
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return named(x, *e); }))
            env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (quiet) {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : 0;
}

bool running(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

} // namespace

pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    return spawnWith(args, extraEnv, false);
}

void keepShot(const std::string& png, const std::string& name) {
    const char* keep = std::getenv("VANTREL_KEEP_SHOTS");
    if (!keep || !*keep) return;
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(png, std::string(keep) + "/" + name, std::filesystem::copy_options::overwrite_existing);
}

Xvfb::Xvfb(const XvfbOptions& options) {
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // Test programs running side by side may pick the same free number. The display is ours only
    // when its lock file names our server: the other one's server ends at once, but under load it
    // may still be running when the winner's socket appears, and taking that socket for ours ran
    // the test on the other program's display.
    for (int n = options.firstDisplay; n < 400 && !ready_; ++n) {
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (std::filesystem::exists(lock) || std::filesystem::exists(sock)) continue;
        display_ = n;
        pid_ = spawnWith({"Xvfb", display(), "-screen", "0", screen, "-nolisten", "tcp"}, {}, true);
        auto holder = [&] {
            long pid = 0;
            std::ifstream(lock) >> pid;
            return pid_t(pid);
        };
        auto ours = [&] { return running(pid_) && std::filesystem::exists(sock) && holder() == pid_; };
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             pid_ && running(pid_) && !ours() && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready_ = pid_ && ours();
        if (ready_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ready_ = running(pid_);
        }
        if (!ready_) {
            stop(pid_);
            pid_ = 0;
            display_ = -1;
        }
    }
    if (!ready_ || !options.windowManager) return;
    // openbox takes the display at once; a window shown before it manages the screen would stay
    // undecorated. It manages the screen once it has set its check window on the root window (not
    // after a fixed time, which a loaded machine may not keep).
    auto rootProperty = [&](const char* property) {
        std::string cmd = "xprop -display " + display() + " -root " + property + " 2>/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return std::string();
        char buf[256];
        std::string out;
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        return ::pclose(p) == 0 ? out : std::string();
    };
    auto managing = [&] { return rootProperty("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // On a loaded machine the server may take a while to answer its first client, and an openbox
    // that cannot open the display ends at once: it starts once the server answers, and again if it
    // ended before it managed the screen.
    const std::string answers = "xprop -display " + display() + " -root >/dev/null 2>&1";
    while (::system(answers.c_str()) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (std::chrono::steady_clock::now() < until && !(wm_ && running(wm_) && managing())) {
        if (!wm_ || !running(wm_)) wm_ = spawnWith({"openbox", "--sm-disable"}, {"DISPLAY=" + display()}, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ready_ = running(wm_) && managing();
    if (!ready_) wm_ = 0;
    if (!ready_) std::fprintf(stderr, "xvfb: openbox did not start on %s (scripts/install-deps installs it)\n",
                              display().c_str());
}

Xvfb::~Xvfb() {
    stop(wm_);
    stop(pid_);
}

} // namespace vtest
