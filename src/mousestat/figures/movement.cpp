#include "mousestat/figures/movement.h"

#include <algorithm>
#include <climits>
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

// A ring of the reports of a window: its places, a power of two of them.
struct Ring {
    WindowReport* places;
    std::size_t mask;  // the number of places - 1
};

// The ring of size reports from first in ring, in storage, moved to the
// start of a ring twice as long, which then is storage. A call of its own,
// out of the walk's loop, and given no pointer to the speeds, so that their
// values can stay in registers.
[[gnu::noinline, gnu::cold]] Ring grown(std::vector<WindowReport>& storage, Ring ring,
                                        std::size_t first, std::size_t size) {
    std::vector<WindowReport> larger(std::max<std::size_t>(16, 2 * (ring.mask + 1)));
    for (std::size_t i = 0; i < size; ++i) larger[i] = ring.places[(first + i) & ring.mask];
    storage = std::move(larger);
    return Ring{storage.data(), storage.size() - 1};
}

// How many speeds the walk made for the page keeps at once before it adds
// them to the speed plot's columns: 16 KB, which stay in the cache and
// are written again each time, so that no memory for a speed at each
// report is touched.
constexpr std::size_t kSpeedsAtOnce = 1024;

// Adds the speeds from first to end to the bands of their columns over
// span. Out of the walk's loop, where it stops as for a ring that grows.
[[gnu::noinline]] void add_to_bands(const SpeedSample* first, const SpeedSample* end,
                                    const TimeSpan& span, std::vector<SpeedBand>& bands) {
    ColumnCursor column_at{span, static_cast<std::uint32_t>(bands.size())};
    for (const SpeedSample* speed = first; speed != end; ++speed) {
        SpeedBand& band = bands[column_at(speed->time_us)];
        band.least = std::min(band.least, speed->counts_per_s);
        band.greatest = std::max(band.greatest, speed->counts_per_s);
    }
}

// Where the speeds go where they are kept: into the places from first to
// end, which are added to the bands over span each time they are full and
// at finish().
struct SpeedsKept {
    SpeedSample* first;
    SpeedSample* end;
    TimeSpan span;
    std::vector<SpeedBand>* bands;
};

// The speeds, the peak and the mean over the moving reports, given one by
// one in time order. A window's length and time are differences of the
// sums up to its last report and up to the report before its first, each
// sum added up report by report from the first, so that rounding does not
// build up along the stream. The sum up to the report before the first is
// the one kept with the last report that left the window: the same sum,
// added in the same order. The reports of the window are kept in a ring
// that grows to the most a window has held: no allocation for each report.
// The speeds themselves are kept only where kKept (for the page): the
// walks that give only the peak and the mean are compiled apart, with no
// test for each report of whether they are kept.
template <bool kKept>
class Speeds {
public:
    // storage holds the window's ring; where kKept the speeds go to kept.
    Speeds(std::uint32_t window_ms, std::vector<WindowReport>& storage, const SpeedsKept& kept = {})
        : window_us_(std::uint64_t{window_ms} * 1000), storage_(&storage), kept_(kept),
          samples_(kept.first) {}

    // Whether the walk must stop before another report: the window's ring
    // must grow, or the speeds kept must go to their columns.
    bool full() const {
        if constexpr (kKept) {
            if (samples_ == kept_.end) return true;
        }
        return room_ == 0;
    }
    void grow() {
        if (room_ == 0) {
            const std::size_t size = ring_.mask + 1 - room_;
            ring_ = grown(*storage_, ring_, first_, size);
            first_ = 0;
            last_ = size;
            room_ = ring_.mask + 1 - size;
        }
        if constexpr (kKept) {
            if (samples_ == kept_.end) add_kept();
        }
    }

    // The speed at the report at time_us, moved length in interval_us;
    // not full(). Inlined into the walk even though the step back calls it
    // too: a call for each report costs a fifth of the walk.
    [[gnu::always_inline]] void add(std::int64_t time_us, std::int64_t interval_us, double length) {
        length_to_last_ += length;
        time_to_last_ += interval_us;
        ring_.places[last_] = {time_us, length_to_last_, time_to_last_};
        last_ = (last_ + 1) & ring_.mask;
        --room_;
        // The window is at least a millisecond: the last report stays in it.
        // The reports come in time order, so that no report of the window
        // is later than time_us. (The walk in file order of reports that
        // step back, whose speeds are walked again in time order, can only
        // take out more.)
        while (length_between(ring_.places[first_].time_us, time_us) >= window_us_) {
            length_to_first_ = ring_.places[first_].length_to;
            time_to_first_ = ring_.places[first_].time_to;
            first_ = (first_ + 1) & ring_.mask;
            ++room_;
        }
        const std::int64_t time = time_to_last_ - time_to_first_;
        if (time == 0) return;  // reports sharing one stamp, as a batch does
        const double speed = (length_to_last_ - length_to_first_) * 1e6 / static_cast<double>(time);
        if constexpr (kKept) *samples_++ = {time_us, speed};
        // No speed is negative: a peak below 0 is one of no speed.
        peak_ = std::max(peak_, speed);
    }

    // The place after the last speed kept and not yet added to the columns.
    SpeedSample* samples_end() const { return samples_; }

    // The peak and the mean into figures; the speeds kept to their columns.
    void finish(MotionFigures& figures) {
        if (peak_ >= 0.0) figures.peak_counts_per_s = peak_;
        if (time_to_last_ > 0) {
            figures.mean_counts_per_s = length_to_last_ * 1e6 / static_cast<double>(time_to_last_);
        }
        if constexpr (kKept) add_kept();
    }

private:
    void add_kept() {
        add_to_bands(kept_.first, samples_, kept_.span, *kept_.bands);
        samples_ = kept_.first;
    }

    std::uint64_t window_us_;
    double peak_ = -1.0;
    std::vector<WindowReport>* storage_;
    SpeedsKept kept_;
    SpeedSample* samples_;  // the place for the next speed kept
    Ring ring_{nullptr, std::size_t(-1)};  // none at first: no place
    std::size_t first_ = 0;  // the place of the window's first report
    std::size_t last_ = 0;   // the place after its last
    std::size_t room_ = 0;   // the places free
    // At most 100 ms each, at most 2^31 of them: far inside 64 bits.
    std::int64_t time_to_last_ = 0;
    double length_to_last_ = 0.0;
    std::int64_t time_to_first_ = 0;
    double length_to_first_ = 0.0;
};

// The axes as far as a walk has gone: the least and greatest dx and dy,
// and their sums, empty once one has passed 64 bits.
struct AxesSoFar {
    std::optional<std::int64_t> net_x = 0;
    std::optional<std::int64_t> net_y = 0;
    std::int64_t least_dx = 0;
    std::int64_t greatest_dx = 0;
    std::int64_t least_dy = 0;
    std::int64_t greatest_dy = 0;
    bool started = false;
};

// sum with one axis of reports added, empty where it passes 64 bits on
// the way, added up with a test at each report.
std::optional<std::int64_t> tested_sum(std::int64_t sum, std::span<const Report> reports,
                                       std::int64_t Report::*axis) {
    for (const Report& report : reports) {
        if (__builtin_add_overflow(sum, report.*axis, &sum)) return std::nullopt;
    }
    return sum;
}

// Whether no sum from from of count values from least to greatest passes
// 64 bits.
bool sum_fits(std::int64_t from, std::uint64_t count, std::int64_t least, std::int64_t greatest) {
    const std::uint64_t most = std::max(least < 0 ? 0 - static_cast<std::uint64_t>(least) : 0,
                                        greatest > 0 ? static_cast<std::uint64_t>(greatest) : 0);
    const std::uint64_t start = from < 0 ? 0 - static_cast<std::uint64_t>(from)
                                         : static_cast<std::uint64_t>(from);
    const auto room = static_cast<std::uint64_t>(INT64_MAX);
    return start <= room && (most == 0 || count <= (room - start) / most);
}

// The sum so far with the piece's axis added: its sum without a test where
// none of its values can pass 64 bits from there (sum_fits), else tested.
std::optional<std::int64_t> sum_on(std::optional<std::int64_t> so_far, std::uint64_t piece_sum,
                                   std::span<const Report> piece, std::int64_t least,
                                   std::int64_t greatest, std::int64_t Report::*axis) {
    if (!so_far) return std::nullopt;
    if (sum_fits(*so_far, piece.size(), least, greatest)) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(*so_far) + piece_sum);
    }
    return tested_sum(*so_far, piece, axis);
}

// The axes of a piece of the reports (the first report too) added to
// axes. A loop of their own: in the walk's loop their six values would
// leave too few registers for the rest, which then go to the stack and
// back for each report. The sums are added without a test, wrapping past
// 64 bits, which they cannot do where as many counts as there are reports
// of the largest size cannot (a log's counts are of 16 bits): then they are
// exact, else they are added again with a test at each report, from the
// sum so far, so that a sum that passes 64 bits anywhere along the stream
// is empty however the stream is cut into pieces.
void walk_axes(std::span<const Report> reports, AxesSoFar& axes) {
    if (reports.empty()) return;
    if (!axes.started) {
        axes.least_dx = axes.greatest_dx = reports[0].dx;
        axes.least_dy = axes.greatest_dy = reports[0].dy;
        axes.started = true;
    }
    std::uint64_t net_x = 0;
    std::uint64_t net_y = 0;
    std::int64_t least_dx = reports[0].dx;
    std::int64_t greatest_dx = reports[0].dx;
    std::int64_t least_dy = reports[0].dy;
    std::int64_t greatest_dy = reports[0].dy;
    for (const Report& report : reports) {
        net_x += static_cast<std::uint64_t>(report.dx);
        net_y += static_cast<std::uint64_t>(report.dy);
        least_dx = std::min(least_dx, report.dx);
        greatest_dx = std::max(greatest_dx, report.dx);
        least_dy = std::min(least_dy, report.dy);
        greatest_dy = std::max(greatest_dy, report.dy);
    }
    axes.net_x = sum_on(axes.net_x, net_x, reports, least_dx, greatest_dx, &Report::dx);
    axes.net_y = sum_on(axes.net_y, net_y, reports, least_dy, greatest_dy, &Report::dy);
    axes.least_dx = std::min(axes.least_dx, least_dx);
    axes.greatest_dx = std::max(axes.greatest_dx, greatest_dx);
    axes.least_dy = std::min(axes.least_dy, least_dy);
    axes.greatest_dy = std::max(axes.greatest_dy, greatest_dy);
}

// The axes into walk.
void finish_axes(const AxesSoFar& axes, StreamWalk& walk) {
    walk.movement.net_x_counts = axes.net_x;
    walk.movement.net_y_counts = axes.net_y;
    walk.least_dx = axes.least_dx;
    walk.greatest_dx = axes.greatest_dx;
    walk.least_dy = axes.least_dy;
    walk.greatest_dy = axes.greatest_dy;
}

// The slots of a walk: as many at first as a page holds, or as the longest
// moving interval needs where that is fewer (a log's 101), and grown out of
// the loop where an interval needs more.
constexpr std::size_t kFirstSlots = 1024;
static_assert(kFirstSlots > kLongestMovingIntervalUs / kLogResolutionUs);

// The slots grown to hold slot d, as far as longest_moving at most; their
// first.
[[gnu::noinline, gnu::cold]] std::uint32_t* grown_slots(std::vector<std::uint32_t>& slots,
                                                        std::uint64_t d,
                                                        std::uint64_t longest_moving) {
    const std::uint64_t wanted = std::max<std::uint64_t>(d + 1, 2 * slots.size());
    slots.resize(static_cast<std::size_t>(std::min(wanted, longest_moving + 1)), 0);
    return slots.data();
}

// What a walk over the reports has counted, as far as it has gone.
struct WalkCounts {
    std::size_t next = 1;         // the report to walk next
    std::int64_t before = 0;      // the stamp of the report before it
    double distance = 0.0;        // every report's length so far
    std::uint32_t steps_back = 0;
    std::uint32_t shared_stamps = 0;
    std::uint32_t rests = 0;
    std::uint64_t longest = 0;
    bool part_ticks = false;    // an interval that is no whole number of ticks
    bool after_moving = false;  // the report before ended a moving interval
    std::uint32_t* slot = nullptr;  // the first of the slots
    std::uint64_t slot_count = 0;
    std::uint64_t wanted_slot = 0;  // where the walk stopped for the slots to grow
    // Where the walk keeps the rests' lengths: whether it stopped after one,
    // whose length is then rest_ticks.
    bool rest_taken = false;
    std::uint64_t rest_ticks = 0;
};

// Walks on from counts.next, giving each report that ends a moving
// interval to to.add(time_us, interval_us, length), up to the last report
// or to one before which to is full() or the slots must grow, which is
// then counts.next, or where kKeepRests to the one after a rest. A
// function of its own, which calls none and keeps its values in copies of
// its own: around a call, or where a pointer to them could be written
// through, the compiler would move them to the stack and back for every
// report. kTick is the stream's resolution where the walk is made for it,
// which the compiler then turns the division by into a multiplication (a
// log's) or none (a reports file's), or 0 for any resolution: a division
// for each report takes longer than the rest of its step.
template <std::int64_t kTick, bool kKeepRests, class Taker>
[[gnu::noinline]] void walk_on(std::span<const Report> reports, std::uint64_t ticks,
                               WalkCounts& counts, Taker& taker) {
    if (kTick != 0) ticks = kTick;
    const auto tick = static_cast<std::int64_t>(ticks);
    const auto longest_moving = static_cast<std::uint64_t>(kLongestMovingIntervalUs / tick);
    const bool zero_ticks_moving = is_moving_interval(0, tick);
    Taker to = taker;
    const Report* report = reports.data() + counts.next;
    const Report* const end = reports.data() + reports.size();
    std::int64_t before = counts.before;
    double distance = counts.distance;
    std::uint32_t steps_back = counts.steps_back;
    std::uint32_t shared_stamps = counts.shared_stamps;
    std::uint32_t rests = counts.rests;
    std::uint64_t longest = counts.longest;
    bool part_ticks = counts.part_ticks;
    bool after_moving = counts.after_moving;
    std::uint32_t* const slot = counts.slot;
    const std::uint64_t slot_count = counts.slot_count;
    for (; report != end; ++report) {
        if (to.full()) [[unlikely]] break;
        const std::int64_t time_us = report->time_us;
        if (time_us < before) [[unlikely]] {
            distance += length_of(*report);
            ++steps_back;
            after_moving = false;
            before = time_us;
            continue;
        }
        const std::uint64_t length_us = length_between(before, time_us);
        const std::uint64_t d = length_us / ticks;
        // is_moving_interval(d, tick), with its bounds taken out of the loop.
        const bool moving = d <= longest_moving && (d > 0 || zero_ticks_moving);
        // A log's slots hold its every moving interval from the start.
        if (kTick != kLogResolutionUs && moving && d >= slot_count) [[unlikely]] {
            counts.wanted_slot = d;
            break;
        }
        const double length = length_of(*report);
        distance += length;
        before = time_us;
        // A reports file's stamps are in ticks: none is part of one.
        if (kTick != kReportsResolutionUs) part_ticks |= d * ticks != length_us;
        longest = std::max(longest, d);
        if (moving) [[likely]] {
            ++slot[d];
        } else if (d == 0) {
            ++shared_stamps;
        } else {
            ++rests;
            if (kKeepRests) {
                // The rest's length for the caller to keep, which the walk
                // stops for rather than call a function in its loop; the
                // rest of its step is only this, as it is no moving
                // interval of a length above 0.
                counts.rest_taken = true;
                counts.rest_ticks = d;
                after_moving = false;
                ++report;
                break;
            }
        }
        // A report sharing the stamp of the one before (a batch, or two
        // records in one millisecond) moved in the same interval as it.
        after_moving = length_us == 0 ? after_moving : moving;
        if (after_moving) to.add(time_us, static_cast<std::int64_t>(length_us), length);
    }
    counts.next = static_cast<std::size_t>(report - reports.data());
    counts.before = before;
    counts.distance = distance;
    counts.steps_back = steps_back;
    counts.shared_stamps = shared_stamps;
    counts.rests = rests;
    counts.longest = longest;
    counts.part_ticks = part_ticks;
    counts.after_moving = after_moving;
    taker = to;
}

// A walk over the reports of a stream, in file order, given in one piece or
// in several: what it has counted, its slots, its axes, and the length of
// each rest where it keeps them.
struct IntervalWalk {
    std::uint64_t ticks = 0;           // the stream's resolution
    std::uint64_t longest_moving = 0;  // in ticks
    bool started = false;              // the first report is walked
    WalkCounts counts;
    std::vector<std::uint32_t> slots;
    std::vector<std::uint64_t> rest_ticks;
    AxesSoFar axes;
};

IntervalWalk start_walk(std::int64_t resolution_us) {
    IntervalWalk walk;
    walk.ticks = static_cast<std::uint64_t>(resolution_us);
    walk.longest_moving = static_cast<std::uint64_t>(kLongestMovingIntervalUs / resolution_us);
    walk.slots.assign(
        static_cast<std::size_t>(std::min<std::uint64_t>(kFirstSlots, walk.longest_moving + 1)), 0);
    walk.counts.slot = walk.slots.data();
    walk.counts.slot_count = walk.slots.size();
    return walk;
}

// Walks the reports of piece, the next of the stream, counting into walk
// all but the movement's speeds, and gives each report that ends a moving
// interval to to, as walk_on does: where walk_on stops before the piece's
// last report, this grows what must grow, or keeps the rest, and walks on.
template <std::int64_t kTick, bool kKeepRests, class Taker>
void walk_piece(std::span<const Report> piece, IntervalWalk& walk, Taker& to) {
    WalkCounts& counts = walk.counts;
    for (;;) {
        walk_on<kTick, kKeepRests>(piece, walk.ticks, counts, to);
        if (counts.rest_taken) {
            walk.rest_ticks.push_back(counts.rest_ticks);
            counts.rest_taken = false;
        } else if (counts.next != piece.size()) {
            if (to.full()) {
                to.grow();
            } else {
                counts.slot = grown_slots(walk.slots, counts.wanted_slot, walk.longest_moving);
                counts.slot_count = walk.slots.size();
            }
        }
        if (counts.next == piece.size()) break;
    }
    counts.next = 0;  // the next piece, from its first report
}

// The walk of walk_piece, with its axes, made for the stream's resolution
// where it is a log's or a reports file's, and for keeping the rests'
// lengths or not.
template <bool kKeepRests, class Taker>
void walk_next(std::span<const Report> piece, IntervalWalk& walk, Taker& to) {
    if (piece.empty()) return;
    if (!walk.started) {
        // Every report (the first too) adds its length to the distance.
        walk.counts.distance = length_of(piece[0]);
        walk.counts.before = piece[0].time_us;
        walk.counts.next = 1;
        walk.started = true;
    }
    walk_axes(piece, walk.axes);
    switch (walk.ticks) {
        case kReportsResolutionUs:
            return walk_piece<kReportsResolutionUs, kKeepRests>(piece, walk, to);
        case kLogResolutionUs: return walk_piece<kLogResolutionUs, kKeepRests>(piece, walk, to);
        default: return walk_piece<0, kKeepRests>(piece, walk, to);
    }
}

// What walk has counted, into stream_walk, all but the speeds. Whether the
// walk stepped back.
bool finish_walk(IntervalWalk& walk, StreamWalk& stream_walk) {
    std::vector<std::uint32_t>& slots = walk.slots;
    // As far as the longest moving interval: the slots past it are all 0.
    while (!slots.empty() && slots.back() == 0) slots.pop_back();
    const WalkCounts& counts = walk.counts;
    stream_walk.movement.distance_counts = counts.distance;
    stream_walk.steps_back = counts.steps_back;
    stream_walk.shared_stamps = counts.shared_stamps;
    stream_walk.rests = counts.rests;
    stream_walk.longest_interval = counts.longest;
    stream_walk.whole_ticks = !counts.part_ticks;
    stream_walk.slots = std::move(slots);
    stream_walk.rest_ticks = std::move(walk.rest_ticks);
    finish_axes(walk.axes, stream_walk);
    return counts.steps_back > 0;
}

// The walk of walk_next over the whole stream in one piece. Whether it
// stepped back.
template <class Taker>
bool walk_reports(const Stream& stream, StreamWalk& walk, Taker& to) {
    if (stream.reports.empty()) {
        walk.movement.net_x_counts = 0;
        walk.movement.net_y_counts = 0;
        return false;
    }
    IntervalWalk intervals = start_walk(stream.resolution_us);
    walk_next<false>(stream.reports, intervals, to);
    return finish_walk(intervals, walk);
}

// A report that ends a moving interval, kept to be sorted.
struct MovingReport {
    std::int64_t time_us;
    std::int64_t interval_us;
    double length;
};

// The moving reports of a walk, as a walk takes them, into places for
// each report of the stream from next on: never full.
struct MovingReports {
    bool full() const { return false; }
    void grow() {}
    void add(std::int64_t time_us, std::int64_t interval_us, double length) {
        *next++ = {time_us, interval_us, length};
    }
    MovingReport* next;
};

// The times of the page's plots over time for stamps of the least and the
// greatest of stamps, as MotionFigures::plot_span says.
TimeSpan plot_span(TimeSpan stamps, const std::optional<std::int64_t>& from_ms) {
    // From time 0, where every recording starts, unless a stamp is earlier.
    stamps.first_us = std::min<std::int64_t>(stamps.first_us, 0);
    if (from_ms) stamps.first_us = *from_ms * 1000;
    return stamps;
}

// The same for the reports, at least one. Without a step back the stamps
// are in order: the first and the last are the least and the greatest.
TimeSpan plot_span(std::span<const Report> reports, bool steps_back,
                   const std::optional<std::int64_t>& from_ms) {
    return plot_span(steps_back ? time_span(reports)
                                : TimeSpan{reports.front().time_us, reports.back().time_us},
                     from_ms);
}

// The walk of walk_stream into walk, where kKept with the speeds kept in
// the places of kept (at least one report's stream) on their way to the
// speed plot's columns. The place after the last speed that the places
// held at the end, before they went to the columns: where the places can
// hold every speed, there they all are, in time order.
template <bool kKept>
SpeedSample* walk_speeds(const Stream& stream, std::uint32_t window_ms, const SpeedPlot& plot,
                         std::span<SpeedSample> kept, StreamWalk& walk) {
    MotionFigures& movement = walk.movement;
    movement.window_ms = window_ms;
    SpeedsKept to_columns{kept.data(), kept.data() + kept.size(), {}, &movement.speed_bands};
    // The plot's span and its columns, empty, for a walk over the stamps as
    // they come or, after a step back, over them again in time order.
    const auto lay_columns = [&](bool steps_back) {
        if constexpr (kKept) {
            movement.plot_span = plot_span(stream.reports, steps_back, plot.from_ms);
            movement.speed_bands.assign(kPlotColumns, SpeedBand{});
            to_columns.span = movement.plot_span;
        }
    };
    lay_columns(false);
    std::vector<WindowReport> ring;
    Speeds<kKept> speeds{window_ms, ring, to_columns};
    if (!walk_reports(stream, walk, speeds)) {
        SpeedSample* const end = speeds.samples_end();
        speeds.finish(movement);
        return end;
    }
    // After a step back the reports are no longer in time order; the
    // window needs them so, and the plot spans the least to the greatest
    // stamp.
    std::vector<MovingReport, UnwrittenAllocator<MovingReport>> moving(stream.reports.size());
    MovingReports taken{moving.data()};
    StreamWalk again{};
    walk_reports(stream, again, taken);
    moving.resize(static_cast<std::size_t>(taken.next - moving.data()));
    std::stable_sort(moving.begin(), moving.end(), [](const MovingReport& a, const MovingReport& b) {
        return a.time_us < b.time_us;
    });
    lay_columns(true);
    Speeds<kKept> sorted{window_ms, ring, to_columns};
    for (const MovingReport& report : moving) {
        if (sorted.full()) sorted.grow();
        sorted.add(report.time_us, report.interval_us, report.length);
    }
    SpeedSample* const end = sorted.samples_end();
    sorted.finish(movement);
    return end;
}

}  // namespace

double counts_to_metres(double counts, std::uint32_t cpi) {
    return counts / static_cast<double>(cpi) * kMetresPerInch;
}

StreamWalk walk_stream(const Stream& stream, std::uint32_t window_ms, const SpeedPlot& plot) {
    StreamWalk walk{};
    if (!plot.drawn || stream.reports.empty()) {
        walk_speeds<false>(stream, window_ms, plot, {}, walk);
        return walk;
    }
    std::vector<SpeedSample> kept(kSpeedsAtOnce);
    walk_speeds<true>(stream, window_ms, plot, kept, walk);
    return walk;
}

struct PieceWalk::State {
    State(std::int64_t resolution_us, std::uint32_t window, const SpeedPlot& plot,
          const TimeSpan& stamps)
        : walk(start_walk(resolution_us)), window_ms(window), speeds(window, ring) {
        if (!plot.drawn) return;
        // The speeds kept 1,024 at a time on their way to the columns, as
        // walk_stream keeps them.
        kept.resize(kSpeedsAtOnce);
        bands.assign(kPlotColumns, SpeedBand{});
        span = plot_span(stamps, plot.from_ms);
        drawn.emplace(window, ring,
                      SpeedsKept{kept.data(), kept.data() + kept.size(), span, &bands});
    }
    IntervalWalk walk;
    std::uint32_t window_ms;
    std::vector<WindowReport> ring;
    Speeds<false> speeds;
    // Where the plot is drawn: its span, its columns, and the speeds.
    std::vector<SpeedSample> kept;
    std::vector<SpeedBand> bands;
    TimeSpan span{};
    std::optional<Speeds<true>> drawn;
};

PieceWalk::PieceWalk(std::int64_t resolution_us, std::uint32_t window_ms, const SpeedPlot& plot,
                     const TimeSpan& stamps)
    : state_(std::make_unique<State>(resolution_us, window_ms, plot, stamps)) {}
PieceWalk::~PieceWalk() = default;
PieceWalk::PieceWalk(PieceWalk&&) noexcept = default;
PieceWalk& PieceWalk::operator=(PieceWalk&&) noexcept = default;

void PieceWalk::add(std::span<const Report> piece) {
    if (state_->drawn) {
        walk_next<true>(piece, state_->walk, *state_->drawn);
    } else {
        walk_next<true>(piece, state_->walk, state_->speeds);
    }
}

bool PieceWalk::stepped_back() const { return state_->walk.counts.steps_back > 0; }

StreamWalk PieceWalk::finish() {
    StreamWalk walk{};
    walk.movement.window_ms = state_->window_ms;
    if (!state_->walk.started) {
        walk.movement.net_x_counts = 0;
        walk.movement.net_y_counts = 0;
    }
    finish_walk(state_->walk, walk);
    if (!state_->drawn) {
        state_->speeds.finish(walk.movement);
        return walk;
    }
    state_->drawn->finish(walk.movement);
    walk.movement.plot_span = state_->span;
    walk.movement.speed_bands = std::move(state_->bands);
    return walk;
}

MotionFigures compute_movement(const Stream& stream, std::uint32_t window_ms,
                               const SpeedPlot& plot) {
    return walk_stream(stream, window_ms, plot).movement;
}

std::vector<SpeedSample> speeds_at_reports(const Stream& stream, std::uint32_t window_ms) {
    if (stream.reports.empty()) return {};
    // Places for a speed at each report: the walk keeps them all before it
    // adds them to their columns.
    std::vector<SpeedSample> kept(stream.reports.size());
    StreamWalk walk{};
    kept.resize(static_cast<std::size_t>(
        walk_speeds<true>(stream, window_ms, SpeedPlot{true, {}}, kept, walk) - kept.data()));
    return kept;
}

}  // namespace mousewav
