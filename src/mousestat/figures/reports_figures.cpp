/*
 * Sums up a recording's reports as figures: the range and sum of each axis, the lengths of the
 * intervals between stamps, a report rate and a histogram. compute_reports_figures walks the
 * reports twice. The first walk sorts each interval into step back, shared stamp, moving or rest
 * and counts the moving ones in slots; moving_figures draws its statistics from those slots, and
 * their 99th percentile sets the histogram's bins. The second walk fills the bins, so it has to
 * come after both.
 */
#include "mousestat/figures/reports_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "mousestat/figures/figures.h"
#include "mouse_log/reports_file.h"

namespace mousewav {
namespace {

// One slot for each whole microsecond from 0 to the longest moving interval inclusive, so that a
// length is its own index.
constexpr std::uint32_t kSlots = static_cast<std::uint32_t>(kLongestMovingIntervalUs) + 1;

MovementFigures start_movement(std::int64_t value) {
    return MovementFigures{value, value, value};
}

// A sum that overflows is emptied and stays empty, since a later value could bring it back into
// range with a wrong total; min and max go on.
void add_movement(MovementFigures& axis, std::int64_t value) {
    if (axis.sum) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(*axis.sum, value, &sum)) {
            axis.sum.reset();
        } else {
            axis.sum = sum;
        }
    }
    axis.min = std::min(axis.min, value);
    axis.max = std::max(axis.max, value);
}

// The smallest of 1, 2, 5, 10, 20, 50, ... that is at least value.
std::int64_t round_up_125(std::int64_t value) {
    // For 37 the steps 1, 2, 5, 10 and 20 fall short and 50 is returned; a value of 0 or less
    // gives 1.
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t step : {power, 2 * power, 5 * power}) {
            if (step >= value) return step;
        }
    }
}

std::optional<std::uint64_t> count_of(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "12 " stops before its end, and "-1" or a number past 64 bits
    // sets error.
    if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
    return value;
}

// The moving intervals by length: slot d counts intervals of d us.
MicrosecondFigures moving_figures(const std::vector<std::uint32_t>& slots) {
    MicrosecondFigures figures{};
    for (std::uint32_t d = 1; d < kSlots; ++d) {
        if (slots[d] == 0) continue;
        // Slots are visited in ascending order, so the first filled one is the least and the last
        // one the greatest.
        if (!figures.min) figures.min = d;
        figures.max = d;
        figures.count += slots[d];
        figures.sum += std::uint64_t{slots[d]} * d;
    }
    const std::uint32_t n = figures.count;
    if (n == 0) return figures;
    const double mean = static_cast<double>(figures.sum) / n;
    double squares = 0;
    // A second pass, because the deviations need the finished mean; each slot weighs in by its
    // count.
    for (std::uint32_t d = 1; d < kSlots; ++d) {
        if (slots[d] == 0) continue;
        const double off = d - mean;
        squares += slots[d] * off * off;
    }
    figures.mean = mean;
    figures.stdev = std::sqrt(squares / n);
    figures.median = nearest_rank(slots.data(), kSlots, n, 50);
    figures.p95 = nearest_rank(slots.data(), kSlots, n, 95);
    figures.p99 = nearest_rank(slots.data(), kSlots, n, 99);
    return figures;
}

}  // namespace

IntervalHistogram histogram_bins(std::optional<std::int64_t> p99_us) {
    IntervalHistogram histogram{};
    histogram.start_us = 0;
    if (!p99_us || *p99_us <= 0) {
        histogram.bin_width_us = 1000;
        histogram.counts.assign(kHistogramSlots, 0);
        return histogram;
    }
    const std::int64_t top = std::min(*p99_us, kLongestMovingIntervalUs);
    // The division rounds up, so the bins wanted reach top before the width is widened to a round
    // step.
    histogram.bin_width_us = round_up_125((top + kHistogramBinsWanted - 1) / kHistogramBinsWanted);
    // The 99th percentile falls in the last bin.
    histogram.counts.assign(static_cast<std::size_t>(top / histogram.bin_width_us + 1), 0);
    return histogram;
}

// motions must hold at least one report, in file order.
ReportsFigures compute_reports_figures(const std::vector<Report>& motions,
                                       const ReportsMetadata& metadata) {
    ReportsFigures figures{};
    const std::size_t count = motions.size();
    figures.reports = static_cast<std::uint32_t>(count);
    figures.first_time_us = motions.front().time_us;
    figures.last_time_us = motions.back().time_us;
    figures.metadata = metadata;
    figures.dropped_gaps = count_of(metadata.value(kDroppedGapsKey));
    figures.batched = count_of(metadata.value(kBatchedKey));

    std::vector<std::uint32_t> slots(kSlots, 0);
    // Each axis starts from the first report, not from 0, so that min and max are values that
    // occurred.
    figures.vx = start_movement(motions[0].dx);
    figures.vy = start_movement(motions[0].dy);
    for (std::size_t i = 1; i < count; ++i) {
        add_movement(figures.vx, motions[i].dx);
        add_movement(figures.vy, motions[i].dy);
        const std::int64_t t = motions[i].time_us;
        const std::int64_t before = motions[i - 1].time_us;
        // A step back is no interval, but the next one is measured from its stamp: 100, 50, 70
        // gives one step back and an interval of 20.
        if (t < before) {
            ++figures.steps_back;
            continue;
        }
        // An unsigned difference, which always fits.
        const std::uint64_t d = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(before);
        ++figures.intervals;
        figures.longest_interval_us = std::max(figures.longest_interval_us, d);
        if (d == 0) {
            ++figures.shared_stamps;
        } else if (d <= static_cast<std::uint64_t>(kLongestMovingIntervalUs)) {
            ++slots[static_cast<std::size_t>(d)];
        } else {
            ++figures.rests;
        }
    }

    figures.interval_us = moving_figures(slots);
    if (figures.interval_us.sum > 0) {
        // Shared stamps add reports but no time, and rests add neither: 4 moving intervals of 1000
        // us with 4 shared stamps give 1e6 * 8 / 4000 = 2000.
        figures.reports_per_second =
            1e6 * (figures.interval_us.count + figures.shared_stamps) /
            static_cast<double>(figures.interval_us.sum);
    }

    figures.histogram = histogram_bins(figures.interval_us.p99);
    IntervalHistogram& histogram = figures.histogram;
    const auto end = static_cast<std::uint64_t>(histogram.end_us());
    const auto width = static_cast<std::uint64_t>(histogram.bin_width_us);
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t t = motions[i].time_us;
        const std::int64_t before = motions[i - 1].time_us;
        if (t < before) continue;
        const std::uint64_t d = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(before);
        if (d == 0) {
            ++histogram.shared_stamps;
        } else if (d >= end) {
            // Takes rests as well as moving intervals past the last bin.
            ++histogram.longer;
        } else {
            ++histogram.counts[static_cast<std::size_t>(d / width)];
        }
    }
    return figures;
}

}  // namespace mousewav
