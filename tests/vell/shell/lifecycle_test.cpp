// The shell's life: one per home, a clean end on SIGTERM and SIGINT with nothing lost, and clients
// that say so when no shell is there.
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/client.h"
#include "shell_fixture.h"
#include "support/temp_home.h"

namespace vtest {
namespace {

TEST_F(ShellProcess, SecondShellOnTheSameHomeExitsWithOne) {
    RunResult second = vell({"shell", "--headless"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("a shell is already running for"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("process " + std::to_string(session.shellPid())), std::string::npos) << second.err;
    EXPECT_TRUE(session.shellAlive());
    EXPECT_TRUE(VellClientPing());
}

TEST_F(ShellProcess, QuitSignalsEndTheShellWithZero) {
    for (int signo : {SIGTERM, SIGINT}) {
        EXPECT_EQ(session.stopShell(signo), 0) << strsignal(signo) << "\n" << session.shellErr();
        ASSERT_TRUE(session.startShell()) << session.shellErr();
    }
}

TEST_F(ShellProcess, DeferredSaveIsWrittenWhenTheShellIsTerminated) {
    std::string h = createThing("Noted");
    // The note is saved deferred; the signal follows at once, before the saver's delay is over.
    ASSERT_EQ(vell({"setup", h, "NOTE=late;"}).status, 0);
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    ASSERT_TRUE(session.startShell()) << session.shellErr();
    const std::string block = uniqueName("noted");
    RunResult r = vell({"setup", h, "SHMWRITE=" + block + ";", "--shm", block + ":11"});
    EXPECT_EQ(r.out, "TRUE\n4e 6f 74 65 64 7c 6c 61 74 65 00\n"); // "Noted|late"
}

// A clean stop keeps a backup of the profile; a damaged profile is named when the shell starts
// (and left as it is), and --restore-profile puts the backup back.
TEST_F(ShellProcess, ADamagedProfileIsNamedAndTheBackupOfACleanStopPutBack) {
    std::string h = createThing("Kept", "NOTE=safe;");
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    const std::string profile = testHome() + "/profile.db";
    ASSERT_TRUE(std::filesystem::exists(profile + ".bak.1"));
    std::string bytes;
    {
        std::ifstream in(profile, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bytes.size(), 3u * 4096);
    for (size_t i = 2 * 4096; i < 3 * 4096; ++i) bytes[i] = char(0x5A);
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_FALSE(session.startShell());
    const std::string err = session.shellErr();
    EXPECT_NE(err.find(profile + " is damaged"), std::string::npos) << err;
    EXPECT_NE(err.find("vell shell --restore-profile"), std::string::npos) << err;
    {
        std::ifstream in(profile, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "written over";
    }

    ASSERT_TRUE(session.startShell({}, {"--restore-profile"})) << session.shellErr();
    EXPECT_NE(session.shellErr().find("was restored from " + profile + ".bak.1"), std::string::npos)
        << session.shellErr();
    const std::string block = uniqueName("restored");
    RunResult r = vell({"setup", h, "SHMWRITE=" + block + ";", "--shm", block + ":10"});
    EXPECT_EQ(r.out, "TRUE\n4b 65 70 74 7c 73 61 66 65 00\n"); // "Kept|safe"
}

TEST_F(ShellProcess, ClientWithoutShellSaysHowToStartOne) {
    ASSERT_EQ(session.stopShell(SIGTERM), 0);
    RunResult r = vell({"--no-start", "query", "<VELL_DESKTOP>"}); // without it vell starts a shell
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no shell is running for"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vell shell"), std::string::npos) << r.err;
    EXPECT_FALSE(VellClientRegisterClass("ShTestThing", kTestModule.c_str()));
    EXPECT_EQ(VellClientLastError(), VELLERR_NO_SHELL);
}

TEST_F(ShellProcess, WithoutASessionBusClientAndShellRefuse) {
    const std::vector<std::string> noBus{"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vell-bus"};
    RunResult client = session.vell({"classes"}, noBus);
    EXPECT_EQ(client.status, 1);
    EXPECT_NE(client.err.find("no D-Bus session bus"), std::string::npos) << client.err;

    TempDir otherHome("vell-otherhome");
    std::vector<std::string> env = noBus;
    env.push_back("VELL_HOME=" + otherHome.path());
    RunResult shell = session.vell({"shell", "--headless"}, env);
    EXPECT_EQ(shell.status, 1);
    EXPECT_NE(shell.err.find("no D-Bus session bus"), std::string::npos) << shell.err;
}

TEST_F(ShellProcess, ShellsOfTwoHomesRunSideBySideOnOneBus) {
    TempDir otherHome("vell-otherhome");
    std::vector<std::string> env{"VELL_HOME=" + otherHome.path()};
    ASSERT_EQ(vell({"register", "ShTestThing", kTestModule}).status, 0);
    RunResult other;
    std::thread second([&] {
        other = runProgram({"/usr/bin/timeout", "--preserve-status", "-s", "TERM", "5", vellProgram(), "shell",
                            "--headless"},
                           env, otherHome.path());
    });
    RunResult otherClasses;
    for (int i = 0; i < 40; ++i) {
        otherClasses = session.vell({"--no-start", "classes"}, env); // waits for that shell, starts none
        if (otherClasses.status == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    second.join();
    // The other home's shell answered with its own (empty) registry; ours still has the class.
    EXPECT_EQ(otherClasses.status, 0) << otherClasses.err;
    EXPECT_EQ(otherClasses.out, "");
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_NE(vell({"classes"}).out.find("ShTestThing"), std::string::npos);
}

} // namespace
} // namespace vtest
