// Save and restore of a folder with 1,000, 16,000 and 100,000 memberships (groups of 1,000), against
// writing and reading the same bytes raw in the place the save put them (the attribute when they
// fit, the profile otherwise): the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "host/sys/xattr.h"
#include "host/ws/ws.h"
#include "shell/ex_vantrel.h"
#include "shell/group_save_format.h"

namespace {

constexpr ULONG GROUP_SIZE = 1000;
constexpr HOBJECT FIRST_HANDLE = 0x100000; // handles need no objects to be members

// A folder holding n memberships, made once per size.
ExVantrel* folderOf(ULONG n) {
    vbench::startHost("hooks_bench", vbench::kGui | vbench::kVantrel);
    std::string title = "Bench " + std::to_string(n);
    HOBJECT h = VellCreateObject("ExVantrel", title.c_str(), "", VELL_DESKTOP_ID, VELL_CO_UPDATEIFEXISTS);
    auto* f = static_cast<ExVantrel*>(VellQueryObject(h));
    if (!f) std::abort();
    // A new folder holds only its misc group.
    if (f->exGroupListCount() <= 1) {
        for (ULONG g = 0; g * GROUP_SIZE < n; ++g) {
            Group* group = f->exAddGroupAfter(("Group " + std::to_string(g)).c_str(), nullptr);
            for (ULONG i = 0; i < GROUP_SIZE && g * GROUP_SIZE + i < n; ++i)
                f->exAddObjectHandleToGroup(FIRST_HANDLE + i, group);
        }
    }
    return f;
}

std::string pathOf(ExVantrel* f) {
    char path[VELL_MAX_PATH] = "";
    f->vellQueryFullPath(path, sizeof path);
    return path;
}

// Removes every group but the misc group, which restore finds again by its title.
void clearGroups(ExVantrel* f) {
    Group* misc = f->exQueryMiscGroup();
    std::vector<Group*> all;
    ExListEnum* e = f->exGroupListBeginEnum();
    Group* g = nullptr;
    while (e && f->exGroupListNext(e, &g)) all.push_back(g);
    if (e) f->exGroupListEndEnum(e);
    for (Group* each : all)
        if (each != misc) f->exRemoveGroup(each);
}

// The bytes of the last save, and whether they went to the attribute.
std::vector<char> savedBytes(ExVantrel* f, bool* inAttribute) {
    f->vellSaveState();
    std::vector<char> bytes(70000);
    ULONG size = ULONG(bytes.size());
    *inAttribute = VellReadAttribute(pathOf(f).c_str(), "VANTREL.CONTENTLIST", bytes.data(), &size) == 0;
    if (!*inAttribute) {
        size = 0;
        f->vellRestoreData("ExVantrel", 6, nullptr, &size);
        bytes.resize(size);
        f->vellRestoreData("ExVantrel", 6, bytes.data(), &size);
    }
    bytes.resize(size);
    return bytes;
}

// Puts the saved bytes back in their place and empties the other place, as a save leaves them.
void putBack(ExVantrel* f, const std::vector<char>& bytes, bool inAttribute) {
    std::string path = pathOf(f);
    if (inAttribute) {
        VellWriteAttribute(path.c_str(), "VANTREL.CONTENTLIST", bytes.data(), ULONG(bytes.size()));
        f->vellSaveData("ExVantrel", 6, nullptr, 0);
    } else {
        f->vellSaveData("ExVantrel", 6, bytes.data(), ULONG(bytes.size()));
        VellDeleteAttribute(path.c_str(), "VANTREL.CONTENTLIST");
    }
}

// The folder emptied, the saves its removals asked for let pass, then the saved data put back.
void emptyThenPutBack(ExVantrel* f, const std::vector<char>& bytes, bool attr) {
    clearGroups(f);
    VellFlushDeferredSaves();
    putBack(f, bytes, attr);
}

void BM_Save(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(f->vellSaveState());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Restore(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    bool attr = false;
    std::vector<char> bytes = savedBytes(f, &attr);
    for (auto _ : state) {
        state.PauseTiming();
        emptyThenPutBack(f, bytes, attr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f->vellRestoreState(0));
    }
    // The saved groups and the misc group left in place: a check that the restore did its work.
    state.counters["groups"] = f->exGroupListCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RawWrite(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    bool attr = false;
    std::vector<char> bytes = savedBytes(f, &attr);
    std::string path = pathOf(f);
    for (auto _ : state) {
        if (attr)
            VellWriteAttribute(path.c_str(), "VANTREL.CONTENTLIST", bytes.data(), ULONG(bytes.size()));
        else
            VellPrfWriteData("HooksBench", "raw", bytes.data(), ULONG(bytes.size()));
    }
    state.SetLabel(attr ? "attribute" : "profile");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RawRead(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    bool attr = false;
    std::vector<char> bytes = savedBytes(f, &attr);
    std::string path = pathOf(f);
    if (!attr) VellPrfWriteData("HooksBench", "raw", bytes.data(), ULONG(bytes.size()));
    std::vector<char> buffer(bytes.size() + 16);
    for (auto _ : state) {
        ULONG size = ULONG(buffer.size());
        if (attr)
            VellReadAttribute(path.c_str(), "VANTREL.CONTENTLIST", buffer.data(), &size);
        else
            VellPrfQueryData("HooksBench", "raw", buffer.data(), &size);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel(attr ? "attribute" : "profile");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The walk over the same bytes alone, without the group model: what restore costs beyond the
// model's methods.
void BM_WalkOnly(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    bool attr = false;
    std::vector<char> bytes = savedBytes(f, &attr);
    size_t skip = attr ? 4 : 0; // the attribute's type and length words
    for (auto _ : state) {
        ULONG sum = 0;
        ExWalkGroupSave(
            bytes.data() + skip, ULONG(bytes.size() - skip),
            [](void* context, const ExSavedGroup& g) {
                for (ULONG i = 0; i < g.count; ++i) *static_cast<ULONG*>(context) += ExSavedMember(g, i);
            },
            &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Save and restore together against the raw write and read of the same bytes in the same place,
// both measured here: the row of bench/run's table. In the profile every write goes to the
// write-ahead log, and every so many pages of log the commit that crosses the limit copies the
// log into the database and syncs it (a checkpoint). The loop above is a mean and pays its share of
// those; so does the floor: each of its runs is a batch of writes and reads long enough to cross
// the limit (SQLite's default of 1,000 pages of 4 KiB) at every size, and counts per pair. (A median
// of single pairs, or of batches too short to reach a checkpoint, would leave the checkpoints out
// and put the floor below what writing these bytes there costs.)
//
// The loop's save does not write the bytes its restore read: the folder keeps the misc group the
// emptying left, so the save holds one group more than the data put back. SQLite rewrites a value
// of unchanged size and bytes without writing a page, so a floor that wrote the put-back bytes over
// themselves wrote nothing at all. The floor writes what the save writes over what was there before,
// as the loop does: the save's bytes and the put-back bytes by turns, each read back.
void BM_SaveAndRestore(benchmark::State& state) {
    ExVantrel* f = folderOf(ULONG(state.range(0)));
    bool attr = false;
    std::vector<char> bytes = savedBytes(f, &attr);
    for (auto _ : state) {
        state.PauseTiming();
        emptyThenPutBack(f, bytes, attr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f->vellRestoreState(0));
        benchmark::DoNotOptimize(f->vellSaveState());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    bool savedToAttr = false;
    const std::vector<char> written = savedBytes(f, &savedToAttr);
    if (written.empty() || savedToAttr != attr) return state.SkipWithError("the save went elsewhere");
    std::string path = pathOf(f);
    std::vector<char> buffer(std::max(bytes.size(), written.size()) + 16);
    constexpr size_t kCheckpointBytes = 1000 * 4096;
    const int kPairs = int(std::max<size_t>(16, (kCheckpointBytes / written.size() + 2) & ~size_t(1)));
    double floor = vbench::measureFloor([&] {
                       for (int i = 0; i < kPairs; ++i) {
                           const std::vector<char>& data = i % 2 ? bytes : written;
                           ULONG size = ULONG(buffer.size());
                           if (attr) {
                               VellWriteAttribute(path.c_str(), "VANTREL.CONTENTLIST", data.data(), ULONG(data.size()));
                               VellReadAttribute(path.c_str(), "VANTREL.CONTENTLIST", buffer.data(), &size);
                           } else {
                               VellPrfWriteData("HooksBench", "raw", data.data(), ULONG(data.size()));
                               VellPrfQueryData("HooksBench", "raw", buffer.data(), &size);
                           }
                       }
                   }) / kPairs;
    std::string work = "Save + restore " + std::to_string(state.range(0)) + " memberships (" +
                       (attr ? "attribute" : "profile") + ")";
    vbench::reportRow(state, work.c_str(), floor, {.ratio = 2});
}

BENCHMARK(BM_SaveAndRestore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawWrite)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Restore)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRead)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkOnly)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
