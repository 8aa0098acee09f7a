// Round trips to a real `vell shell --headless` on a private bus and a temporary home, each beside
// its floor measured in the same run:
//  - a setup string through the service (host client API, in this process) against a bare
//    Peer.Ping on the same connection (answered by the shell's bus connection itself);
//  - `vell setup` as a whole process against a `dbus-send` Ping of the shell as a whole process.
// Each prints its figure, the floor and the ratio as counters (ratio: figure / floor).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/client.h"
#include "support/shell_session.h"
#include "support/temp_home.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Shell {
    vtest::TempDir home{"vell-bench-home"};
    std::unique_ptr<vtest::ShellSession> session;
    HOBJECT program = 0;
    bool ready = false;

    Shell() {
        setenv("VELL_HOME", home.path().c_str(), 1);
        session = std::make_unique<vtest::ShellSession>();
        ready = session->ok() && session->startShell();
        // A program object renamed back and forth: each round trip runs the object's setup hook.
        if (ready)
            program = VellClientCreateObject("VellProgram", "Bench", "EXENAME=/bin/true;", "<VELL_DESKTOP>",
                                             VELL_CO_FAILIFEXISTS);
        ready = ready && program;
    }
};

Shell& shell() {
    static Shell s;
    return s;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The median of samples, in seconds.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& work, const std::vector<double>& floor) {
    double w = median(work), f = median(floor);
    state.counters["work_us"] = w * 1e6;
    state.counters["floor_us"] = f * 1e6;
    state.counters["ratio"] = f > 0 ? w / f : 0;
}

// A setup string and a ping alternate, so both see the same machine at the same moment. Arg 0: a
// rename (the object writes its new title to the profile); arg 1: a keyword the object reads and
// ignores, so only the service's own path is measured against the ping.
void BM_SetupStringVsPing(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    std::vector<double> work, floor;
    bool flip = false, rename = state.range(0) == 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!VellClientPing()) return state.SkipWithError(VellClientErrorText());
        auto t1 = Clock::now();
        flip = !flip;
        const char* setup = !rename ? "BENCHNOTHING=1;" : flip ? "TITLE=Bench A;" : "TITLE=Bench B;";
        if (!VellClientSetObjectData(shell().program, setup) && VellClientLastError() != VELL_OK)
            return state.SkipWithError(VellClientErrorText());
        auto t2 = Clock::now();
        floor.push_back(seconds(t1 - t0));
        work.push_back(seconds(t2 - t1));
        state.SetIterationTime(seconds(t2 - t1));
    }
    report(state, work, floor);
}
BENCHMARK(BM_SetupStringVsPing)->Arg(0)->Arg(1)->UseManualTime()->Iterations(2000);

// Runs a program to its end with its output discarded; the time it took.
double run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = Clock::now();
    pid_t pid = 0;
    int st = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &st, 0);
    auto t1 = Clock::now();
    posix_spawn_file_actions_destroy(&fa);
    return st == 0 ? seconds(t1 - t0) : -1;
}

void BM_VellSetupProcessVsDbusSend(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%X", unsigned(shell().program));
    std::string dest = "--dest=" + VellClientBusName();
    std::vector<double> work, floor;
    bool flip = false;
    for (auto _ : state) {
        double f = run({"dbus-send", "--session", "--print-reply", dest, "/", "org.freedesktop.DBus.Peer.Ping"});
        flip = !flip;
        double w = run({vtest::vellProgram(), "setup", handle, flip ? "TITLE=Bench A;" : "TITLE=Bench B;"});
        if (f < 0 || w < 0) return state.SkipWithError("a program failed");
        floor.push_back(f);
        work.push_back(w);
        state.SetIterationTime(w);
    }
    report(state, work, floor);
}
BENCHMARK(BM_VellSetupProcessVsDbusSend)->UseManualTime()->Iterations(200);

void BM_QueryObject(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    VellClientObjectInfo info;
    for (auto _ : state)
        if (!VellClientQueryObject("<VELL_DESKTOP>", &info)) return state.SkipWithError(VellClientErrorText());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryObject)->UseRealTime();

} // namespace
