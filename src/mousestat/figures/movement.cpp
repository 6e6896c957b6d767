#include "mousestat/figures/movement.h"

#include <algorithm>
#include <cmath>

#include "polling/polling_rules.h"

namespace mousewav {
namespace {

// A report that ends a moving interval.
struct MovingReport {
    std::int64_t time_us;
    std::int64_t interval_us;
    double length;
};

double length_of(const Report& motion) {
    const auto dx = static_cast<double>(motion.dx);
    const auto dy = static_cast<double>(motion.dy);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

double counts_to_metres(double counts, std::uint32_t cpi) {
    return counts / static_cast<double>(cpi) * kMetresPerInch;
}

MotionFigures compute_movement(const Stream& stream, std::uint32_t window_ms) {
    const std::span<const Report> motions = stream.reports;
    MotionFigures figures{};
    figures.window_ms = window_ms;
    figures.net_x_counts = 0;
    figures.net_y_counts = 0;
    const auto add = [](std::optional<std::int64_t>& sum, std::int64_t value) {
        if (sum && __builtin_add_overflow(*sum, value, &*sum)) sum.reset();
    };
    std::vector<MovingReport> moving;
    moving.reserve(motions.size());
    bool after_moving = false;  // the report before ended a moving interval
    for (std::size_t i = 0; i < motions.size(); ++i) {
        const Report& motion = motions[i];
        const double length = length_of(motion);
        figures.distance_counts += length;
        add(figures.net_x_counts, motion.dx);
        add(figures.net_y_counts, motion.dy);
        if (i == 0) continue;
        const std::int64_t interval = interval_between(motions[i - 1].time_us, motion.time_us);
        // A report sharing the stamp of the one before (a batch, or two
        // records in one millisecond) moved in the same interval as it.
        const auto ticks = static_cast<std::uint64_t>(interval / stream.resolution_us);
        const bool ends_moving =
            interval == 0 ? after_moving
                          : interval > 0 && is_moving_interval(ticks, stream.resolution_us);
        after_moving = ends_moving;
        if (ends_moving) moving.push_back({motion.time_us, interval, length});
    }
    // After a step back the reports are no longer in time order; the
    // window needs them so.
    const auto earlier = [](const MovingReport& a, const MovingReport& b) {
        return a.time_us < b.time_us;
    };
    if (!std::is_sorted(moving.begin(), moving.end(), earlier)) {
        std::stable_sort(moving.begin(), moving.end(), earlier);
    }

    // Sums of lengths and intervals before each report, so that a window's
    // sums are two differences and rounding does not build up along it.
    std::vector<double> lengths_before(moving.size() + 1, 0.0);
    std::vector<std::int64_t> intervals_before(moving.size() + 1, 0);
    for (std::size_t k = 0; k < moving.size(); ++k) {
        lengths_before[k + 1] = lengths_before[k] + moving[k].length;
        // At most 100 ms each, at most 2^31 of them: far inside 64 bits.
        intervals_before[k + 1] = intervals_before[k] + moving[k].interval_us;
    }
    const std::int64_t window_us = std::int64_t{window_ms} * 1000;
    figures.speeds.reserve(moving.size());
    std::size_t first = 0;  // the first report inside the window
    for (std::size_t k = 0; k < moving.size(); ++k) {
        while (interval_between(moving[first].time_us, moving[k].time_us) >= window_us) ++first;
        const std::int64_t time = intervals_before[k + 1] - intervals_before[first];
        if (time == 0) continue;  // reports sharing one stamp, as a batch does
        const double speed =
            (lengths_before[k + 1] - lengths_before[first]) * 1e6 / static_cast<double>(time);
        figures.speeds.push_back({moving[k].time_us, speed});
        figures.peak_counts_per_s = std::max(figures.peak_counts_per_s.value_or(0.0), speed);
    }
    if (!moving.empty() && intervals_before.back() > 0) {
        figures.mean_counts_per_s =
            lengths_before.back() * 1e6 / static_cast<double>(intervals_before.back());
    }
    return figures;
}

}  // namespace mousewav
