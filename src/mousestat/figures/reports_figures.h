// What a reports file says about the mouse, in microseconds: the figures
// that every form of mousestat shows for it. With reports t[0..N-1], an
// interval is d = t[i] - t[i-1] for i from 1; a negative d is a step back,
// counted and not an interval. An interval of 0 is a report that shares the
// stamp of the one before, as reports read together in one batch do: it is
// no interval of the mouse, so it is counted apart (shared_stamps) and left
// out of the interval figures, while reports_per_second still counts the
// report. Intervals over 0 up to 100 ms are the mouse moving; longer ones
// are rests of the hand.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mousestat/input.h"

namespace mousewav {

// The histogram has at most about this many bins below its last edge.
inline constexpr std::int64_t kHistogramBinsWanted = 24;

// Movement of one axis over every report. sum is empty when it does not fit
// 64 bits.
struct MovementFigures {
    std::optional<std::int64_t> sum;
    std::int64_t min;
    std::int64_t max;
};

// The moving intervals (over 0, up to 100 ms), in microseconds; each figure
// is empty when there is none. Ranks are nearest ranks, as for logs.
struct MicrosecondFigures {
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

// Intervals by length, in bins that fit the data: bin k counts the
// intervals d with start_us + k * bin_width_us <= d < start_us + (k + 1) *
// bin_width_us. The width is 1, 2 or 5 times a power of ten, chosen so that
// about kHistogramBinsWanted bins reach past the 99th percentile of the
// moving intervals: 10 us bins for an 8,000 Hz mouse, 500 us for 125 Hz.
// Intervals of 0 (shared stamps) are in no bin; intervals at or past
// end_us() are counted as longer.
struct IntervalHistogram {
    std::int64_t start_us;
    std::int64_t bin_width_us;
    std::vector<std::uint32_t> counts;
    std::uint32_t shared_stamps;
    std::uint32_t longer;
    std::int64_t end_us() const {
        return start_us + bin_width_us * static_cast<std::int64_t>(counts.size());
    }
};

struct ReportsFigures {
    std::uint32_t reports;
    std::int64_t first_time_us;
    std::int64_t last_time_us;
    std::uint32_t intervals;       // every interval, shared stamps included, steps back not
    std::uint32_t shared_stamps;   // intervals of 0
    std::uint32_t steps_back;
    std::uint32_t rests;           // intervals over 100 ms
    std::uint64_t longest_interval_us;  // 0 when there is no interval
    MicrosecondFigures interval_us;
    // 1e6 * (moving intervals + shared stamps) / the sum of the moving
    // intervals: every report while moving, also one that shares a stamp;
    // empty when that sum is 0.
    std::optional<double> reports_per_second;
    IntervalHistogram histogram;
    MovementFigures vx;
    MovementFigures vy;
    // What the file says of its recording; the two counts are empty where
    // it says no whole number.
    ReportsMetadata metadata;
    std::optional<std::uint64_t> dropped_gaps;
    std::optional<std::uint64_t> batched;
};

// The figures of motions, which hold at least one report, with the
// metadata of their file.
ReportsFigures compute_reports_figures(const std::vector<Report>& motions,
                                       const ReportsMetadata& metadata);

// The bins for moving intervals whose 99th percentile is p99_us (empty
// when there is none: 16 bins of 1 ms, as for logs).
IntervalHistogram histogram_bins(std::optional<std::int64_t> p99_us);

}  // namespace mousewav
