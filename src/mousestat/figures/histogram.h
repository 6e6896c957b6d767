// The intervals of a stream by length, in bins that fit it: one bin per
// millisecond for a mouse log's stamps, as mousewav counts them. For finer
// stamps about kHistogramBinsWanted bins from the least moving interval to
// past the 99th percentile, so that a short stretch of a steady mouse gets
// narrow bins around its period rather than empty ones from 0, laid on the
// polling period: each multiple of it inside a bin, never on an edge.
// - Bins narrower than the period: the first bin that holds P has P at its
//   middle (of the lengths its whole microseconds stand for: the bin of 124
//   to 126 us for 125 us), and the width, from half to twice the wanted
//   one and giving at most kHistogramMostBins bins, puts the multiples of P shown strictly inside the middle half of
//   their bins too: by preference 1, 2 or 5 times a power of ten that
//   divides the period rounded to a microsecond (1 us for a steady mouse,
//   200 us at 1,000 Hz moved every few polls), then another divisor of it
//   (25 us at 8,000 Hz moved every few polls), then 1, 2 or 5 times a power
//   of ten, then any width, the nearest to the wanted one.
// - Bins of a period or more: whole periods wide, their edges half a
//   period off every multiple.
// - No period: 1, 2 or 5 times a power of ten, from a multiple of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "mousestat/stream.h"

namespace mousewav {

inline constexpr std::uint32_t kHistogramSlots = 16;  // a log's bins: 0 to 15 ms
// Finer stamps have about this many bins from the least moving interval to
// the 99th percentile.
inline constexpr std::int64_t kHistogramBinsWanted = 24;
// And never more than this many, so that the text's bars stay few enough
// to read.
inline constexpr std::size_t kHistogramMostBins = 32;

// Bin k counts the intervals d with start_us + k * bin_width_us <= d <
// start_us + (k + 1) * bin_width_us; start_us is at most the least moving
// interval (0 for a log). An interval of 0 that is no moving interval (a
// shared stamp) is in no bin, nor is a step back; intervals at or past
// end_us() are counted as longer. So the bins, longer and shared_stamps
// add up to every interval.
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

// What the bins of a stream are laid from, in microseconds: its least
// moving interval and their 99th percentile (both empty when there is no
// moving interval), and its polling period where it has one.
struct BinsFrom {
    std::optional<std::int64_t> least_us;
    std::optional<std::int64_t> p99_us;
    std::optional<double> period_us;
};

// The empty bins for a stream of stamps of resolution_us: kHistogramSlots
// bins of 1 ms for stamps of a millisecond, and when there is no moving
// interval.
IntervalHistogram histogram_bins(const BinsFrom& from, std::int64_t resolution_us);

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least value (at
// least 1): the widths of bins that read as round numbers.
std::int64_t round_up_125(std::int64_t value);

// Counts every interval of stream into the bins of histogram (emptied
// first).
void count_intervals(const Stream& stream, IntervalHistogram& histogram);

// Counts count intervals of length_us, none of them a shared stamp, into
// their bin of histogram or as longer.
void count_length(IntervalHistogram& histogram, std::uint64_t length_us, std::uint32_t count);

}  // namespace mousewav
