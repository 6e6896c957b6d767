#include "mousestat/figures/movement.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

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
// stream's order. With totals given, every report passed on the way (the
// first too) adds its length to the distance and its counts to the net
// movement, and a step back is noted.
class MovingReports {
public:
    MovingReports(const Stream& stream, MotionFigures* totals)
        : reports_(stream.reports),
          resolution_us_(stream.resolution_us),
          // The moving intervals of more than 0 us, by is_moving_interval:
          // those of 0 ticks where it moves them, and those of 1 tick up to
          // the first past the longest.
          zero_ticks_moving_(is_moving_interval(0, resolution_us_)),
          moving_below_us_((kLongestMovingIntervalUs / resolution_us_ + 1) * resolution_us_),
          totals_(totals) {
        if (totals_ != nullptr && !reports_.empty()) add_to_totals(reports_[0], length_of(reports_[0]));
    }

    std::optional<MovingReport> next() {
        while (++at_ < reports_.size()) {
            const Report& motion = reports_[at_];
            const std::int64_t interval = interval_between(reports_[at_ - 1].time_us, motion.time_us);
            if (interval < 0) stepped_back_ = true;
            // A report sharing the stamp of the one before (a batch, or two
            // records in one millisecond) moved in the same interval as it.
            const bool ends_moving = interval == 0 ? after_moving_ : is_moving(interval);
            after_moving_ = ends_moving;
            if (totals_ == nullptr && !ends_moving) continue;
            const double length = length_of(motion);
            if (totals_ != nullptr) add_to_totals(motion, length);
            if (ends_moving) return MovingReport{motion.time_us, interval, length};
        }
        return std::nullopt;
    }

    // Whether a report came before the one ahead of it.
    bool stepped_back() const { return stepped_back_; }

private:
    // Whether an interval other than 0 is a moving one.
    bool is_moving(std::int64_t interval) const {
        if (interval <= 0) return false;
        return interval < resolution_us_ ? zero_ticks_moving_ : interval < moving_below_us_;
    }

    void add_to_totals(const Report& motion, double length) {
        const auto add = [](std::optional<std::int64_t>& sum, std::int64_t value) {
            if (sum && __builtin_add_overflow(*sum, value, &*sum)) sum.reset();
        };
        totals_->distance_counts += length;
        add(totals_->net_x_counts, motion.dx);
        add(totals_->net_y_counts, motion.dy);
    }

    std::span<const Report> reports_;
    std::int64_t resolution_us_;
    bool zero_ticks_moving_;
    std::int64_t moving_below_us_;
    MotionFigures* totals_;
    std::size_t at_ = 0;         // the report last looked at; the first ends no interval
    bool after_moving_ = false;  // the report before ended a moving interval
    bool stepped_back_ = false;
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

// The moving reports of one window, from its first to its last, in a ring
// that grows to the most a window has held: no allocation for each report.
class Window {
public:
    void push_back(const MovingReport& report) {
        if (size_ == ring_.size()) grow();
        ring_[(first_ + size_) & (ring_.size() - 1)] = report;
        ++size_;
    }
    const MovingReport& front() const { return ring_[first_]; }
    void pop_front() {
        first_ = (first_ + 1) & (ring_.size() - 1);
        --size_;
    }

private:
    void grow() {
        std::vector<MovingReport> larger(std::max<std::size_t>(16, 2 * ring_.size()));
        for (std::size_t i = 0; i < size_; ++i) larger[i] = ring_[(first_ + i) & (ring_.size() - 1)];
        ring_ = std::move(larger);
        first_ = 0;
    }

    std::vector<MovingReport> ring_;  // a power of two long
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

// The speeds, the peak and the mean over the moving reports in time order,
// as reports gives them. A window's length and time are differences of the
// sums before its last report and before its first, each sum added up
// report by report from the first, so that rounding does not build up
// along the stream; the window keeps only its own reports.
template <class Reports>
void add_speeds(Reports& reports, std::uint32_t window_ms, SpeedSamples samples,
                MotionFigures& figures) {
    const std::int64_t window_us = std::int64_t{window_ms} * 1000;
    double length_to_last = 0.0;
    double length_to_first = 0.0;
    // At most 100 ms each, at most 2^31 of them: far inside 64 bits.
    std::int64_t time_to_last = 0;
    std::int64_t time_to_first = 0;
    Window window;
    bool any = false;
    bool any_speed = false;
    double peak = 0.0;
    while (const std::optional<MovingReport> last = reports.next()) {
        any = true;
        length_to_last += last->length;
        time_to_last += last->interval_us;
        window.push_back(*last);
        while (interval_between(window.front().time_us, last->time_us) >= window_us) {
            length_to_first += window.front().length;
            time_to_first += window.front().interval_us;
            window.pop_front();
        }
        const std::int64_t time = time_to_last - time_to_first;
        if (time == 0) continue;  // reports sharing one stamp, as a batch does
        const double speed = (length_to_last - length_to_first) * 1e6 / static_cast<double>(time);
        if (samples == SpeedSamples::kept) figures.speeds.push_back({last->time_us, speed});
        peak = std::max(peak, speed);
        any_speed = true;
    }
    if (any_speed) figures.peak_counts_per_s = peak;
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
    MotionFigures figures{};
    figures.window_ms = window_ms;
    figures.net_x_counts = 0;
    figures.net_y_counts = 0;
    // Touched only as far as it is filled.
    if (samples == SpeedSamples::kept) figures.speeds.reserve(stream.reports.size());
    // One walk over the stream, which keeps the reports of one window only
    // (and, for the page, the speeds).
    MovingReports walk{stream, &figures};
    add_speeds(walk, window_ms, samples, figures);
    if (!walk.stepped_back()) return figures;
    // After a step back the reports are no longer in time order; the
    // window needs them so.
    figures.speeds.clear();
    figures.peak_counts_per_s.reset();
    figures.mean_counts_per_s.reset();
    std::vector<MovingReport> moving;
    for (MovingReports again{stream, nullptr}; const std::optional<MovingReport> next = again.next();) {
        moving.push_back(*next);
    }
    std::stable_sort(moving.begin(), moving.end(),
                     [](const MovingReport& a, const MovingReport& b) { return a.time_us < b.time_us; });
    SortedReports sorted{moving};
    add_speeds(sorted, window_ms, samples, figures);
    return figures;
}

}  // namespace mousewav
