// What a stream says about the mouse: the figures that every form of
// mousestat shows, of a mouse log and of a reports file alike. With stamps
// t[0..N-1], an interval is d = t[i] - t[i-1] for i from 1; a negative d is
// a step back, counted and not an interval. Intervals up to 100 ms are the
// mouse moving and longer ones rests of the hand (is_moving_interval). An
// interval of 0 is two polls within one stamp where a stamp can hold them
// (a log's millisecond), and is then a moving interval; with finer stamps
// it is a report that shares the stamp of the one before, as reports read
// together in one batch do: no interval of the mouse, counted apart
// (shared_stamps) and left out of the interval figures, while
// reports_per_second still counts the report.
//
// Times and intervals are in ticks of the stream's resolution (whole
// milliseconds for a log, microseconds for a reports file), the histogram's
// edges in microseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mouse_log/mouse_log.h"
#include "polling/polling_period.h"
#include "polling/polling_rules.h"
#include "mousestat/figures/histogram.h"
#include "mousestat/figures/jitter.h"
#include "mousestat/figures/movement.h"
#include "mousestat/input.h"

namespace mousewav {

// Movement of one axis over every report. sum is empty when it does not fit
// 64 bits.
struct AxisFigures {
    std::optional<std::int64_t> sum;
    std::int64_t min;
    std::int64_t max;
};

// The moving intervals, in ticks; each figure is empty when there is none.
// Ranks are nearest ranks: the value at rank ceil(p * n / 100) of the
// sorted intervals.
struct MovingIntervals {
    std::uint32_t count;
    std::uint64_t sum;
    std::optional<double> mean;
    std::optional<double> stdev;  // population
    std::optional<std::int64_t> median;
    std::optional<std::int64_t> p95;
    std::optional<std::int64_t> p99;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
};

struct Figures {
    std::int64_t resolution_us;       // one tick
    std::uint32_t reports;            // a log's records
    std::int64_t first_time;          // in ticks
    std::int64_t last_time;           // in ticks: the last report's, not the greatest
    std::uint32_t intervals;          // every interval, steps back left out
    std::uint32_t zero_intervals;     // intervals of 0
    std::uint32_t shared_stamps;      // intervals of 0 that are no moving interval
    std::uint32_t steps_back;
    std::uint32_t rests;              // intervals over 100 ms
    std::uint64_t longest_interval;   // in ticks; 0 when there is no interval
    MovingIntervals moving;
    // The ticks of a second times (moving intervals + shared stamps) over
    // the sum of the moving intervals: every report while moving, also one
    // that shares a stamp; empty when that sum is 0.
    std::optional<double> reports_per_second;
    std::optional<std::uint32_t> nearest_standard_hz;  // to reports_per_second, by ratio
    // Laid on the polling period (bins_from).
    IntervalHistogram histogram;
    // A reports file's moving intervals off the polling period; empty for a
    // log and where there is no period.
    std::optional<JitterHistogram> jitter;
    AxisFigures vx;
    AxisFigures vy;
    PollingPeriod polling;
    // The reports file beside a log that the polling figures come from
    // (where the log's milliseconds cannot tell, or the file says the log
    // was merged), or empty: the input's own.
    std::string polling_source;
    // A mouse log's polling interval as mousewav shows it; empty for a
    // reports file.
    std::optional<std::uint32_t> mousewav_interval_ms;
    // What a reports file's head counts; empty where it says no whole number.
    std::optional<std::uint64_t> dropped_gaps;
    std::optional<std::uint64_t> batched;
};

// The figures of a loaded input, which holds at least one report, and where
// movement is given its movement into it, with speeds over window_ms (and
// the speed plot's columns where plot says it is drawn): all from one walk
// over its stream.
Figures compute_figures(const Input& input, std::uint32_t window_ms = kDefaultWindowMs,
                        const SpeedPlot& plot = {}, MotionFigures* movement = nullptr);

// Counts the intervals of input into histogram: from the slots of the walk
// made as it was read (a reports file read in pieces), else from its stream.
void count_input_intervals(const Input& input, IntervalHistogram& histogram);

// What the figures' histogram is laid from: the least and the 99th
// percentile of the moving intervals and the polling period.
BinsFrom bins_from(const Figures& figures);

// The value at nearest rank ceil(percent * n / 100) of the sorted values
// counted in counts[0..slots-1] (counts[v] values equal to v), n their total.
// Empty when n is 0.
std::optional<std::uint32_t> nearest_rank(const std::uint32_t* counts, std::uint32_t slots,
                                          std::uint32_t n, std::uint32_t percent);

// The share of intervals of 0 among all intervals, in percent; 0 when there
// is no interval.
double zero_interval_percent(const Figures& figures);

}  // namespace mousewav
