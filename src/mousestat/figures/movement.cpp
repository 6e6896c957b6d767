#include "mousestat/figures/movement.h"

#include <algorithm>
#include <cmath>
#include <span>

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

// The reports of a stream that end a moving interval, one by one, in the
// stream's order.
class MovingReports {
public:
    explicit MovingReports(const Stream& stream) : stream_(stream) {}

    std::optional<MovingReport> next() {
        const std::span<const Report> motions = stream_.reports;
        while (++at_ < motions.size()) {
            const Report& motion = motions[at_];
            const std::int64_t interval = interval_between(motions[at_ - 1].time_us, motion.time_us);
            // A report sharing the stamp of the one before (a batch, or two
            // records in one millisecond) moved in the same interval as it.
            const auto ticks = static_cast<std::uint64_t>(interval / stream_.resolution_us);
            const bool ends_moving =
                interval == 0 ? after_moving_
                              : interval > 0 && is_moving_interval(ticks, stream_.resolution_us);
            after_moving_ = ends_moving;
            if (ends_moving) return MovingReport{motion.time_us, interval, length_of(motion)};
        }
        return std::nullopt;
    }

private:
    const Stream& stream_;
    std::size_t at_ = 0;        // the report last looked at; the first ends no interval
    bool after_moving_ = false;  // the report before ended a moving interval
};

// The same from a list of them in time order.
class SortedReports {
public:
    explicit SortedReports(const std::vector<MovingReport>& reports) : reports_(reports) {}

    std::optional<MovingReport> next() {
        if (at_ == reports_.size()) return std::nullopt;
        return reports_[at_++];
    }

private:
    const std::vector<MovingReport>& reports_;
    std::size_t at_ = 0;
};

// The speeds, the peak and the mean over the moving reports in time order,
// which lead and trail each give from the first. A window's length and
// time are differences of the sums before its last report and before its
// first, each sum added up report by report from the first, so that
// rounding does not build up along the stream.
template <class Reports>
void add_speeds(Reports lead, Reports trail, std::uint32_t window_ms, SpeedSamples samples,
                MotionFigures& figures) {
    const std::int64_t window_us = std::int64_t{window_ms} * 1000;
    double length_to_last = 0.0;
    double length_to_first = 0.0;
    // At most 100 ms each, at most 2^31 of them: far inside 64 bits.
    std::int64_t time_to_last = 0;
    std::int64_t time_to_first = 0;
    std::optional<MovingReport> first = trail.next();  // the first report inside the window
    bool any = false;
    while (const std::optional<MovingReport> last = lead.next()) {
        any = true;
        length_to_last += last->length;
        time_to_last += last->interval_us;
        while (interval_between(first->time_us, last->time_us) >= window_us) {
            length_to_first += first->length;
            time_to_first += first->interval_us;
            first = trail.next();
        }
        const std::int64_t time = time_to_last - time_to_first;
        if (time == 0) continue;  // reports sharing one stamp, as a batch does
        const double speed = (length_to_last - length_to_first) * 1e6 / static_cast<double>(time);
        if (samples == SpeedSamples::kept) figures.speeds.push_back({last->time_us, speed});
        figures.peak_counts_per_s = std::max(figures.peak_counts_per_s.value_or(0.0), speed);
    }
    if (any && time_to_last > 0) {
        figures.mean_counts_per_s = length_to_last * 1e6 / static_cast<double>(time_to_last);
    }
}

}  // namespace

double counts_to_metres(double counts, std::uint32_t cpi) {
    return counts / static_cast<double>(cpi) * kMetresPerInch;
}

MotionFigures compute_movement(const Stream& stream, std::uint32_t window_ms,
                               SpeedSamples samples) {
    const std::span<const Report> motions = stream.reports;
    MotionFigures figures{};
    figures.window_ms = window_ms;
    figures.net_x_counts = 0;
    figures.net_y_counts = 0;
    const auto add = [](std::optional<std::int64_t>& sum, std::int64_t value) {
        if (sum && __builtin_add_overflow(*sum, value, &*sum)) sum.reset();
    };
    bool in_order = true;
    for (std::size_t i = 0; i < motions.size(); ++i) {
        const Report& motion = motions[i];
        figures.distance_counts += length_of(motion);
        add(figures.net_x_counts, motion.dx);
        add(figures.net_y_counts, motion.dy);
        if (i > 0 && motion.time_us < motions[i - 1].time_us) in_order = false;
    }
    // Touched only as far as it is filled.
    if (samples == SpeedSamples::kept) figures.speeds.reserve(motions.size());
    if (in_order) {
        // The window's first report is found by a second walk over the
        // stream, a few reports behind, so that nothing is kept per report.
        add_speeds(MovingReports{stream}, MovingReports{stream}, window_ms, samples, figures);
        return figures;
    }
    // After a step back the reports are no longer in time order; the
    // window needs them so.
    std::vector<MovingReport> moving;
    for (MovingReports walk{stream}; const std::optional<MovingReport> next = walk.next();) {
        moving.push_back(*next);
    }
    std::stable_sort(moving.begin(), moving.end(),
                     [](const MovingReport& a, const MovingReport& b) { return a.time_us < b.time_us; });
    add_speeds(SortedReports{moving}, SortedReports{moving}, window_ms, samples, figures);
    return figures;
}

}  // namespace mousewav
