// The shared block of `vell setup --shm` never outlives the command: not when a signal ends the
// command while it waits for the shell, not when the reader of its answer went away; and a block
// larger than the shell maps is refused up front.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "shell_fixture.h"

namespace vtest {
namespace {

bool blockExists(const std::string& name) {
    struct stat st;
    return ::stat(("/dev/shm/vell." + name).c_str(), &st) == 0;
}

// Starts `vell` with its standard output on outFd (and standard error on /dev/null).
pid_t startVell(const std::vector<std::string>& args, int outFd) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<std::string> all{vellProgram()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFSIGNALED(st) ? 128 + WTERMSIG(st) : WEXITSTATUS(st);
}

TEST_F(ShellProcess, SetupBlockIsGoneWhenASignalEndsTheCommand) {
    std::string h = createThing("Slow");
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
        std::string name = "vell-test-sig" + std::to_string(signo) + "-" + std::to_string(getpid());
        int null = open("/dev/null", O_WRONLY);
        pid_t pid = startVell({"setup", h, "HANG=1500;", "--shm", name + ":4096"}, null);
        close(null);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!blockExists(name) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(blockExists(name)) << "the command made no block";
        kill(pid, signo);
        EXPECT_EQ(waitFor(pid), 128 + signo) << "it ends as the signal says";
        EXPECT_FALSE(blockExists(name)) << "signal " << signo << " left the block behind";
    }
}

TEST_F(ShellProcess, SetupBlockIsGoneWhenTheReaderWentAway) {
    std::string h = createThing("Talkative");
    std::string name = "vell-test-pipe-" + std::to_string(getpid());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]); // nobody reads the answer
    // A megabyte prints as three megabytes of text: far more than a pipe holds.
    pid_t pid = startVell({"setup", h, "SHMWRITE=" + name + ";", "--shm", name + ":1048576"}, fds[1]);
    close(fds[1]);
    EXPECT_EQ(waitFor(pid), 1) << "a failed write is a refusal, not a death by SIGPIPE";
    EXPECT_FALSE(blockExists(name));
}

TEST_F(ShellProcess, SetupBlockLargerThanTheShellMapsIsRefused) {
    std::string h = createThing("Thing");
    RunResult r = vell({"setup", h, "", "--shm", "vell-test-big:16777217"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("1 to 16777216"), std::string::npos) << r.err;
    EXPECT_FALSE(blockExists("vell-test-big"));
}

} // namespace
} // namespace vtest
