// The intervals of a stream by length, in bins that fit it: one bin per
// millisecond for a mouse log's stamps, as mousewav counts them; bins of 1,
// 2 or 5 times a power of ten microseconds for finer stamps, chosen so that
// about kHistogramBinsWanted of them reach past the 99th percentile of the
// moving intervals (10 us bins for an 8,000 Hz mouse, 500 us for 125 Hz).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mousestat/stream.h"

namespace mousewav {

inline constexpr std::uint32_t kHistogramSlots = 16;  // a log's bins: 0 to 15 ms
// Finer stamps have at most about this many bins below the last edge.
inline constexpr std::int64_t kHistogramBinsWanted = 24;

// Bin k counts the intervals d with start_us + k * bin_width_us <= d <
// start_us + (k + 1) * bin_width_us; start_us is 0. An interval of 0 that
// is no moving interval (a shared stamp) is in no bin, nor is a step back;
// intervals at or past end_us() are counted as longer.
struct IntervalHistogram {
    std::int64_t start_us;
    std::int64_t bin_width_us;
    std::vector<std::uint32_t> counts;
    std::uint32_t shared_stamps;
    std::uint32_t longer;
    std::int64_t end_us() const {
        return start_us + bin_width_us * static_cast<std::int64_t>(counts.size());
    }
    // The intervals in a bin or longer: the shares of the page are of these.
    std::uint64_t binned() const;
};

// The empty bins for a stream of stamps of resolution_us whose moving
// intervals have their 99th percentile at p99_us: kHistogramSlots bins of
// 1 ms for stamps of a millisecond, and when there is no moving interval.
IntervalHistogram histogram_bins(std::optional<std::int64_t> p99_us, std::int64_t resolution_us);

// Counts every interval of stream into the bins of histogram (emptied
// first).
void count_intervals(const Stream& stream, IntervalHistogram& histogram);

}  // namespace mousewav
