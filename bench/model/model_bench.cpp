// The group model at size: adding and removing 1,000 to 100,000 handles in one group, each beside its
// floor (a bare list and a hash set doing the same), and delivering one batch of 10,000
// notifications to two open views.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/objects/objects.h"
#include "host/ws/ws.h"
#include "shell/ex_vantrel.h"
#include "bench/support/bench_row.h"
#include "build_paths.h"

namespace {

// One folder in a throw-away VELL_HOME, with the library loaded by name, for the whole program.
ExVantrel* theFolder() {
    static ExVantrel* folder = [] {
        static char home[] = "/tmp/vantrel-bench.XXXXXX";
        if (!mkdtemp(home)) std::abort();
        setenv("VELL_HOME", home, 1);
        setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "model_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        VellCreateMsgQueue(VellInitialize(0), 0);
        if (VellObjectModelInit(nullptr) != 0 || !VellRegisterClass("ExVantrel", "VANTREL")) std::abort();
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

int sizeIndex(HOBJECT n) { return n >= 100000 ? 2 : n >= 10000 ? 1 : 0; }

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
    // The floor: the same handles appended to a bare list and put into a hash set; emptying them is
    // not counted, as the model's group removal is not.
    std::list<HOBJECT> list;
    std::unordered_set<HOBJECT> set;
    double floor = vbench::measureFloor(
        [&] {
            for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h)
                if (set.insert(h).second) list.push_back(h);
            benchmark::DoNotOptimize(list.size());
        },
        5,
        [&] {
            list.clear();
            set.clear();
        });
    static const char* const work[] = {"Add 1,000 handles to one group", "Add 10,000 handles to one group",
                                       "Add 100,000 handles to one group"};
    vbench::reportRow(state, work[sizeIndex(n)], floor, {.ratio = 10, .seconds = n >= 100000 ? 0.05 : 0});
}
BENCHMARK(BM_AddHandlesToOneGroup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Removing every member of one group, in three orders: oldest first, newest first, and shuffled.
enum class Order { OldestFirst, NewestFirst, Shuffled };

std::vector<HOBJECT> removalOrder(HOBJECT n, Order order) {
    std::vector<HOBJECT> handles(n);
    for (HOBJECT i = 0; i < n; ++i) handles[i] = FIRST_HANDLE + i;
    if (order == Order::NewestFirst) std::reverse(handles.begin(), handles.end());
    if (order == Order::Shuffled) std::shuffle(handles.begin(), handles.end(), std::mt19937(42));
    return handles;
}

void removeAllHandles(benchmark::State& state, Order order) {
    ExVantrel* f = theFolder();
    HOBJECT n = HOBJECT(state.range(0));
    const std::vector<HOBJECT> handles = removalOrder(n, order);
    for (auto _ : state) {
        state.PauseTiming();
        Group* g = f->exAddGroupAfter("Bench", nullptr);
        addHandles(f, g, n);
        state.ResumeTiming();
        for (HOBJECT h : handles) f->exRemoveObjectHandleFromGroup(h, g);
        state.PauseTiming();
        if (f->exGroupObjectListCount(g) != 0) state.SkipWithError("members left");
        f->exRemoveGroup(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The floor: a bare list with a hash map from handle to list position, emptied in the same order.
    std::list<HOBJECT> list;
    std::unordered_map<HOBJECT, std::list<HOBJECT>::iterator> where;
    double floor = vbench::measureFloor(
        [&] {
            for (HOBJECT h : handles) {
                auto it = where.find(h);
                list.erase(it->second);
                where.erase(it);
            }
        },
        5,
        [&] {
            for (HOBJECT h = FIRST_HANDLE; h < FIRST_HANDLE + n; ++h) where.emplace(h, list.insert(list.end(), h));
        });
    static const char* const names[3][3] = {
        {"Remove 1,000 members, oldest first", "Remove 10,000 members, oldest first", "Remove 100,000 members, oldest first"},
        {"Remove 1,000 members, newest first", "Remove 10,000 members, newest first", "Remove 100,000 members, newest first"},
        {"Remove 1,000 members, shuffled", "Remove 10,000 members, shuffled", "Remove 100,000 members, shuffled"}};
    vbench::reportRow(state, names[int(order)][sizeIndex(n)], floor, {.seconds = n >= 100000 ? 0.1 : 0});
}

void BM_RemoveHandlesOldestFirst(benchmark::State& state) { removeAllHandles(state, Order::OldestFirst); }
BENCHMARK(BM_RemoveHandlesOldestFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveHandlesNewestFirst(benchmark::State& state) { removeAllHandles(state, Order::NewestFirst); }
BENCHMARK(BM_RemoveHandlesNewestFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveHandlesShuffled(benchmark::State& state) { removeAllHandles(state, Order::Shuffled); }
BENCHMARK(BM_RemoveHandlesShuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
