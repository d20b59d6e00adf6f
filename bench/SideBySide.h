#pragma once

// Our code against its baseline in the same process: each repetition of a benchmark is one round that
// times both sides, the side that goes first alternating, so that a busy machine slows both alike. The
// round's figures are counters that scripts/bench turns into its table (median, fastest and slowest
// round of each side, median of the rounds' ratios): ours and baseline in seconds, ratio = ours / baseline.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace SideBySide {

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Seconds that `work` takes.
inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void Report(benchmark::State& state, double ours, double baseline) {
    state.counters["ours"] = ours;
    state.counters["baseline"] = baseline;
    state.counters["ratio"] = ours / baseline;
}

/// One round: both sides once, in turns that alternate from round to round.
inline void Round(benchmark::State& state, const std::function<void()>& ours,
                  const std::function<void()>& baseline) {
    static std::size_t round = 0;
    double oursSeconds = 0;
    double baselineSeconds = 0;
    if (round++ % 2 == 0) {
        oursSeconds = Seconds(ours);
        baselineSeconds = Seconds(baseline);
    } else {
        baselineSeconds = Seconds(baseline);
        oursSeconds = Seconds(ours);
    }
    Report(state, oursSeconds, baselineSeconds);
}

} // namespace SideBySide
