#include "mousestat/figures/movement.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "polling/polling_rules.h"

namespace mousewav {
namespace {

double length_of(const Report& motion) {
    const auto dx = static_cast<double>(motion.dx);
    const auto dy = static_cast<double>(motion.dy);
    return std::sqrt(dx * dx + dy * dy);
}

// One report of the window: its time, and the length and the time of the
// moving reports summed from the first up to it.
struct WindowReport {
    std::int64_t time_us;
    double length_to;
    std::int64_t time_to;
};

// The reports of one window, from its first to its last, in a ring that
// grows to the most a window has held: no allocation for each report.
class Window {
public:
    void push_back(const WindowReport& report) {
        if (size_ == ring_.size()) grow();
        ring_[(first_ + size_) & mask_] = report;
        ++size_;
    }
    const WindowReport& front() const { return ring_[first_]; }
    void pop_front() {
        first_ = (first_ + 1) & mask_;
        --size_;
    }

private:
    void grow() {
        std::vector<WindowReport> larger(std::max<std::size_t>(16, 2 * ring_.size()));
        for (std::size_t i = 0; i < size_; ++i) larger[i] = ring_[(first_ + i) & mask_];
        ring_ = std::move(larger);
        mask_ = ring_.size() - 1;
        first_ = 0;
    }

    std::vector<WindowReport> ring_;  // a power of two long
    std::size_t mask_ = 0;            // its length - 1
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

// The speeds, the peak and the mean over the moving reports, given one by
// one in time order. A window's length and time are differences of the
// sums up to its last report and up to the report before its first, each
// sum added up report by report from the first, so that rounding does not
// build up along the stream. The sum up to the report before the first is
// the one kept with the last report that left the window: the same sum,
// added in the same order.
class Speeds {
public:
    // The speed at each report goes to samples where it is given.
    Speeds(std::uint32_t window_ms, std::vector<SpeedSample>* samples)
        : window_us_(std::int64_t{window_ms} * 1000), samples_(samples) {}

    // Inlined into the walk even though the step back calls it too: a call
    // for each report costs a fifth of the walk.
    [[gnu::always_inline]] void add(std::int64_t time_us, std::int64_t interval_us, double length) {
        length_to_last_ += length;
        time_to_last_ += interval_us;
        window_.push_back({time_us, length_to_last_, time_to_last_});
        // The window is at least a millisecond: the last report stays in it.
        while (interval_between(window_.front().time_us, time_us) >= window_us_) {
            length_to_first_ = window_.front().length_to;
            time_to_first_ = window_.front().time_to;
            window_.pop_front();
        }
        const std::int64_t time = time_to_last_ - time_to_first_;
        if (time == 0) return;  // reports sharing one stamp, as a batch does
        const double speed = (length_to_last_ - length_to_first_) * 1e6 / static_cast<double>(time);
        if (samples_ != nullptr) samples_->push_back({time_us, speed});
        peak_ = std::max(peak_, speed);
        any_speed_ = true;
    }

    // The peak and the mean into figures.
    void finish(MotionFigures& figures) const {
        if (any_speed_) figures.peak_counts_per_s = peak_;
        if (time_to_last_ > 0) {
            figures.mean_counts_per_s = length_to_last_ * 1e6 / static_cast<double>(time_to_last_);
        }
    }

private:
    std::int64_t window_us_;
    std::vector<SpeedSample>* samples_;
    Window window_;
    double length_to_last_ = 0.0;
    double length_to_first_ = 0.0;
    // At most 100 ms each, at most 2^31 of them: far inside 64 bits.
    std::int64_t time_to_last_ = 0;
    std::int64_t time_to_first_ = 0;
    double peak_ = 0.0;
    bool any_speed_ = false;
};

// Walks the reports of stream once, in file order, counting into walk all
// but its movement's speeds, and gives each report that ends a moving
// interval to on_moving(time_us, interval_us, length). Whether the walk
// stepped back.
template <class OnMoving>
bool walk_reports(const Stream& stream, StreamWalk& walk, OnMoving&& on_moving) {
    const std::span<const Report> reports = stream.reports;
    const std::int64_t tick = stream.resolution_us;
    const auto ticks = static_cast<std::uint64_t>(tick);
    const auto longest_moving = static_cast<std::uint64_t>(kLongestMovingIntervalUs / tick);
    const bool zero_ticks_moving = is_moving_interval(0, tick);
    MotionFigures& movement = walk.movement;
    if (reports.empty()) {
        movement.net_x_counts = 0;
        movement.net_y_counts = 0;
        return false;
    }
    // Every report (the first too) adds its length to the distance and its
    // counts to the sums, which are dropped once they pass 64 bits. The
    // counts are kept in locals while the walk lasts, where the compiler
    // can hold them in registers.
    double distance = length_of(reports[0]);
    std::int64_t net_x = reports[0].dx;
    std::int64_t net_y = reports[0].dy;
    bool x_fits = true;
    bool y_fits = true;
    std::int64_t least_dx = reports[0].dx;
    std::int64_t greatest_dx = reports[0].dx;
    std::int64_t least_dy = reports[0].dy;
    std::int64_t greatest_dy = reports[0].dy;
    std::uint32_t steps_back = 0;
    std::uint32_t shared_stamps = 0;
    std::uint32_t rests = 0;
    std::uint64_t longest = 0;
    bool part_ticks = false;  // an interval that is no whole number of ticks
    bool after_moving = false;  // the report before ended a moving interval
    std::vector<std::uint32_t> slots;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const Report& report = reports[i];
        const double length = length_of(report);
        distance += length;
        if (__builtin_add_overflow(net_x, report.dx, &net_x)) x_fits = false;
        if (__builtin_add_overflow(net_y, report.dy, &net_y)) y_fits = false;
        least_dx = std::min(least_dx, report.dx);
        greatest_dx = std::max(greatest_dx, report.dx);
        least_dy = std::min(least_dy, report.dy);
        greatest_dy = std::max(greatest_dy, report.dy);
        const std::int64_t before = reports[i - 1].time_us;
        if (report.time_us < before) {
            ++steps_back;
            after_moving = false;
            continue;
        }
        const std::uint64_t length_us = length_between(before, report.time_us);
        // In ticks; each resolution that the inputs have divided by as a
        // constant, which the compiler turns into a multiplication: a
        // division for each report takes longer than the rest of its step.
        const std::uint64_t d = ticks == kReportsResolutionUs ? length_us
                                : ticks == kLogResolutionUs   ? length_us / kLogResolutionUs
                                                              : length_us / ticks;
        part_ticks |= d * ticks != length_us;
        longest = std::max(longest, d);
        // is_moving_interval(d, tick), with its bounds taken out of the loop.
        const bool moving = d <= longest_moving && (d > 0 || zero_ticks_moving);
        if (moving) {
            if (d >= slots.size()) slots.resize(static_cast<std::size_t>(d) + 1, 0);
            ++slots[static_cast<std::size_t>(d)];
        } else if (d == 0) {
            ++shared_stamps;
        } else {
            ++rests;
        }
        // A report sharing the stamp of the one before (a batch, or two
        // records in one millisecond) moved in the same interval as it.
        after_moving = length_us == 0 ? after_moving : moving;
        if (after_moving) on_moving(report.time_us, static_cast<std::int64_t>(length_us), length);
    }
    movement.distance_counts = distance;
    if (x_fits) movement.net_x_counts = net_x;
    if (y_fits) movement.net_y_counts = net_y;
    walk.least_dx = least_dx;
    walk.greatest_dx = greatest_dx;
    walk.least_dy = least_dy;
    walk.greatest_dy = greatest_dy;
    walk.steps_back = steps_back;
    walk.shared_stamps = shared_stamps;
    walk.rests = rests;
    walk.longest_interval = longest;
    walk.whole_ticks = !part_ticks;
    walk.slots = std::move(slots);
    return steps_back > 0;
}

}  // namespace

double counts_to_metres(double counts, std::uint32_t cpi) {
    return counts / static_cast<double>(cpi) * kMetresPerInch;
}

StreamWalk walk_stream(const Stream& stream, std::uint32_t window_ms, SpeedSamples samples) {
    StreamWalk walk{};
    MotionFigures& movement = walk.movement;
    movement.window_ms = window_ms;
    // Touched only as far as it is filled.
    if (samples == SpeedSamples::kept) movement.speeds.reserve(stream.reports.size());
    std::vector<SpeedSample>* kept = samples == SpeedSamples::kept ? &movement.speeds : nullptr;
    Speeds speeds{window_ms, kept};
    const bool stepped_back = walk_reports(
        stream, walk, [&speeds](std::int64_t time_us, std::int64_t interval_us, double length) {
            speeds.add(time_us, interval_us, length);
        });
    if (!stepped_back) {
        speeds.finish(movement);
        return walk;
    }
    // After a step back the reports are no longer in time order; the
    // window needs them so.
    struct MovingReport {
        std::int64_t time_us;
        std::int64_t interval_us;
        double length;
    };
    std::vector<MovingReport> moving;
    StreamWalk again{};
    walk_reports(stream, again, [&moving](std::int64_t time_us, std::int64_t interval_us, double length) {
        moving.push_back({time_us, interval_us, length});
    });
    std::stable_sort(moving.begin(), moving.end(),
                     [](const MovingReport& a, const MovingReport& b) { return a.time_us < b.time_us; });
    movement.speeds.clear();
    Speeds sorted{window_ms, kept};
    for (const MovingReport& report : moving) sorted.add(report.time_us, report.interval_us, report.length);
    sorted.finish(movement);
    return walk;
}

MotionFigures compute_movement(const Stream& stream, std::uint32_t window_ms,
                               SpeedSamples samples) {
    return walk_stream(stream, window_ms, samples).movement;
}

}  // namespace mousewav
