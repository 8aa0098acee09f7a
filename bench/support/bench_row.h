#pragma once
// A row of the table bench/run prints (bench/README.md): a benchmark times its work in its loop as
// usual and, in the same run, measures its floor (the least any way of doing that work costs: the
// bare list, the raw I/O of the same bytes in the same place, a ping on the same connection) and
// reports both with reportRow.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace vbench {

// Seconds one call of fn takes: the median of `runs` timed calls (the median, so one call slowed by
// another program does not move the floor). setup, when given, runs untimed before each call.
double measureFloor(const std::function<void()>& fn, int runs = 5, const std::function<void()>& setup = {});

// The goal of a row: at most `ratio` times the floor, and/or at most `seconds` per iteration
// (0: none of that kind).
struct Goal {
    double ratio = 0;
    double seconds = 0;
};

// Names the row's work (the label) and attaches its floor in seconds per iteration of the timed
// loop, and its goal, as counters bench/run reads: floor_s, goal_ratio, goal_s. floorSeconds 0:
// a row with an absolute goal only.
void reportRow(benchmark::State& state, const char* work, double floorSeconds, Goal goal);

// A row whose figure and floor were measured in pairs, interleaved (each iteration one of each, in
// the same conditions): the floor is the median of floors, and the ratio is the median of the
// pairs' ratios with its spread (the lowest and the highest), counters ratio, ratio_lo, ratio_hi
// that bench/run prints. The figure stays Google Benchmark's time per iteration (manual time).
void reportPairs(benchmark::State& state, const char* work, const std::vector<double>& figures,
                 const std::vector<double>& floors, Goal goal);

} // namespace vbench
