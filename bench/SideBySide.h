#pragma once

// Our code against its baseline in the same process: each repetition of a benchmark is one round that
// times both sides, the side that goes first alternating, so that a busy machine slows both alike. The
// round's figures are counters that scripts/bench turns into its table (median, fastest and slowest
// round of each side, median of the rounds' ratios): ours and baseline in seconds, ratio = ours / baseline.
// Rounds also count the processor time of the calling thread (ours_cpu, baseline_cpu, ratio_cpu): on a
// shared machine the disk's waits for fsync vary far more than the work itself.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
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

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// `suffix` names a further pair of the same round (scripts/bench gives it a row of its own): "_cpu" for
/// processor time, "_rss" for peak memory in MiB, "_exit" for the seconds a process needs to end.
inline void Report(benchmark::State& state, double ours, double baseline, const std::string& suffix = "") {
    state.counters["ours" + suffix] = ours;
    state.counters["baseline" + suffix] = baseline;
    state.counters["ratio" + suffix] = ours / baseline;
}

/// One round: both sides once, in turns that alternate from round to round.
inline void Round(benchmark::State& state, const std::function<void()>& ours,
                  const std::function<void()>& baseline) {
    static std::size_t round = 0;
    struct Side {
        double Wall = 0;
        double Processor = 0;
    };
    const auto measure = [](const std::function<void()>& work) {
        const double start = ThreadSeconds();
        Side side;
        side.Wall = Seconds(work);
        side.Processor = ThreadSeconds() - start;
        return side;
    };
    Side oursSide;
    Side baselineSide;
    if (round++ % 2 == 0) {
        oursSide = measure(ours);
        baselineSide = measure(baseline);
    } else {
        baselineSide = measure(baseline);
        oursSide = measure(ours);
    }
    Report(state, oursSide.Wall, baselineSide.Wall);
    Report(state, oursSide.Processor, baselineSide.Processor, "_cpu");
}

/// One round of work too short to time alone: `pairs` runs of both sides in alternating turns, each
/// side's figure the median of its runs (wall and processor time).
inline void MedianRound(benchmark::State& state, int pairs, const std::function<void()>& ours,
                        const std::function<void()>& baseline) {
    std::vector<double> oursWall, baselineWall, oursProcessor, baselineProcessor;
    const auto measure = [](const std::function<void()>& work, std::vector<double>& wall,
                            std::vector<double>& processor) {
        const double start = ThreadSeconds();
        wall.push_back(Seconds(work));
        processor.push_back(ThreadSeconds() - start);
    };
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            measure(ours, oursWall, oursProcessor);
            measure(baseline, baselineWall, baselineProcessor);
        } else {
            measure(baseline, baselineWall, baselineProcessor);
            measure(ours, oursWall, oursProcessor);
        }
    }
    Report(state, Median(oursWall), Median(baselineWall));
    Report(state, Median(oursProcessor), Median(baselineProcessor), "_cpu");
}

} // namespace SideBySide
