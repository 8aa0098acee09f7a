// Round trips to a real `vell shell --headless` on a private bus and a temporary home: a bare
// D-Bus ping (answered by the shell's bus connection itself: the transport's floor), a query, and
// a setup string applied to an object through the host client API.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "host/client.h"
#include "support/shell_session.h"
#include "support/temp_home.h"

namespace {

struct Shell {
    vtest::TempDir home{"vell-bench-home"};
    std::unique_ptr<vtest::ShellSession> session;
    HOBJECT desktop = 0;
    bool ready = false;

    Shell() {
        setenv("VELL_HOME", home.path().c_str(), 1);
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

// A program object renamed back and forth: each round trip runs the object's setup hook.
void BM_SetupString(benchmark::State& state) {
    if (!shell().ready) return state.SkipWithError("no shell");
    static HOBJECT program =
        VellClientCreateObject("VellProgram", "Bench", "EXENAME=/bin/true;", "<VELL_DESKTOP>", VELL_CO_FAILIFEXISTS);
    if (!program) return state.SkipWithError(VellClientErrorText());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (!VellClientSetObjectData(program, flip ? "TITLE=Bench A;" : "TITLE=Bench B;"))
            return state.SkipWithError(VellClientErrorText());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetupString)->UseRealTime();

} // namespace
