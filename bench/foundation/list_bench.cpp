// How ExList scales: append, find (ExListIncludes) and an enumeration that removes every element,
// at 10, 1,000 and 100,000 elements. Run: build/bench/foundation_list_bench
#include <benchmark/benchmark.h>

#include "foundation/ex_list.h"

namespace {

ExList* filled(ExElement n) {
    ExList* list = ExListNew();
    for (ExElement i = 1; i <= n; ++i) ExListAddLast(list, i);
    return list;
}

// Appending n elements to an empty list, freeing it outside the timing.
void BM_AddLast(benchmark::State& state) {
    const auto n = ExElement(state.range(0));
    for (auto _ : state) {
        ExList* list = ExListNew();
        for (ExElement i = 1; i <= n; ++i) ExListAddLast(list, i);
        benchmark::DoNotOptimize(list->count);
        state.PauseTiming();
        ExListFree(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Finding the last element: the worst case of the linear walk.
void BM_Includes(benchmark::State& state) {
    const auto n = ExElement(state.range(0));
    ExList* list = filled(n);
    for (auto _ : state) benchmark::DoNotOptimize(ExListIncludes(list, n));
    ExListFree(list);
    state.SetComplexityN(state.range(0));
}

// The model's loop: walk a list and remove each element right after it was delivered; the purge
// at the end of the walk is included.
void BM_EnumerateRemovingEach(benchmark::State& state) {
    const auto n = ExElement(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ExList* list = filled(n);
        state.ResumeTiming();
        ExListEnum* e = ExListBeginEnum(list);
        ExElement x = 0;
        while (ExListNext(list, e, &x)) ExListRemove(list, x);
        ExListEndEnum(list, e);
        benchmark::DoNotOptimize(list->count);
        state.PauseTiming();
        ExListFree(list);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_AddLast)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Includes)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_EnumerateRemovingEach)->Arg(10)->Arg(1000)->Arg(100000);
