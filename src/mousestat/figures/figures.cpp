#include "mousestat/figures/figures.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "polling/polling.h"

namespace mousewav {
namespace {

// A whole number of up to 128 bits, as two words: n times a sum of squares
// of up to 2^21 intervals of up to 100,000 us passes 64 bits.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

Wide wide_product(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHalf = 0xFFFF'FFFF;
    const std::uint64_t low_low = (a & kHalf) * (b & kHalf);
    const std::uint64_t high_low = (a >> 32) * (b & kHalf);
    const std::uint64_t low_high = (a & kHalf) * (b >> 32);
    const std::uint64_t high_high = (a >> 32) * (b >> 32);
    // At most (2^32 - 1)^2 + 2 (2^32 - 1): it fits.
    const std::uint64_t middle = (low_low >> 32) + (high_low & kHalf) + low_high;
    return Wide{high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kHalf)};
}

// a - b, for a >= b.
Wide wide_difference(const Wide& a, const Wide& b) {
    return Wide{a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// The nearest double, rounded once: beyond 64 bits the bits shifted out
// are kept as one sticky bit below those the conversion rounds away.
double to_double(const Wide& value) {
    if (value.high == 0) return static_cast<double>(value.low);
    const int shift = 64 - std::countl_zero(value.high);
    const std::uint64_t top =
        shift == 64 ? value.high : (value.high << (64 - shift)) | (value.low >> shift);
    const std::uint64_t dropped = shift == 64 ? value.low : value.low << (64 - shift);
    // Times 2^shift, exactly: the power of two made from its exponent's bits.
    const double power = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52);
    return static_cast<double>(top | (dropped != 0 ? 1 : 0)) * power;
}

// The moving intervals by length: slot d counts intervals of d ticks.
MovingIntervals moving_figures(const std::vector<std::uint32_t>& slots) {
    MovingIntervals figures{};
    std::uint64_t sum_of_squares = 0;  // at most 2^21 * 100,000^2: inside 64 bits
    const auto count = static_cast<std::uint32_t>(slots.size());
    for (std::uint32_t d = 0; d < count; ++d) {
        if (slots[d] == 0) continue;
        if (!figures.min) figures.min = d;
        figures.max = d;
        figures.count += slots[d];
        figures.sum += std::uint64_t{slots[d]} * d;
        sum_of_squares += std::uint64_t{slots[d]} * d * d;
    }
    const std::uint32_t n = figures.count;
    if (n == 0) return figures;
    figures.mean = static_cast<double>(figures.sum) / n;
    // n^2 times the population variance, exactly in whole numbers, so that
    // the one rounding is that to a double.
    const Wide scaled_variance = wide_difference(wide_product(n, sum_of_squares),
                                                 wide_product(figures.sum, figures.sum));
    figures.stdev = std::sqrt(to_double(scaled_variance)) / n;
    figures.median = nearest_rank(slots.data(), count, n, 50);
    figures.p95 = nearest_rank(slots.data(), count, n, 95);
    figures.p99 = nearest_rank(slots.data(), count, n, 99);
    return figures;
}

std::optional<std::uint64_t> count_of(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
    return value;
}

// A mouse log's stream as the records mousewav reads.
std::unique_ptr<MouseLog> records_of(const Stream& stream) {
    // Only the first count records are read: the rest is left as it is.
    auto log = std::make_unique_for_overwrite<MouseLog>();
    std::uint32_t count = 0;
    for (const Report& report : stream.reports) {
        log->records[count++] =
            MouseRecord{static_cast<std::uint32_t>(report.time_us / stream.resolution_us),
                        static_cast<std::int16_t>(report.dx), static_cast<std::int16_t>(report.dy)};
    }
    log->length = count * static_cast<std::uint32_t>(sizeof(MouseRecord));
    return log;
}

PollingPeriod polling_of_reports(std::span<const Report> reports) {
    return estimate_polling_period(reports);
}

// Counts the intervals that walk counted into histogram from its slots,
// where they hold them: every interval a whole number of ticks, and every
// rest at or past the bins' end or its length kept (a walk in pieces).
// False where they do not, and the stream must be walked again.
bool count_from_slots(const StreamWalk& walk, std::int64_t tick, IntervalHistogram& histogram) {
    const bool rests_kept = walk.rest_ticks.size() == walk.rests;
    const std::int64_t first_rest_us = (kLongestMovingIntervalUs / tick + 1) * tick;
    if (!walk.whole_ticks || (!rests_kept && histogram.end_us() > first_rest_us)) return false;
    std::fill(histogram.counts.begin(), histogram.counts.end(), 0);
    histogram.shared_stamps = walk.shared_stamps;
    histogram.longer = 0;
    if (rests_kept) {
        for (const std::uint64_t rest : walk.rest_ticks) {
            count_length(histogram, rest * static_cast<std::uint64_t>(tick), 1);
        }
    } else {
        histogram.longer = walk.rests;  // every one at or past the bins' end
    }
    const std::vector<std::uint32_t>& slots = walk.slots;
    for (std::size_t d = 0; d < slots.size(); ++d) {
        if (slots[d] != 0) count_length(histogram, d * static_cast<std::uint64_t>(tick), slots[d]);
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> nearest_rank(const std::uint32_t* counts, std::uint32_t slots,
                                          std::uint32_t n, std::uint32_t percent) {
    if (n == 0) return std::nullopt;
    // ceil(percent * n / 100), at least 1 for any percent above 0.
    const std::uint64_t rank = std::max<std::uint64_t>((std::uint64_t{percent} * n + 99) / 100, 1);
    std::uint64_t seen = 0;
    for (std::uint32_t v = 0; v < slots; ++v) {
        seen += counts[v];
        if (seen >= rank) return v;
    }
    return slots - 1;  // only when the counts add up to less than n
}

BinsFrom bins_from(const Figures& figures) {
    const std::int64_t tick = figures.resolution_us;
    BinsFrom from{};
    if (figures.moving.min) from.least_us = *figures.moving.min * tick;
    if (figures.moving.p99) from.p99_us = *figures.moving.p99 * tick;
    if (has_period(figures.polling)) from.period_us = figures.polling.period_us;
    return from;
}

double zero_interval_percent(const Figures& figures) {
    if (figures.intervals == 0) return 0.0;
    return 100.0 * figures.zero_intervals / figures.intervals;
}

void count_input_intervals(const Input& input, IntervalHistogram& histogram) {
    if (input.summary && count_from_slots(input.summary->walk, input.resolution_us, histogram)) return;
    count_intervals(input.stream(), histogram);
}

Figures compute_figures(const Input& input, std::uint32_t window_ms, const SpeedPlot& plot,
                        MotionFigures* movement) {
    const Stream stream = input.stream();
    const std::span<const Report> reports = stream.reports;
    const std::int64_t tick = stream.resolution_us;
    // A reports file read in pieces holds none of its reports, but what the
    // figures take of them.
    const StreamSummary* const summary = input.summary ? &*input.summary : nullptr;
    Figures figures{};
    figures.resolution_us = tick;
    if (summary != nullptr) {
        figures.reports = summary->reports;
        figures.first_time = summary->first_time_us / tick;
        figures.last_time = summary->last_time_us / tick;
    } else {
        figures.reports = static_cast<std::uint32_t>(reports.size());
        figures.first_time = reports.front().time_us / tick;
        figures.last_time = reports.back().time_us / tick;
    }

    // One walk over the stream for the intervals, the axes and the
    // movement, or the one made as it was read.
    StreamWalk own;
    if (summary == nullptr) own = walk_stream(stream, window_ms, plot);
    const StreamWalk& walk = summary != nullptr ? summary->walk : own;
    const std::vector<std::uint32_t>& slots = walk.slots;
    figures.intervals = figures.reports - 1 - walk.steps_back;
    figures.steps_back = walk.steps_back;
    figures.shared_stamps = walk.shared_stamps;
    figures.rests = walk.rests;
    figures.longest_interval = walk.longest_interval;
    // An interval of 0 is a moving one (slot 0) or a shared stamp, as the
    // stamps' resolution says.
    figures.zero_intervals = (slots.empty() ? 0 : slots[0]) + walk.shared_stamps;
    // The sum of an axis is the net movement along it.
    figures.vx = AxisFigures{walk.movement.net_x_counts, walk.least_dx, walk.greatest_dx};
    figures.vy = AxisFigures{walk.movement.net_y_counts, walk.least_dy, walk.greatest_dy};
    figures.moving = moving_figures(slots);
    if (figures.moving.sum > 0) {
        const auto ticks_per_second = static_cast<double>(1'000'000 / tick);
        figures.reports_per_second =
            ticks_per_second * static_cast<double>(figures.moving.count + figures.shared_stamps) /
            static_cast<double>(figures.moving.sum);
        figures.nearest_standard_hz = nearest_standard_rate(*figures.reports_per_second);
    }
    if (input.kind == InputKind::mouse_log) {
        // mousewav's own estimates, from the records as it reads them: its
        // polling interval, and the period by the millisecond rules.
        // The records as loaded where the input holds them all, else
        // those left of them.
        std::unique_ptr<MouseLog> cut;
        const MouseLog* log = input.log.get();
        if (log == nullptr) {
            cut = records_of(stream);
            log = cut.get();
        }
        PollingHistogram histogram{};
        figures.mousewav_interval_ms = estimate_polling_interval(*log, histogram);
        figures.polling = estimate_polling_period(*log);
        // Where the log cannot tell, or was merged, the reports file beside
        // it tells the polling figures.
        if (input.beside) {
            const bool merged = input.beside->metadata.value(kMergeKey) == "yes";
            if (merged || figures.polling.verdict == PeriodVerdict::log_cannot_tell) {
                figures.polling = polling_of_reports(input.beside->motions);
                figures.polling_source = input.beside->name;
                // A merged log's records are not the reports: the figures,
                // where the file measured them, are the file's alone.
                if (merged) figures.polling.verdict = PeriodVerdict::merged;
            }
        }
    } else {
        figures.polling = summary != nullptr ? summary->polling : polling_of_reports(reports);
    }
    figures.histogram = histogram_bins(bins_from(figures), tick);
    // From the slots where they hold every interval: the stream need not
    // be walked again.
    if (!count_from_slots(walk, tick, figures.histogram)) count_intervals(stream, figures.histogram);
    if (input.kind == InputKind::reports_file) {
        figures.jitter = jitter_histogram(slots, tick, figures.polling);
    }
    figures.dropped_gaps = count_of(input.metadata.value(kDroppedGapsKey));
    figures.batched = count_of(input.metadata.value(kBatchedKey));
    // Moved out of the walk made here (its speeds may be many), copied from
    // the one made as the file was read (which keeps none).
    if (movement != nullptr && summary != nullptr) *movement = walk.movement;
    if (movement != nullptr && summary == nullptr) *movement = std::move(own.movement);
    return figures;
}

}  // namespace mousewav
