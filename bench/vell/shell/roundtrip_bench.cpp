// Round trips to a real `vell shell --headless` on a private bus and a temporary home: a bare
// D-Bus ping (answered by the shell's bus connection itself: the transport's floor), a query, a
// setup string applied through the host client API against the ping, and `vell setup` as a whole
// process against `dbus-send`.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "host/client.h"
#include "support/shell_session.h"

extern char** environ;

namespace {

struct Shell {
    std::unique_ptr<vtest::ShellSession> session;
    HOBJECT desktop = 0;
    bool ready = false;

    Shell() {
        vbench::startHost("bench_shell_roundtrip", vbench::kHome);
        session = std::make_unique<vtest::ShellSession>();
        ready = session->ok() && session->startShell();
        desktop = ready ? VellClientQueryObjectHandle("<VELL_DESKTOP>") : 0;
    }
};

Shell& shell() {
    static Shell s;
    return s;
}

void BM_Ping(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    for (auto _ : state)
        if (!VellClientPing()) return state.SkipWithError(VellClientErrorText());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ping)->UseRealTime();

void BM_QueryObject(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    VellClientObjectInfo info;
    for (auto _ : state)
        if (!VellClientQueryObject("<VELL_DESKTOP>", &info)) return state.SkipWithError(VellClientErrorText());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryObject)->UseRealTime();

// A program object on the desktop, renamed back and forth by the benchmarks below.
HOBJECT benchProgram() {
    static HOBJECT program =
        VellClientCreateObject("VellProgram", "Bench", "EXENAME=/bin/true;", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    return program;
}


// Each round trip runs the object's setup hook; the floor is a bare ping on the same connection.
void BM_SetupString(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    HOBJECT program = benchProgram();
    if (!program) return state.SkipWithError(VellClientErrorText());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (!VellClientSetObjectData(program, flip ? "TITLE=Bench A;" : "TITLE=Bench B;"))
            return state.SkipWithError(VellClientErrorText());
    }
    state.SetItemsProcessed(state.iterations());
    constexpr int kPings = 50;
    double ping = vbench::measureFloor([] {
                      for (int i = 0; i < kPings; ++i) VellClientPing();
                  }) / kPings;
    vbench::reportRow(state, "A setup string through the service, in-process client", ping, {.ratio = 1.2});
}
BENCHMARK(BM_SetupString)->UseRealTime();

// `vell setup` as a whole process: start, connect, one request, exit. The floor is `dbus-send`
// pinging the same shell, the least a process that asks the shell anything costs.
void BM_VellSetupProcess(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    HOBJECT program = benchProgram();
    if (!program) return state.SkipWithError(VellClientErrorText());
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%X", unsigned(program));
    const std::vector<std::string> setup[2] = {{vtest::vellProgram(), "setup", handle, "TITLE=Bench A;"},
                                               {vtest::vellProgram(), "setup", handle, "TITLE=Bench B;"}};
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (vbench::runQuietly(setup[flip]) != 0) return state.SkipWithError("vell setup failed");
    }
    const std::vector<std::string> ping = {"dbus-send", "--session", "--dest=" + VellClientBusName(),
                                           "--type=method_call", "--print-reply", "/",
                                           "org.freedesktop.DBus.Peer.Ping"};
    if (vbench::runQuietly(ping) != 0) return state.SkipWithError("dbus-send cannot ping the shell");
    double floor = vbench::measureFloor([&] { vbench::runQuietly(ping); }, 9);
    vbench::reportRow(state, "`vell setup` as a whole process", floor, {.ratio = 2});
}
BENCHMARK(BM_VellSetupProcess)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
