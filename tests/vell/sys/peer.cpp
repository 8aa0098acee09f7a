/*
 * Spawns the sys_peer program from the build folder and later collects its end by pid.
 */
#include "peer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>
#include "build_paths.h"

extern char** environ;

namespace vtest {

int startPeer(std::initializer_list<std::string> args) {
    std::string program = std::string(VANTREL_BUILD_DIR) + "/bin/sys_peer";
    std::vector<std::string> all{program};
    all.insert(all.end(), args);
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change before the spawn.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int waitPeer(int pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A peer ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vtest
