#include "mousestat/figures/histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "polling/polling.h"
#include "polling/polling_rules.h"

namespace mousewav {
namespace {

static_assert(kHistogramSlots == kMaxIntervalMs + 1,
              "a log's histogram shows the slots that mousewav's polling interval counts");

bool is_125(std::int64_t value) {
    for (std::int64_t power = 1; power <= value; power *= 10) {
        if (value == power || value == 2 * power || value == 5 * power) return true;
    }
    return false;
}

// The greatest of origin + j * width (j whole) at or below value.
std::int64_t edge_at_or_below(std::int64_t value, std::int64_t origin, std::int64_t width) {
    std::int64_t j = (value - origin) / width;
    if (origin + j * width > value) --j;
    return origin + j * width;
}

// The bins of width from the least interval to the top one, on the edges
// origin + j * width.
IntervalHistogram bins_on(std::int64_t origin, std::int64_t width, std::int64_t least,
                          std::int64_t top) {
    IntervalHistogram histogram{};
    histogram.bin_width_us = width;
    histogram.start_us = edge_at_or_below(least, origin, width);
    // The top interval falls in the last bin.
    histogram.counts.assign(static_cast<std::size_t>((top - histogram.start_us) / width + 1), 0);
    return histogram;
}

// A stamp of whole microseconds: an interval of d us stands for the
// lengths from d - 1/2 to d + 1/2, and a bin of the intervals a to b for
// a - 1/2 to b + 1/2, where the page draws it.
constexpr double kHalfTickUs = 0.5;

// The bins of width whose first bin that holds the period has it in its
// middle (its start rounded to a microsecond).
IntervalHistogram centred_bins(double period_us, std::int64_t width, std::int64_t least,
                               std::int64_t top) {
    const auto origin = static_cast<std::int64_t>(
        std::llround(period_us - 0.5 * static_cast<double>(width) + kHalfTickUs));
    return bins_on(origin, width, least, top);
}

// How near a multiple of the period shown comes to an edge of its bin, as a
// share of the width (0.5 when each is in the middle of its bin), and how
// many are shown.
struct Margin {
    double least;
    int multiples;
};

// x - n y for the whole n nearest x / y toward 0, as fmod gives it (exactly),
// for a whole y > 0 and |x| far below 2^53, with no call into the math
// library: n y is then exact, and so is x - n y; where x / y rounds up to a
// whole n it does not reach, the remainder is one y past 0 and is brought
// back.
double remainder_of(double x, double y) {
    const auto n = static_cast<double>(static_cast<std::int64_t>(x / y));
    double r = x - n * y;
    if (x >= 0 && r < 0) r += y;
    if (x < 0 && r > 0) r -= y;
    return r;
}

Margin margin_of(const IntervalHistogram& bins, double period_us) {
    Margin margin{0.5, 0};
    const auto width = static_cast<double>(bins.bin_width_us);
    const double from = static_cast<double>(bins.start_us) - kHalfTickUs;
    const double first = std::max(1.0, std::ceil(from / period_us));
    for (double k = first; k * period_us < from + static_cast<double>(bins.end_us() - bins.start_us); ++k) {
        const double in_bin = remainder_of(k * period_us - from, width) / width;
        margin.least = std::min({margin.least, in_bin, 1.0 - in_bin});
        ++margin.multiples;
    }
    return margin;
}

// Bins narrower than the period, of a width near wanted (from half to twice
// it): the first of the preferences in histogram.h that keeps every multiple
// shown inside the middle half of its bin, else the one that keeps them
// farthest from an edge.
IntervalHistogram bins_under_period(double period_us, std::int64_t wanted, std::int64_t least,
                                    std::int64_t top) {
    const std::int64_t rounded = std::max<std::int64_t>(1, std::llround(period_us));
    // How far a width is from wanted, as the ratio of the larger to the
    // smaller, compared exactly: of two widths as far either way (4 and 9
    // for 6), the narrower is kept.
    struct Distance {
        std::int64_t larger;
        std::int64_t smaller;
        bool operator<(const Distance& other) const {
            return larger * other.smaller < other.larger * smaller;
        }
    };
    struct Choice {
        int rank;
        Distance distance;
        double margin;
        IntervalHistogram bins;
    };
    std::optional<Choice> best;
    for (std::int64_t width = std::max<std::int64_t>(1, (wanted + 1) / 2); width <= 2 * wanted;
         ++width) {
        IntervalHistogram bins = centred_bins(period_us, width, least, top);
        if (bins.counts.size() > kHistogramMostBins) continue;
        const Margin margin_shown = margin_of(bins, period_us);
        const double margin = margin_shown.least;
        // Where the bins show one multiple, any width centres it.
        const bool divides = rounded % width == 0 || margin_shown.multiples <= 1;
        const int rank = (margin > 0.25 ? 0 : 4) + (divides ? 0 : 2) + (is_125(width) ? 0 : 1);
        const Distance distance{std::max(width, wanted), std::min(width, wanted)};
        const bool better =
            !best || rank < best->rank ||
            (rank == best->rank && (rank >= 4 ? margin > best->margin : distance < best->distance));
        if (better) best = Choice{rank, distance, margin, std::move(bins)};
    }
    return std::move(best->bins);
}

}  // namespace

std::int64_t round_up_125(std::int64_t value) {
    for (std::int64_t power = 1;; power *= 10) {
        for (std::int64_t step : {power, 2 * power, 5 * power}) {
            if (step >= value) return step;
        }
    }
}

std::uint64_t IntervalHistogram::binned() const {
    std::uint64_t total = longer;
    for (std::uint32_t count : counts) total += count;
    return total;
}

IntervalHistogram histogram_bins(const BinsFrom& from, std::int64_t resolution_us) {
    if (!from.p99_us || *from.p99_us <= 0 || resolution_us >= kLogResolutionUs) {
        IntervalHistogram histogram{};
        histogram.start_us = 0;
        histogram.bin_width_us = 1000;
        histogram.counts.assign(kHistogramSlots, 0);
        return histogram;
    }
    const std::int64_t top = std::min(*from.p99_us, kLongestMovingIntervalUs);
    const std::int64_t least = std::clamp<std::int64_t>(from.least_us.value_or(0), 0, top);
    const std::int64_t wanted =
        std::max<std::int64_t>(1, (top - least + kHistogramBinsWanted) / kHistogramBinsWanted);
    if (!from.period_us || !(*from.period_us >= 1)) {
        const std::int64_t width = round_up_125(wanted);
        return bins_on(0, width, least, top);
    }
    const double period_us = *from.period_us;
    if (static_cast<double>(wanted) < period_us) {
        return bins_under_period(period_us, wanted, least, top);
    }
    // Whole periods, their edges half a period off the multiples.
    const auto periods = static_cast<std::int64_t>(std::ceil(static_cast<double>(wanted) / period_us));
    const std::int64_t width = std::max<std::int64_t>(1, std::llround(static_cast<double>(periods) * period_us));
    return bins_on(std::llround(period_us / 2 + kHalfTickUs), width, least, top);
}

void count_intervals(const Stream& stream, IntervalHistogram& histogram) {
    std::fill(histogram.counts.begin(), histogram.counts.end(), 0);
    histogram.shared_stamps = 0;
    histogram.longer = 0;
    const bool zero_moves = is_moving_interval(0, stream.resolution_us);
    const std::span<const Report> reports = stream.reports;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const std::int64_t before = reports[i - 1].time_us;
        if (reports[i].time_us < before) continue;  // a step back
        const std::uint64_t d = length_between(before, reports[i].time_us);
        if (d == 0 && !zero_moves) {
            ++histogram.shared_stamps;
        } else {
            count_length(histogram, d, 1);
        }
    }
}

void count_length(IntervalHistogram& histogram, std::uint64_t length_us, std::uint32_t count) {
    if (length_us >= static_cast<std::uint64_t>(histogram.end_us())) {
        histogram.longer += count;
        return;
    }
    // Below end, so inside 64 bits; never below start_us, which is at most
    // the least moving interval.
    const std::int64_t bin =
        (static_cast<std::int64_t>(length_us) - histogram.start_us) / histogram.bin_width_us;
    histogram.counts[static_cast<std::size_t>(std::max<std::int64_t>(bin, 0))] += count;
}

}  // namespace mousewav
