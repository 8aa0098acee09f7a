/*
 * Sets up the process-wide surroundings a benchmark runs in, and runs helper programs silently.
 * The first startHost call creates the temporary home, points the environment at it and only then
 * brings up the requested parts; the exit handler shuts down and deletes the folder. Later calls
 * skip all of this, so their program and parts arguments have no effect.
 */
#include "bench/support/bench_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "host/ws/ws.h"
#include "build_paths.h"

namespace vbench {

namespace {

// Constructed before startHost registers removeHome, so it is still alive when that handler runs
// at exit.
std::string g_home;

void removeHome() {
    VellObjectModelTerm();
    VellPrfClose();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "benchmark start-up failed: %s\n", what);
    std::abort();
}

} // namespace

const std::string& startHost(const char* program, unsigned parts) {
    static bool started = [&] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + program + ".XXXXXX";
        // mkdtemp replaces the X's in place, so templ then holds the real path.
        if (!mkdtemp(templ.data())) fail("no temporary home");
        g_home = templ;
        std::atexit(removeHome);
        setenv("VELL_HOME", g_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (g_home + "/xdg").c_str(), 1);
        // The 0 keeps a library path the caller has already set.
        setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (parts & kGui) {
            // QApplication keeps references to argc and argv, so they must outlive this block.
            static int argc = 1;
            static std::string name = program;
            static char* argv[] = {name.data(), nullptr};
            new QApplication(argc, argv);
            if (!VellCreateMsgQueue(VellInitialize(0), 0)) fail("no message queue");
        }
        if ((parts & (kObjectModel | kVantrel)) && VellObjectModelInit(nullptr) != 0) fail("object model");
        if ((parts & kVantrel) && !VellRegisterClass("ExVantrel", "VANTREL")) fail("ExVantrel not registered");
        return true;
    }();
    (void)started;
    return g_home;
}

int runQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit status and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vbench
