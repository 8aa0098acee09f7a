// What a large folder costs: waking 10,000 file objects of one folder (populate), and the
// handle -> object lookup for awake and for dormant objects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/objects/objects.h"
#include "host/sys/profile.h"

namespace {

constexpr int FILES = 10000;

// One VELL_HOME for the run, with a folder of FILES files on its desktop.
struct World {
    std::string home;
    std::string folder;
    World() {
        char templ[] = "/tmp/vell-bench.XXXXXX";
        home = mkdtemp(templ);
        setenv("VELL_HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/xdg").c_str(), 1);
        VellObjectModelInit(nullptr);
        HOBJECT h = VellCreateObject("VellFolder", "Big", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
        folder = dynamic_cast<VellFolder*>(VellQueryObject(h))->vellQueryPath();
        for (int i = 0; i < FILES; ++i) std::ofstream(folder + "/file" + std::to_string(i) + ".txt") << i;
    }
    ~World() {
        VellObjectModelTerm();
        VellPrfClose();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    VellFolder* restartAndFind() {
        VellObjectModelTerm();
        VellObjectModelInit(nullptr);
        return dynamic_cast<VellFolder*>(VellQueryObjectById(folder.c_str()));
    }
};

World& world() {
    static World w;
    return w;
}

void BM_PopulateFolder(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        VellFolder* f = w.restartAndFind();
        state.ResumeTiming();
        f->vellPopulate();
        benchmark::DoNotOptimize(f->vellQueryContentCount());
    }
    state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_PopulateFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<HOBJECT> handles(VellFolder* f) {
    f->vellPopulate();
    std::vector<HOBJECT> out;
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) out.push_back(o->vellQueryHandle());
    return out;
}

void BM_QueryAwakeObjectByHandle(benchmark::State& state) {
    World& w = world();
    VellFolder* f = w.restartAndFind();
    std::vector<HOBJECT> hs = handles(f);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VellQueryObject(hs[i]));
        i = (i + 7919) % hs.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryAwakeObjectByHandle);

void BM_WakeDormantObjectByHandle(benchmark::State& state) {
    World& w = world();
    VellFolder* f = w.restartAndFind();
    std::vector<HOBJECT> hs = handles(f);
    VellObjectModelTerm();
    VellObjectModelInit(nullptr); // every file object dormant again
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VellQueryObject(hs[i]));
        if (++i == hs.size()) {
            state.PauseTiming();
            VellObjectModelTerm();
            VellObjectModelInit(nullptr);
            i = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WakeDormantObjectByHandle);

} // namespace
