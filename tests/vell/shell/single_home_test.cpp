// What keeps one home whole under a running shell: no second shell once the lock file is gone, an
// unusable profile named and left alone, and started programs that leave no zombie behind.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/client.h"
#include "shell_fixture.h"
#include "support/temp_home.h"

namespace vtest {
namespace {

// Runs `vell` commands against the shell that the fixture has already started and judges them by
// exit status, error text and what is left on disk or in /proc. The profile comparison, the
// process stat parsing and the opener's log all read through readAll, which gives an empty string
// for a file that cannot be opened. StartedPrograms points the shell at a script through its
// environment, so that script has to be on disk before SetUp starts the shell; its constructor
// sees to that.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(ShellProcess, DeletingTheLockFileLetsNoSecondShellServeTheHome) {
    // Only the name goes away; the first shell keeps running, so the refusal below cannot depend
    // on finding the old file in place.
    std::filesystem::remove(testHome() + "/shell.lock");
    RunResult second = vell({"shell", "--headless"});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("a shell is already running for"), std::string::npos) << second.err;
    EXPECT_TRUE(session.shellAlive());
    EXPECT_TRUE(VellClientPing());
}

TEST_F(ShellProcess, AnUnusableProfileIsNamedAndLeftAsItIs) {
    TempDir otherHome("vell-badprofile");
    const std::string profile = otherHome.path() + "/profile.db";
    const std::string junk = "these are the user's bytes, not a database\n" + std::string(4000, 'j');
    std::ofstream(profile, std::ios::binary) << junk;
    // The other home is set for this one command only, so the fixture's shell on its own home does
    // not get in the way.
    RunResult r = session.vell({"shell", "--headless"}, {"VELL_HOME=" + otherHome.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(profile), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("file is not a database"), std::string::npos) << r.err; // SQLite's own words
    EXPECT_NE(r.err.find("Move it aside"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error 7"), std::string::npos) << r.err;
    EXPECT_EQ(readAll(profile), junk);
}

// The shell's children that have ended and were never reaped.
std::vector<pid_t> zombieChildren(pid_t parent) {
    std::vector<pid_t> out;
    DIR* d = opendir("/proc");
    // A null d ends the loop at once, so an unreadable /proc gives an empty list.
    while (dirent* e = d ? readdir(d) : nullptr) {
        pid_t pid = pid_t(std::atoi(e->d_name));
        // Names that are not numbers, such as "self", convert to 0 and are skipped.
        if (pid <= 0) continue;
        std::string stat = readAll("/proc/" + std::string(e->d_name) + "/stat");
        // The program name stands in parentheses and may itself hold spaces or a ')'. From "42 (a)
        // b) Z 7" the last ')' leaves " Z 7", which reads as state Z and parent 7. A process that
        // went away in the meantime reads as empty and is skipped.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state == 'Z')
            out.push_back(pid);
    }
    if (d) closedir(d);
    return out;
}

class StartedPrograms : public ShellProcess {
  protected:
    StartedPrograms() {
        // A stand-in for the desktop's opener that notes each file it is given.
        std::ofstream(opener_) << "#!/bin/sh\necho \"$1\" >> '" << log_ << "'\n";
        chmod(opener_.c_str(), 0755);
    }
    std::vector<std::string> shellEnv() const override { return {"VELL_OPENER=" + opener_}; }
    // The script appends one line per start, so lines count starts; a log not yet made counts as
    // 0.
    int logged() const {
        std::istringstream in(readAll(log_));
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    TempDir scratch_{"vell-opener"};
    std::string opener_ = scratch_.path() + "/opener", log_ = scratch_.path() + "/opened";
};

TEST_F(StartedPrograms, OpeningFilesAndProgramsLeavesNoZombie) {
    const std::string desktop = testHome() + "/Desktop";
    for (int i = 0; i < 20; ++i) {
        std::string file = desktop + "/file" + std::to_string(i) + ".txt";
        std::ofstream(file) << i;
        RunResult r = vell({"open", file, "RUNNING"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    RunResult made = vell({"create", "VellProgram", "Stub", "EXENAME=" + opener_ + ";PARAMETERS=program;",
                           "<VELL_DESKTOP>"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string program = made.out.substr(0, made.out.find('\n'));
    ASSERT_EQ(vell({"open", program, "RUNNING"}).status, 0);

    // Twenty files and one program make 21 lines. The programs run on their own after `vell open`
    // returns, so the log is polled for up to 100 times 50 ms, 5 seconds.
    for (int i = 0; i < 100 && logged() < 21; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(logged(), 21) << readAll(log_);
    EXPECT_NE(readAll(log_).find(desktop + "/file19.txt\n"), std::string::npos);
    EXPECT_NE(readAll(log_).find("program\n"), std::string::npos);
    // Give a stub that has just written its line the moment to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(zombieChildren(session.shellPid()).size(), 0u);
    EXPECT_TRUE(session.shellAlive());
}

} // namespace
} // namespace vtest
