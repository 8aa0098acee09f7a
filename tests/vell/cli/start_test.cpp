// A client command on a stopped shell starts it: `vell` runs the shell itself, or, for the default
// home with the bus's service file, the bus starts it. --no-start refuses instead.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/shell_session.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace {

using vtest::RunResult;

// The pid written in the home's lock file by the shell that serves it (0 when none).
pid_t shellPid(const std::string& home) {
    std::ifstream in(home + "/shell.lock");
    long pid = 0;
    in >> pid;
    return pid > 0 && kill(pid_t(pid), 0) == 0 ? pid_t(pid) : 0;
}

pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    long ppid = 0;
    std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid);
    return pid_t(ppid);
}

// The bus gives what it starts the starter's address in its environment.
bool startedByTheBus(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
    std::string env((std::istreambuf_iterator<char>(in)), {});
    return env.find("DBUS_STARTER_ADDRESS=") != std::string::npos;
}

void stop(pid_t pid) {
    if (!pid) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
}

TEST(StartShell, AClientCommandStartsTheShellItselfAndNoStartRefuses) {
    vtest::ShellSession session; // a private bus; its shell is not started
    ASSERT_TRUE(session.ok()) << session.error();
    const std::string home = vtest::testHome();
    std::vector<std::string> headless{"QT_QPA_PLATFORM=offscreen"};

    RunResult refused = session.vell({"--no-start", "contents", "<VELL_DESKTOP>"}, headless);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no shell is running"), std::string::npos) << refused.err;
    EXPECT_EQ(shellPid(home), 0);

    RunResult listed = session.vell({"contents", "<VELL_DESKTOP>"}, headless);
    EXPECT_EQ(listed.status, 0) << listed.err;
    pid_t pid = shellPid(home);
    EXPECT_NE(pid, 0) << "a shell serves the home now";
    EXPECT_NE(parentOf(pid), getpid()) << "the shell is nobody's child here";
    EXPECT_FALSE(startedByTheBus(pid));
    // It keeps serving after the command: the next one finds it.
    RunResult again = session.vell({"--no-start", "query", "<VELL_DESKTOP>"}, headless);
    EXPECT_EQ(again.status, 0) << again.err;
    stop(pid);
}

TEST(StartShell, TheBusStartsTheDefaultHomesShellFromTheServiceFile) {
    // A bus of our own whose service folder holds the shell's service file; the default home
    // (VELL_HOME unset) lies under XDG_DATA_HOME.
    vtest::TempDir dir("bus-activation");
    const std::string services = dir.path() + "/services", data = dir.path() + "/data";
    std::filesystem::create_directories(services);
    std::filesystem::create_directories(data);
    std::ofstream(services + "/io.vell.Shell.service")
        << "[D-BUS Service]\nName=io.vell.Shell\nExec=" VANTREL_BUILD_DIR "/bin/vell-shell\n";
    std::ofstream(dir.path() + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
           "<servicedir>" << services << "</servicedir>\n"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    unsetenv("VELL_HOME");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string cmd = "dbus-daemon --config-file=" + dir.path() + "/bus.conf --fork --nopidfile --print-address=1 --print-pid=1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    std::string address, busPid;
    if (fgets(line, sizeof line, p)) address = line;
    if (fgets(line, sizeof line, p)) busPid = line;
    pclose(p);
    while (!address.empty() && address.back() == '\n') address.pop_back();
    ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    pid_t bus = pid_t(std::atol(busPid.c_str()));

    const std::string home = data + "/vell";
    RunResult listed = vtest::runProgram({vtest::vellProgram(), "contents", "<VELL_DESKTOP>"}, {}, dir.path());
    EXPECT_EQ(listed.status, 0) << listed.err;
    pid_t pid = shellPid(home);
    EXPECT_NE(pid, 0);
    EXPECT_TRUE(startedByTheBus(pid));
    EXPECT_FALSE(std::filesystem::exists(home + "/shell.log")) << "vell did not run it itself";
    stop(pid);
    kill(bus, SIGTERM);
}

// `cmake --install` to a prefix of its own, never configured: the installed programs find libvell
// and the class library beside themselves (RUNPATH $ORIGIN), the menu entry and the bus service
// name the programs under that prefix, and the icons lie where the icon theme looks.
TEST(StartShell, AnInstallToAnyPrefixRunsFromThere) {
    vtest::TempDir prefix("install-prefix");
    RunResult installed = vtest::runProgram({"/usr/bin/env", "cmake", "--install", VANTREL_BUILD_DIR, "--prefix", prefix.path()}, {},
                                            prefix.path());
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string p = prefix.path();
    std::string entry = read(p + "/share/applications/io.vell.Shell.desktop");
    EXPECT_NE(entry.find("Exec=" + p + "/bin/vell shell\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=io.vell.Shell\n"), std::string::npos) << entry;
    std::string service = read(p + "/share/dbus-1/services/io.vell.Shell.service");
    EXPECT_NE(service.find("Exec=" + p + "/bin/vell-shell\n"), std::string::npos) << service;
    for (const char* icon : {"/share/icons/hicolor/scalable/apps/io.vell.Shell.svg",
                             "/share/icons/hicolor/32x32/apps/io.vell.Vantrel.xpm"})
        EXPECT_TRUE(std::filesystem::is_regular_file(p + icon)) << icon;

    // The installed vell, with nothing of the build on any path, starts the installed shell beside
    // it, which finds the class library by name in lib/vell beside its libvell.
    vtest::ShellSession session; // a private bus; its shell is not started
    ASSERT_TRUE(session.ok()) << session.error();
    const std::vector<std::string> bare{"QT_QPA_PLATFORM=offscreen", "VELL_LIBPATH=", "LD_LIBRARY_PATH="};
    RunResult help = vtest::runProgram({p + "/bin/vell", "--help"}, bare, p);
    EXPECT_EQ(help.status, 0) << help.err;
    RunResult listed = vtest::runProgram({p + "/bin/vell", "contents", "<VELL_DESKTOP>"}, bare, p);
    EXPECT_EQ(listed.status, 0) << listed.err;
    pid_t pid = shellPid(vtest::testHome());
    ASSERT_NE(pid, 0) << "no shell serves the home";
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").string(),
              std::filesystem::canonical(p + "/bin/vell-shell").string());
    RunResult registered = vtest::runProgram({p + "/bin/vell", "register", "ExVantrel", "VANTREL"}, bare, p);
    EXPECT_EQ(registered.status, 0) << registered.err;
    RunResult classes = vtest::runProgram({p + "/bin/vell", "classes"}, bare, p);
    EXPECT_NE(classes.out.find("ExVantrel\tVANTREL"), std::string::npos) << classes.out << classes.err;
    stop(pid);
}

} // namespace
