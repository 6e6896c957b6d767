#include "mousestat/figures/histogram.h"

#include <algorithm>

#include "polling/polling.h"
#include "polling/polling_rules.h"

namespace mousewav {
namespace {

static_assert(kHistogramSlots == kMaxIntervalMs + 1,
              "a log's histogram shows the slots that mousewav's polling interval counts");

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least value.
std::int64_t round_up_125(std::int64_t value) {
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t step : {power, 2 * power, 5 * power}) {
            if (step >= value) return step;
        }
    }
}

}  // namespace

std::uint64_t IntervalHistogram::binned() const {
    std::uint64_t total = longer;
    for (std::uint32_t count : counts) total += count;
    return total;
}

IntervalHistogram histogram_bins(std::optional<std::int64_t> p99_us, std::int64_t resolution_us) {
    IntervalHistogram histogram{};
    histogram.start_us = 0;
    if (!p99_us || *p99_us <= 0 || resolution_us >= kLogResolutionUs) {
        histogram.bin_width_us = 1000;
        histogram.counts.assign(kHistogramSlots, 0);
        return histogram;
    }
    const std::int64_t top = std::min(*p99_us, kLongestMovingIntervalUs);
    histogram.bin_width_us = round_up_125((top + kHistogramBinsWanted - 1) / kHistogramBinsWanted);
    // The 99th percentile falls in the last bin.
    histogram.counts.assign(static_cast<std::size_t>(top / histogram.bin_width_us + 1), 0);
    return histogram;
}

void count_intervals(const Stream& stream, IntervalHistogram& histogram) {
    std::fill(histogram.counts.begin(), histogram.counts.end(), 0);
    histogram.shared_stamps = 0;
    histogram.longer = 0;
    const bool zero_moves = is_moving_interval(0, stream.resolution_us);
    const auto end = static_cast<std::uint64_t>(histogram.end_us());
    const auto width = static_cast<std::uint64_t>(histogram.bin_width_us);
    const std::span<const Report> reports = stream.reports;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const std::int64_t before = reports[i - 1].time_us;
        if (reports[i].time_us < before) continue;  // a step back
        const std::uint64_t d = length_between(before, reports[i].time_us);
        if (d == 0 && !zero_moves) {
            ++histogram.shared_stamps;
        } else if (d >= end) {
            ++histogram.longer;
        } else {
            ++histogram.counts[static_cast<std::size_t>(d / width)];
        }
    }
}

}  // namespace mousewav
