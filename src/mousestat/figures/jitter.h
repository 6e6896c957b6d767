// The jitter of a reports file: each moving interval's deviation from its
// nearest whole multiple of the polling period (period_deviation_us, the
// rule of the estimate's jitter_us), in microseconds, in bins centred on 0.
// The bins reach the largest deviation of the intervals that fit the period
// (jitter_max_us) either way, about kJitterBinsWanted of them on each side
// of the middle one, 1, 2 or 5 times a power of ten microseconds wide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mousestat/stream.h"
#include "polling/polling_period.h"

namespace mousewav {

inline constexpr double kJitterBinsWanted = 12;

// Bin j counts the deviations x with start_us + j * bin_width_us <= x <
// start_us + (j + 1) * bin_width_us; start_us is -(n + 1/2) bin_width_us
// for 2 n + 1 bins, so that the middle one is centred on 0. A deviation
// below start_us is counted in below, one at or past end_us() in above: the
// bins, below and above add up to the moving intervals.
struct JitterHistogram {
    double period_us;  // the polling period the deviations are from
    std::int64_t bin_width_us;
    double start_us;
    std::vector<std::uint32_t> counts;
    std::uint32_t below;
    std::uint32_t above;
    double end_us() const {
        return start_us + static_cast<double>(bin_width_us) * static_cast<double>(counts.size());
    }
};

// The deviation from period_us of the interval from the stamp before to the
// stamp next (in microseconds) where it is a moving interval of finer stamps
// than a millisecond (no step back, no shared stamp, no rest); else empty.
// What the jitter histogram counts and the page draws over time.
std::optional<double> moving_deviation_us(std::int64_t before, std::int64_t next, double period_us);

// The jitter of a stream of finer stamps than a millisecond (resolution_us)
// whose polling estimate has a period with its jitter, from its moving
// intervals by length (slot d counts those of d ticks; a slot of 0 ticks
// is none); empty otherwise. Each length's deviation is worked out once.
std::optional<JitterHistogram> jitter_histogram(std::span<const std::uint32_t> moving_slots,
                                                std::int64_t resolution_us,
                                                const PollingPeriod& polling);

}  // namespace mousewav
