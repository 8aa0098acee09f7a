#include "support/xvfb.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace vtest {

pid_t spawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : 0;
}

Xvfb::Xvfb(int firstDisplay) {
    for (int n = firstDisplay; n < 400 && display_ < 0; ++n)
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            display_ = n;
    if (display_ < 0) return;
    pid_ = spawnProgram({"Xvfb", display(), "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    std::string sock = "/tmp/.X11-unix/X" + std::to_string(display_);
    for (int i = 0; pid_ && i < 200 && !std::filesystem::exists(sock); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ready_ = pid_ && std::filesystem::exists(sock);
}

Xvfb::~Xvfb() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace vtest
