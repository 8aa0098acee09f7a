// kill_stress --moves: a Vantrel folder of many files, every one a member of its group "Keep", is
// renamed and moved (on one file system, and to a second one when the run may mount it) by a
// mover process while `vell shell` is killed with SIGKILL at random moments. After each restart
// every member of "Keep" must name an object, and the folder must exist at exactly one place,
// whole: no half copy under a real name anywhere.
#include "move_stress.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "host/client.h"
#include "support/shell_session.h"
#include "stress_shell.h"
#include "support/temp_home.h"
#include "tools/vantrel-groups/group_query.h"

namespace fs = std::filesystem;

namespace {

using stress::fail;

using Clock = std::chrono::steady_clock;


std::string hexHandle(HOBJECT h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
    return buf;
}

// Renames and moves the folder back and forth until killed: titles "Big A"/"Big B", places the
// desktop, "Shelf" and (when given) a folder on another file system. A process of its own (exec'd,
// not only forked): a fork would share this process's bus connection.
[[noreturn]] void mover(const std::string& folder, const std::vector<std::string>& places, unsigned seed) {
    std::mt19937 random(seed);
    for (int n = 0;; ++n) {
        if (random() % 2)
            VellClientSetObjectData(folder.c_str(), n % 2 ? "TITLE=Big A;" : "TITLE=Big B;");
        else
            VellClientMoveObject(folder.c_str(), places[random() % places.size()].c_str());
        if (VellClientLastError() == VELLERR_NO_SHELL) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The places where a copy of the folder might lie, and how many entries named "Big..." each holds
// (staging folders are hidden and not counted: they are nobody's object).
int bigEntries(const std::vector<std::string>& dirs, std::string* where) {
    int n = 0;
    for (const auto& d : dirs) {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(d, ec))
            if (e.path().filename().string().rfind("Big", 0) == 0) {
                ++n;
                *where = e.path().string();
            }
    }
    return n;
}

pid_t spawnMover(const char* self, const std::string& folder, const std::vector<std::string>& places, unsigned seed) {
    std::vector<std::string> args{self, "--mover", folder, std::to_string(seed)};
    args.insert(args.end(), places.begin(), places.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execv(self, argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace

int moverMain(int argc, char** argv) {
    if (argc < 5) return 2;
    std::vector<std::string> places(argv + 4, argv + argc);
    mover(argv[2], places, unsigned(std::strtoul(argv[3], nullptr, 10)));
}

int moveStress(const char* self, int cycles, int seconds, unsigned seed, int files) {
    std::printf("kill_stress --moves: seed %u, %d files, at most %d cycles in %d s\n", seed, files, cycles, seconds);
    std::fflush(stdout);
    std::mt19937 random(seed);
    vtest::TempDir home("move-stress");
    stress::useHome(home.path());
    vtest::ShellSession session;
    if (std::string why = stress::startWithVantrel(session); !why.empty()) return fail(why);

    const std::string desktop = home.path() + "/Desktop";
    std::vector<std::string> dirs{desktop, desktop + "/Shelf"};
    std::vector<std::string> places{"<VELL_DESKTOP>", desktop + "/Shelf"};
    fs::create_directories(desktop + "/Shelf");
    bool mounted = false;
    if (geteuid() == 0) {
        fs::create_directories(desktop + "/Elsewhere");
        mounted = ::mount("vell-stress", (desktop + "/Elsewhere").c_str(), "tmpfs", 0, "size=256m") == 0;
        if (mounted) {
            dirs.push_back(desktop + "/Elsewhere");
            places.push_back(desktop + "/Elsewhere");
        }
    }
    std::printf("kill_stress --moves: moves across file systems %s\n", mounted ? "too" : "not tried (needs root)");

    HOBJECT big = VellClientCreateObject("ExVantrel", "Big A", "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    if (!big) return fail("cannot create the folder: " + std::string(VellClientErrorText()));
    const std::string bigName = hexHandle(big);
    for (int i = 0; i < files; ++i) std::ofstream(desktop + "/Big A/f" + std::to_string(i)) << i;
    std::vector<VellClientContent> members;
    if (!VellClientListContents(bigName.c_str(), &members) || int(members.size()) != files)
        return fail("the folder does not list its files");
    if (!VellClientSetObjectData(bigName.c_str(), "NEWGROUP=Keep;")) return fail(VellClientErrorText());
    for (auto& m : members)
        if (!VellClientSetObjectData(bigName.c_str(), ("MOVEOBJECTHANDLETOGROUP=" + hexHandle(m.handle) + ",Keep;").c_str()))
            return fail("cannot place a member: " + std::string(VellClientErrorText()));
    if (session.stopShell(SIGTERM) != 0 || !session.startShell()) return fail("clean restart failed: " + session.shellErr());

    int done = 0, lostTotal = 0, badPlaces = 0, worst = 0;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (int c = 1; c <= cycles && Clock::now() < deadline; ++c) {
        pid_t pid = spawnMover(self, bigName, places, seed + unsigned(c));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1500)(random)));
        session.stopShell(SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!session.startShell()) return fail("cycle " + std::to_string(c) + ": the shell did not start again: " + session.shellErr());
        std::string where;
        int copies = bigEntries(dirs, &where);
        if (copies != 1) {
            ++badPlaces;
            std::printf("cycle %d: %d entries named Big... (one expected)\n", c, copies);
        }
        std::vector<vantrel::groups::Group> groups;
        std::string why;
        int lost = 0;
        size_t keep = 0;
        std::string firstLost;
        if (!vantrel::groups::queryGroups(bigName, &groups, &why)) {
            std::printf("cycle %d: the groups cannot be read: %s\n", c, why.c_str());
            if (!session.shellAlive()) std::printf("the shell ended; it said:\n%s\n", session.shellErr().c_str());
            lost = files;
        } else {
            for (auto& g : groups) {
                if (g.title != "Keep") continue;
                keep = g.members.size();
                for (uint32_t h : g.members) {
                    VellClientObjectInfo info;
                    if (VellClientQueryObject(hexHandle(h).c_str(), &info)) continue;
                    if (!lost++) {
                        firstLost = hexHandle(h) + ": " + VellClientErrorText();
                        firstLost += std::string("; the shell ") + (session.shellAlive() ? "runs" : "ended") +
                                     ", saying:\n" + session.shellErr();
                    }
                }
            }
            if (int(keep) != files) lost += files - int(keep);
        }
        if (lost)
            std::printf("cycle %d: %d of Keep's %d members name no object (the folder at %s; %s)\n", c, lost, files,
                        where.c_str(), firstLost.c_str());
        lostTotal += lost;
        worst = std::max(worst, lost);
        ++done;
        if (c % 10 == 0) {
            std::printf("kill_stress --moves: %d cycles, %d members lost so far\n", c, lostTotal);
            std::fflush(stdout);
        }
    }
    session.stopShell(SIGTERM);
    if (mounted) ::umount2((desktop + "/Elsewhere").c_str(), MNT_DETACH);
    std::printf("kill_stress --moves: cycles=%d files=%d members_lost=%d worst_cycle=%d places_wrong=%d\n", done, files,
                lostTotal, worst, badPlaces);
    return lostTotal == 0 && badPlaces == 0 ? 0 : 1;
}
