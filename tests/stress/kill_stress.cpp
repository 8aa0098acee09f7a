// kill_stress [--cycles N] [--seconds S] [--seed X]: kills `vell shell` with SIGKILL at random
// moments while three writer processes add groups to three Vantrel folders (a small one, one at the
// limit of the attribute that holds the groups, one far beyond it, whose groups live in the saved
// state), restarts it after each kill and reads every folder's groups back. A folder must come back
// in the old state (what the previous restart found) or a newer one: the old groups first, in
// order, followed by a prefix of the groups its writer asked for in this cycle. Anything else is a
// loss (old groups missing or changed) or torn (new groups out of order, repeated or unknown).
// A change is durable once its deferred save ran; a kill before that finds the state before it.
//
// The last line is the summary: cycles, kills during changes, old/new counts, losses and torn.
// Exit status 0 when nothing was lost or torn, 1 otherwise, 2 when the run could not be set up.
// Not part of ctest (it runs for minutes): scripts/stress builds and runs it. With --moves it runs
// the renames and moves of move_stress.cpp instead.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "host/client.h"
#include "move_stress.h"
#include "shell/group_save_format.h"
#include "support/shell_session.h"
#include "stress_shell.h"
#include "support/temp_home.h"

namespace {

using stress::fail;

using Clock = std::chrono::steady_clock;
using Titles = std::vector<std::string>;

const std::string kBin = std::string(VANTREL_BUILD_DIR) + "/bin/";

// A saved group title keeps 47 characters; the large folders use titles of 40 to grow quickly.
std::string groupTitle(const std::string& prefix, int n, size_t width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s-%06d", prefix.c_str(), n);
    std::string t = buf;
    if (t.size() < width) t.append(width - t.size(), '.');
    return t;
}

// --writer FOLDER PREFIX WIDTH MAX PAUSE LOG: adds groups PREFIX-000001, PREFIX-000002, ... (at
// most MAX, PAUSE ms apart) until killed; writes "try TITLE" before each request and "ok TITLE"
// after its answer.
int writer(const std::string& folder, const std::string& prefix, size_t width, int max, int pauseMs,
           const std::string& log) {
    FILE* f = std::fopen(log.c_str(), "a");
    if (!f) return 2;
    for (int n = 1; n <= max;) {
        std::string title = groupTitle(prefix, n, width);
        std::fprintf(f, "try %s\n", title.c_str());
        std::fflush(f);
        if (!VellClientSetObjectData(folder.c_str(), ("NEWGROUP=" + title + ";").c_str())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the shell is gone or busy
            continue;
        }
        std::fprintf(f, "ok %s\n", title.c_str());
        std::fflush(f);
        ++n;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return 0;
}

struct Folder {
    std::string name;
    size_t width;      // title width
    int preload;       // groups added before the first cycle
    int perCycle;      // groups its writer adds at most in a cycle
    int pauseMs;       // between two of them
    std::string handle;
    Titles known;      // what the last restart found
};

// The folder's group titles through vantrel-groups; retried while the tool refuses (the folder is
// still being restored). False when it never answered.
bool readTitles(const std::string& handle, const std::string& scratch, Titles* out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        vtest::RunResult r = vtest::runProgram({kBin + "vantrel-groups", handle}, {}, scratch);
        if (r.status == 0) {
            out->clear();
            std::istringstream in(r.out);
            for (std::string line; std::getline(in, line);)
                out->push_back(line.substr(0, line.find('\t')));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Titles the writer tried, in order, from its log; whether one was still unanswered at the end.
Titles tried(const std::string& log, bool* pending) {
    Titles t;
    std::ifstream in(log);
    *pending = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("try ", 0) == 0) {
            t.push_back(line.substr(4));
            *pending = true;
        } else if (line.rfind("ok ", 0) == 0) {
            *pending = false;
        }
    }
    return t;
}

pid_t spawnWriter(const char* self, const Folder& f, const std::string& prefix, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string width = std::to_string(f.width), max = std::to_string(f.perCycle), pause = std::to_string(f.pauseMs);
        execl(self, self, "--writer", f.handle.c_str(), prefix.c_str(), width.c_str(), max.c_str(), pause.c_str(),
              log.c_str(), nullptr);
        _exit(127);
    }
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--mover") == 0) return moverMain(argc, argv);
    if (argc == 8 && std::strcmp(argv[1], "--writer") == 0)
        return writer(argv[2], argv[3], size_t(std::atoi(argv[4])), std::atoi(argv[5]), std::atoi(argv[6]), argv[7]);
    int cycles = 100;
    int seconds = 1200;
    unsigned seed = unsigned(std::random_device{}());
    bool moves = false;
    int files = 1500;
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--moves")) {
            moves = true;
            --i;
        } else if (i + 1 == argc) {
            return fail("usage: kill_stress [--moves [--files N]] [--cycles N] [--seconds S] [--seed X]");
        } else if (!std::strcmp(argv[i], "--cycles")) cycles = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--files")) files = std::atoi(argv[i + 1]);
        else return fail("usage: kill_stress [--moves [--files N]] [--cycles N] [--seconds S] [--seed X]");
    }
    if (moves) return moveStress(argv[0], cycles, seconds, seed, files);
    std::printf("kill_stress: seed %u, at most %d cycles in %d s\n", seed, cycles, seconds);
    std::fflush(stdout);
    std::mt19937 random(seed);

    vtest::TempDir home("kill-stress");
    stress::useHome(home.path());
    vtest::ShellSession session;
    if (std::string why = stress::startWithVantrel(session); !why.empty()) return fail(why);

    // A group of a 40-character title and no members takes 45 bytes of save data, the misc group 10:
    // 1,440 groups lie 16 groups below the attribute's limit, which one group a cycle crosses after
    // about 16 cycles; 6,000 lie four times beyond it. The small folder stays within a few KB.
    const int belowLimit = int((EX_ATTR_MAX_DATA - ExGroupRecordSize(5, 0)) / ExGroupRecordSize(40, 0)) - 16;
    std::vector<Folder> folders{{"Small", 12, 0, 3, 100, "", {}},
                                {"AtTheLimit", 40, belowLimit, 1, 100, "", {}},
                                {"FarBeyond", 40, 6000, 30, 0, "", {}}};
    for (Folder& f : folders) {
        HOBJECT h = VellClientCreateObject("ExVantrel", f.name.c_str(), "", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
        if (!h) return fail("cannot create the folder " + f.name + ": " + VellClientErrorText());
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", unsigned(h));
        f.handle = buf;
        for (int n = 1; n <= f.preload; ++n)
            if (!VellClientSetObjectData(f.handle.c_str(), ("NEWGROUP=" + groupTitle("pre", n, f.width) + ";").c_str()))
                return fail("preloading " + f.name + " failed: " + VellClientErrorText());
    }
    // The baseline is what a clean stop saved.
    if (session.stopShell(SIGTERM) != 0 || !session.startShell()) return fail("clean restart failed: " + session.shellErr());
    for (Folder& f : folders)
        if (!readTitles(f.handle, home.path(), &f.known)) return fail("cannot read " + f.name);
    std::printf("kill_stress: baseline %zu / %zu / %zu groups\n", folders[0].known.size(), folders[1].known.size(),
                folders[2].known.size());
    std::fflush(stdout);

    int done = 0, killsDuringChanges = 0, oldCount = 0, newCount = 0, losses = 0, torn = 0;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (int c = 1; c <= cycles && Clock::now() < deadline; ++c) {
        std::vector<pid_t> writers;
        std::vector<std::string> logs;
        for (size_t i = 0; i < folders.size(); ++i) {
            logs.push_back(home.path() + "/writer" + std::to_string(i) + "." + std::to_string(c) + ".log");
            writers.push_back(spawnWriter(argv[0], folders[i], "c" + std::to_string(c) + "w" + std::to_string(i), logs.back()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1500)(random)));
        session.stopShell(SIGKILL);
        for (pid_t w : writers) {
            kill(w, SIGKILL);
            waitpid(w, nullptr, 0);
        }
        if (!session.startShell()) return fail("cycle " + std::to_string(c) + ": the shell did not start again: " + session.shellErr());
        bool during = false;
        for (size_t i = 0; i < folders.size(); ++i) {
            Folder& f = folders[i];
            bool pending = false;
            Titles asked = tried(logs[i], &pending);
            during |= pending;
            Titles now;
            if (!readTitles(f.handle, home.path(), &now)) {
                std::printf("cycle %d: %s: the groups cannot be read (lost)\n", c, f.name.c_str());
                ++losses;
                continue;
            }
            bool oldKept = now.size() >= f.known.size() && std::equal(f.known.begin(), f.known.end(), now.begin());
            Titles added(now.begin() + long(oldKept ? f.known.size() : 0), now.end());
            bool prefix = oldKept && added.size() <= asked.size() && std::equal(added.begin(), added.end(), asked.begin());
            if (!oldKept) {
                ++losses;
                std::printf("cycle %d: %s: the old groups are not all there in order (%zu before, %zu now)\n", c,
                            f.name.c_str(), f.known.size(), now.size());
            } else if (!prefix) {
                ++torn;
                std::printf("cycle %d: %s: the new groups are not a prefix of what was asked\n", c, f.name.c_str());
            } else {
                ++(added.empty() ? oldCount : newCount);
            }
            f.known = now;
        }
        killsDuringChanges += during;
        ++done;
        if (c % 10 == 0) {
            std::printf("kill_stress: %d cycles, groups now %zu / %zu / %zu\n", c, folders[0].known.size(),
                        folders[1].known.size(), folders[2].known.size());
            std::fflush(stdout);
        }
    }
    std::printf("kill_stress: cycles=%d kills_during_changes=%d old=%d new=%d losses=%d torn=%d\n", done,
                killsDuringChanges, oldCount, newCount, losses, torn);
    return losses == 0 && torn == 0 ? 0 : 1;
}
