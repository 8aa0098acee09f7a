// What a large folder costs: waking 10,000 file objects of one folder (populate), the first listing
// of a folder of new files (every file gets its handle), populating 100,000 files, and the
// handle -> object lookup for awake and for dormant objects. The rows with a floor measure it in
// the same run: the listing once handles exist, and readdir + stat of the same folder.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_row.h"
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

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What `vell contents` does in the shell: populate, then handle, class and title of every object.
size_t listing(VellFolder* f) {
    f->vellPopulate();
    size_t n = 0;
    for (VellObject* o = f->vellQueryContent(nullptr); o; o = f->vellQueryContent(o)) {
        benchmark::DoNotOptimize(o->vellQueryHandle());
        benchmark::DoNotOptimize(o->vellGetClassName());
        benchmark::DoNotOptimize(o->vellQueryTitle());
        ++n;
    }
    return n;
}

// A new folder of `files` new files on the desktop; its path.
std::string newFolder(const char* title, int files) {
    HOBJECT h = VellCreateObject("VellFolder", title, "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    std::string path = dynamic_cast<VellFolder*>(VellQueryObject(h))->vellQueryPath();
    for (int i = 0; i < files; ++i) std::ofstream(path + "/file" + std::to_string(i) + ".txt") << i;
    return path;
}

// readdir + stat of every entry: the least any populate of the folder costs.
size_t readdirAndStat(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    size_t n = 0;
    struct stat st;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        n += ::stat((dir + "/" + e->d_name).c_str(), &st) == 0;
    }
    closedir(d);
    return n;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FirstListingOfNewFiles(benchmark::State& state) {
    World& w = world();
    (void)w;
    static int round = 0;
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = newFolder(("Listed" + std::to_string(++round)).c_str(), FILES);
        VellObjectModelTerm();
        VellObjectModelInit(nullptr);
        auto* f = dynamic_cast<VellFolder*>(VellQueryObjectById(path.c_str()));
        state.ResumeTiming();
        benchmark::DoNotOptimize(listing(f));
        state.PauseTiming();
        // The floor: the same listing again, once every file has its handle.
        VellObjectModelTerm();
        VellObjectModelInit(nullptr);
        f = dynamic_cast<VellFolder*>(VellQueryObjectById(path.c_str()));
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(listing(f));
        floors.push_back(seconds(t0));
        state.ResumeTiming();
    }
    vbench::reportRow(state, "First listing of a folder of 10,000 new files", median(floors), {.ratio = 3});
    state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_FirstListingOfNewFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Populate100000Files(benchmark::State& state) {
    constexpr int MANY = 100000;
    world();
    static std::string path = newFolder("Many", MANY);
    std::vector<double> floors;
    for (auto _ : state) {
        state.PauseTiming();
        VellObjectModelTerm();
        VellObjectModelInit(nullptr);
        auto* f = dynamic_cast<VellFolder*>(VellQueryObjectById(path.c_str()));
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readdirAndStat(path));
        floors.push_back(seconds(t0));
        state.ResumeTiming();
        f->vellPopulate();
        benchmark::DoNotOptimize(f->vellQueryContentCount());
    }
    vbench::reportRow(state, "Populate 100,000 files", median(floors), {.ratio = 2});
    state.SetItemsProcessed(state.iterations() * MANY);
}
BENCHMARK(BM_Populate100000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        VellObjectScope scope; // as a message or a request: the look-up's hold goes at its end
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
