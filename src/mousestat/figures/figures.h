// What a mouse log says about the mouse: the figures that every form of
// mousestat shows. With records t[0..N-1], an interval is
// d = t[i] - t[i-1] for i from 1; a negative d is a step back, counted and
// not an interval. Intervals of 0 to 100 ms are the mouse moving; longer
// ones are rests of the hand.
#pragma once

#include <cstdint>
#include <optional>

#include "mouse_log/mouse_log.h"
#include "polling/polling_period.h"
#include "polling/polling_rules.h"
#include "mousestat/input.h"
#include "mousestat/figures/reports_figures.h"

namespace mousewav {

inline constexpr std::uint32_t kHistogramSlots = 16;  // intervals of 0 to 15 ms
// The longest moving interval in whole milliseconds.
inline constexpr auto kLongestMovingMs = static_cast<std::uint32_t>(kLongestMovingIntervalUs / 1000);

// Movement of one axis over every record; sum is not wrapped.
struct AxisFigures {
    std::int64_t sum;
    std::int16_t min;
    std::int16_t max;
};

// The moving intervals (0 to 100 ms), in ms; each is empty when there is
// none. Ranks are nearest ranks: the value at rank ceil(p * n / 100) of the
// sorted intervals.
struct IntervalFigures {
    std::uint32_t count;
    std::uint64_t sum;
    std::optional<double> mean;
    std::optional<double> stdev;  // population
    std::optional<std::uint32_t> median;
    std::optional<std::uint32_t> p95;
    std::optional<std::uint32_t> p99;
};

struct LogFigures {
    std::uint32_t records;
    std::uint32_t last_time_ms;
    std::uint32_t polling_interval_ms;  // as mousewav shows it
    std::uint32_t intervals;            // every interval, steps back left out
    std::uint32_t histogram_ms[kHistogramSlots];
    std::uint32_t longer;               // intervals over 15 ms
    std::uint32_t steps_back;
    std::uint32_t rests;                // intervals over 100 ms
    std::uint32_t longest_interval_ms;  // 0 when there is no interval
    IntervalFigures interval_ms;
    // 1000 * count / sum of the moving intervals; empty when there is none
    // or their sum is 0.
    std::optional<double> reports_per_second;
    std::optional<std::uint32_t> nearest_standard_hz;  // to reports_per_second, by ratio
    AxisFigures vx;
    AxisFigures vy;
};

// The figures of the whole records of log, which holds at least one.
LogFigures compute_figures(const MouseLog& log);

// The value at nearest rank ceil(percent * n / 100) of the sorted values
// counted in counts[0..slots-1] (counts[v] values equal to v), n their total.
// Empty when n is 0.
std::optional<std::uint32_t> nearest_rank(const std::uint32_t* counts, std::uint32_t slots,
                                          std::uint32_t n, std::uint32_t percent);

// The share of intervals of 0 ms among all intervals, in percent; 0 when
// there is no interval.
double same_millisecond_percent(const LogFigures& figures);

// The figures of one input of either kind, and its polling period.
struct InputFigures {
    InputKind kind;
    std::optional<LogFigures> log;          // mouse_log
    std::optional<ReportsFigures> reports;  // reports_file
    PollingPeriod polling;
};

// The figures of a loaded input.
InputFigures compute_input_figures(const Input& input);

}  // namespace mousewav
