#include "mousestat/figures/figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "polling/polling.h"

namespace mousewav {
namespace {

static_assert(kHistogramSlots == kMaxIntervalMs + 1,
              "the histogram shows the same slots as the polling estimate counts");

AxisFigures start_axis(std::int16_t value) { return AxisFigures{value, value, value}; }

void add_to_axis(AxisFigures& axis, std::int16_t value) {
    axis.sum += value;
    axis.min = std::min(axis.min, value);
    axis.max = std::max(axis.max, value);
}

// The moving intervals by length: slot d counts intervals of d ms.
struct MovingCounts {
    std::uint32_t slots[kLongestMovingMs + 1];
};

IntervalFigures moving_figures(const MovingCounts& counts) {
    IntervalFigures figures{};
    std::uint64_t sum_of_squares = 0;
    for (std::uint32_t d = 0; d <= kLongestMovingMs; ++d) {
        figures.count += counts.slots[d];
        figures.sum += std::uint64_t{counts.slots[d]} * d;
        sum_of_squares += std::uint64_t{counts.slots[d]} * d * d;
    }
    const std::uint32_t n = figures.count;
    if (n == 0) return figures;
    figures.mean = static_cast<double>(figures.sum) / n;
    // n^2 times the population variance, in whole numbers: at most
    // 32,767 * 32,767 * 100^2, far inside 64 bits.
    const std::uint64_t scaled_variance = n * sum_of_squares - figures.sum * figures.sum;
    figures.stdev = std::sqrt(static_cast<double>(scaled_variance)) / n;
    figures.median = nearest_rank(counts.slots, kLongestMovingMs + 1, n, 50);
    figures.p95 = nearest_rank(counts.slots, kLongestMovingMs + 1, n, 95);
    figures.p99 = nearest_rank(counts.slots, kLongestMovingMs + 1, n, 99);
    return figures;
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

double same_millisecond_percent(const LogFigures& figures) {
    if (figures.intervals == 0) return 0.0;
    return 100.0 * figures.histogram_ms[0] / figures.intervals;
}

LogFigures compute_figures(const MouseLog& log) {
    LogFigures figures{};
    const std::uint32_t count = record_count(log);
    const MouseRecord* records = log.records;
    figures.records = count;
    figures.last_time_ms = last_time_stamp(log);
    PollingHistogram polling{};
    figures.polling_interval_ms = estimate_polling_interval(log, polling);

    MovingCounts moving{};
    figures.vx = start_axis(records[0].vx);
    figures.vy = start_axis(records[0].vy);
    for (std::uint32_t i = 1; i < count; ++i) {
        add_to_axis(figures.vx, records[i].vx);
        add_to_axis(figures.vy, records[i].vy);
        if (records[i].time_ms < records[i - 1].time_ms) {
            ++figures.steps_back;
            continue;
        }
        const std::uint32_t d = records[i].time_ms - records[i - 1].time_ms;
        ++figures.intervals;
        if (d < kHistogramSlots) {
            ++figures.histogram_ms[d];
        } else {
            ++figures.longer;
        }
        if (d <= kLongestMovingMs) {
            ++moving.slots[d];
        } else {
            ++figures.rests;
        }
        figures.longest_interval_ms = std::max(figures.longest_interval_ms, d);
    }

    figures.interval_ms = moving_figures(moving);
    const std::uint32_t n = figures.interval_ms.count;
    const std::uint64_t sum = figures.interval_ms.sum;
    if (n > 0 && sum > 0) {
        figures.reports_per_second = 1000.0 * n / static_cast<double>(sum);
        figures.nearest_standard_hz = nearest_standard_rate(*figures.reports_per_second);
    }
    return figures;
}

InputFigures compute_input_figures(const Input& input) {
    InputFigures figures{};
    figures.kind = input.kind;
    if (input.kind == InputKind::mouse_log) {
        figures.log = compute_figures(*input.log);
        figures.polling = estimate_polling_period(*input.log);
        return figures;
    }
    figures.reports = compute_reports_figures(input.motions, input.metadata);
    std::vector<std::int64_t> times;
    times.reserve(input.motions.size());
    for (const Report& motion : input.motions) times.push_back(motion.time_us);
    figures.polling = estimate_polling_period(times.data(), times.size());
    return figures;
}

}  // namespace mousewav
