/*
 * Turns timings into the label and counters of a benchmark row. measureFloor times the comparison
 * workload, reportRow attaches a floor and goals, and reportPairs builds on reportRow, adding
 * ratios of figures and floors.
 */
#include "bench/support/bench_row.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vbench {

// A runs value below 1 still makes one timed call, so there is a time to pick. With an even count
// the result is the upper middle one: of 4 runs, the third smallest.
double measureFloor(const std::function<void()>& fn, int runs, const std::function<void()>& setup) {
    std::vector<double> seconds;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        if (setup) setup();
        auto start = std::chrono::steady_clock::now();
        fn();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    return seconds[seconds.size() / 2];
}

void reportRow(benchmark::State& state, const char* work, double floorSeconds, Goal goal) {
    state.SetLabel(work);
    // Plain values (no rate, no averaging): bench/run divides the figure by them itself.
    if (floorSeconds > 0) state.counters["floor_s"] = floorSeconds;
    if (goal.ratio > 0) state.counters["goal_ratio"] = goal.ratio;
    if (goal.seconds > 0) state.counters["goal_s"] = goal.seconds;
}

namespace {
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}
} // namespace

void reportPairs(benchmark::State& state, const char* work, const std::vector<double>& figures,
                 const std::vector<double>& floors, Goal goal) {
    std::vector<double> ratios;
    // Ratios are taken pair by pair: figures 6, 8, 9 over floors 2, 4, 3 give 3, 2, 3 and a median
    // of 3, while dividing the medians would give 8/3.
    for (size_t i = 0; i < std::min(figures.size(), floors.size()); ++i)
        if (floors[i] > 0) ratios.push_back(figures[i] / floors[i]);
    reportRow(state, work, median(floors), goal);
    if (ratios.empty()) return;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_lo"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_hi"] = *std::max_element(ratios.begin(), ratios.end());
}

} // namespace vbench
