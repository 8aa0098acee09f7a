// The group model at size: adding and removing 1,000 to 100,000 handles in one group, and
// delivering one batch of 10,000 notifications to two open views.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "bench/support/bench_host.h"
#include "bench/support/bench_row.h"
#include "host/objects/objects.h"
#include "host/ws/ws.h"
#include "shell/ex_vantrel.h"

namespace {

// One folder in a throw-away VELL_HOME, with the library loaded by name, for the whole program.
ExVantrel* theFolder() {
    static ExVantrel* folder = [] {
        vbench::startHost("model_bench", vbench::kGui | vbench::kVantrel);
        HOBJECT h = VellCreateObject("ExVantrel", "Bench", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
        auto* f = static_cast<ExVantrel*>(VellQueryObject(h));
        if (!f) std::abort();
        return f;
    }();
    return folder;
}

// Handles need no objects to be members; these name none.
constexpr HOBJECT FIRST_HANDLE = 0x100000;

void addHandles(ExVantrel* f, Group* g, HOBJECT n) {
    for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h) f->exAddObjectHandleToGroup(h, g);
}

// The floor of a group's membership: a bare linked list of handles with a hash index of its nodes
// (repeats skipped on add, any member removed in constant time).
struct BareGroup {
    std::list<HOBJECT> list;
    std::unordered_map<HOBJECT, std::list<HOBJECT>::iterator> index;
    void add(HOBJECT h) {
        if (!index.count(h)) index.emplace(h, list.insert(list.end(), h));
    }
    void remove(HOBJECT h) {
        auto it = index.find(h);
        if (it == index.end()) return;
        list.erase(it->second);
        index.erase(it);
    }
};

// "100,000"
std::string counted(HOBJECT n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void BM_AddHandlesToOneGroup(benchmark::State& state) {
    ExVantrel* f = theFolder();
    HOBJECT n = HOBJECT(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Group* g = f->exAddGroupAfter("Bench", nullptr);
        state.ResumeTiming();
        addHandles(f, g, n);
        state.PauseTiming();
        for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h) f->exRemoveObjectHandleFromGroup(h, g);
        f->exRemoveGroup(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    auto bare = std::make_unique<BareGroup>();
    double floor = vbench::measureFloor(
        [&] {
            for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h) bare->add(h);
        },
        5, [&] { bare = std::make_unique<BareGroup>(); });
    vbench::reportRow(state, ("Add " + counted(n) + " handles to one group").c_str(), floor,
                      {.ratio = 10, .seconds = n == 100000 ? 0.05 : 0});
}
BENCHMARK(BM_AddHandlesToOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Removing every member of one group; oldest first, each handle is the first member when it goes,
// newest first, the member list is walked from its front to find each one.
void removeAllHandles(benchmark::State& state, bool newestFirst) {
    ExVantrel* f = theFolder();
    HOBJECT n = HOBJECT(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Group* g = f->exAddGroupAfter("Bench", nullptr);
        addHandles(f, g, n);
        state.ResumeTiming();
        for (HOBJECT i = 0; i < n; ++i)
            f->exRemoveObjectHandleFromGroup(newestFirst ? FIRST_HANDLE + n - 1 - i : FIRST_HANDLE + i, g);
        state.PauseTiming();
        f->exRemoveGroup(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    BareGroup bare;
    double floor = vbench::measureFloor(
        [&] {
            for (HOBJECT i = 0; i < n; ++i) bare.remove(newestFirst ? FIRST_HANDLE + n - 1 - i : FIRST_HANDLE + i);
        },
        5, [&] {
            for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h) bare.add(h);
        });
    std::string work = "Remove " + counted(n) + " members, " + (newestFirst ? "newest" : "oldest") + " first";
    vbench::reportRow(state, work.c_str(), floor, {.seconds = n == 100000 ? 0.1 : 0});
}

void BM_RemoveHandlesOldestFirst(benchmark::State& state) { removeAllHandles(state, false); }
BENCHMARK(BM_RemoveHandlesOldestFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveHandlesNewestFirst(benchmark::State& state) { removeAllHandles(state, true); }
BENCHMARK(BM_RemoveHandlesNewestFirst)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// A view that counts what it receives and processes the hand-over as the Group View's frame does.
ULONG g_received = 0;
MRESULT countingView(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg < VM_USER) return VellDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg == EXM_HAND_OVER)
        theFolder()->exProcessNotifications(reinterpret_cast<ExList*>(mp1), ULONG(mp2));
    else
        ++g_received;
    return 0;
}

void BM_DeliverBatchToTwoViews(benchmark::State& state) {
    ExVantrel* f = theFolder();
    VellRegisterClass("Bench.View", countingView, 0, 0);
    VellViewUseItem items[2] = {};
    for (auto& item : items) {
        item.use.type = VELL_USAGE_OPENVIEW;
        item.view.view = EX_VIEW_GROUP;
        item.view.handle = VellCreateWindow(HWND_OBJECT, "Bench.View", "", 0, 0, 0, 0, 0, 0, 0, nullptr);
        f->vellAddToObjUseList(&item.use);
    }
    ULONG n = ULONG(state.range(0));
    for (auto _ : state) {
        g_received = 0;
        f->exBeginChanges();
        for (ULONG i = 0; i < n; ++i) f->exNotifyOpenViews(EXM_OBJECT_ADDED, i, 0, EX_PANE_CONTENTS);
        f->exEndChanges();
        if (g_received != 2 * (n + 2)) state.SkipWithError("a view missed records");
    }
    for (auto& item : items) {
        f->vellDeleteFromObjUseList(&item.use);
        VellDestroyWindow(item.view.handle);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DeliverBatchToTwoViews)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
