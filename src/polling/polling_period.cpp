#include "polling/polling_period.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "polling/polling_search.h"

namespace mousewav {

namespace {

static_assert(kFitTolerance > 0.0 && kFitTolerance < 0.5,
              "the ranges of P that fit one interval stay apart for each multiple");
static_assert(kGridTolerance < kFitTolerance, "a grid is finer than the jitter a period allows");

using search::Lengths;
using search::nearest_multiple;
using search::tally_fit;

// A stretch of moving intervals one right after another: those between
// the stamps first and last, each beginning where the one before ends (no
// rest, batch or step back between them).
struct Run {
    std::size_t first;
    std::size_t last;
};

// The moving intervals of a stream, in microseconds: by length, and as
// the runs they come in, where ending_at(i) is the interval that ends at
// place i of a run (its places from first + 1 to last): the stamp i, or
// the place of a kept interval. The few figures that take them in the
// order they came walk the runs again, rather than keeping another copy.
template <class EndingAt>
struct Intervals {
    EndingAt ending_at;
    std::vector<Run> runs;
    Lengths lengths;
    std::size_t count = 0;   // moving intervals
    std::size_t shared = 0;  // intervals of 0 us: reports sharing a stamp
    std::size_t all = 0;     // every interval up to the longest moving one, 0 us ones too

    // Adds the run of intervals from place first to place last.
    void add_run(std::size_t first, std::size_t last) {
        runs.push_back(Run{first, last});
        count += last - first;
    }
};

// The interval that ends at stamp i of the stamps that stamp_at(i) gives,
// in ticks of tick_us, in microseconds.
template <class StampAt>
struct StampIntervals {
    StampAt stamp_at;
    std::int64_t tick_us;
    std::int32_t operator()(std::size_t i) const {
        return static_cast<std::int32_t>(tick_us * (stamp_at(i) - stamp_at(i - 1)));
    }
};

// visit(d) for each interval of in, in the order they came.
template <class EndingAt, class Visit>
void for_each_interval(const Intervals<EndingAt>& in, Visit visit) {
    for (const Run& run : in.runs) {
        for (std::size_t i = run.first + 1; i <= run.last; ++i) visit(in.ending_at(i));
    }
}

// The same over stamps, each read once: the stamp an interval ends at is
// carried as the one the next begins at. (Overloading picks this one, the
// more specialized, for intervals of stamps.)
template <class StampAt, class Visit>
void for_each_interval(const Intervals<StampIntervals<StampAt>>& in, Visit visit) {
    const StampIntervals<StampAt>& stamps = in.ending_at;
    for (const Run& run : in.runs) {
        std::int64_t from = stamps.stamp_at(run.first);
        for (std::size_t i = run.first + 1; i <= run.last; ++i) {
            const std::int64_t to = stamps.stamp_at(i);
            visit(static_cast<std::int32_t>(stamps.tick_us * (to - from)));
            from = to;
        }
    }
}

// The intervals spread evenly over the stream, at most kSampleSize, by
// length: the j-th of sampled is interval j * count / sampled, counted from
// 0 in the order they came.
template <class EndingAt>
Lengths spread_sample(const Intervals<EndingAt>& in) {
    const std::size_t sampled = std::min<std::size_t>(in.count, kSampleSize);
    std::vector<std::int32_t> sample;
    sample.reserve(sampled);
    auto run = in.runs.begin();
    std::size_t before = 0;  // intervals of the runs ahead of run
    for (std::size_t j = 0; j < sampled; ++j) {
        const auto at = static_cast<std::size_t>(static_cast<std::uint64_t>(j) * in.count / sampled);
        while (at - before >= run->last - run->first) {
            before += run->last - run->first;
            ++run;
        }
        sample.push_back(in.ending_at(run->first + 1 + (at - before)));
    }
    return search::lengths_of(std::move(sample));
}

PollingPeriod verdict_only(PeriodVerdict verdict, std::uint32_t intervals,
                           std::optional<double> grid_us = std::nullopt) {
    PollingPeriod period{};
    period.verdict = verdict;
    period.intervals = intervals;
    period.grid_us = grid_us;
    return period;
}

// A measured period with its band [low, high]: the rates, and the standard
// rate the band holds once widened by the clocks' drift.
PollingPeriod measured(double period_us, double low_us, double high_us, double fit,
                       std::uint32_t intervals) {
    PollingPeriod period = verdict_only(PeriodVerdict::measured, intervals);
    const double rate_hz = 1e6 / period_us;
    period.period_us = period_us;
    period.rate_hz = rate_hz;
    period.fit = fit;
    period.period_low_us = low_us;
    period.period_high_us = high_us;
    period.rate_low_hz = 1e6 / high_us;
    period.rate_high_hz = 1e6 / low_us;
    period.nearest_standard_hz = standard_rate_in_band(low_us, high_us);
    period.closest_standard_hz = nearest_standard_rate(rate_hz);
    period.closest_standard_off_percent = percent_off(rate_hz, *period.closest_standard_hz);
    return period;
}

std::uint32_t clamp_count(std::size_t n) {
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// The step the stamps fall on: the longest that kGridMinFit of the sample
// fit within kGridTolerance, given way to a step a few times finer where
// the rest fall on that (a host polling at 8,000 Hz under a 4,000 Hz
// mouse); empty where no step holds them that closely.
std::optional<double> find_grid(const Lengths& intervals, const Lengths& sample,
                                std::size_t sampled, double shortest_us) {
    // Searched, given way and checked on the sample of sampled intervals,
    // which is spread over the whole stream; refined on every interval.
    const auto need =
        static_cast<std::size_t>(std::ceil(kGridMinFit * static_cast<double>(sampled)));
    const std::optional<double> found =
        search::longest_fitting_period(sample, need, kGridTolerance, shortest_us);
    if (!found) return std::nullopt;
    double grid = search::refine(sample, *found, 4, kGridTolerance);
    for (int step = 0; step < 4; ++step) {
        const std::size_t fitting = tally_fit(sample, grid, kGridTolerance * grid).fitting;
        const std::optional<double> finer =
            search::sub_multiple_period(sample, grid, fitting, kGridTolerance);
        if (!finer) break;
        grid = *finer;
    }
    const std::size_t fitting = tally_fit(sample, grid, kGridTolerance * grid).fitting;
    if (share(fitting, sampled) < kGridMinFit) return std::nullopt;
    return search::refine(intervals, grid, 1, kGridTolerance);
}

// Whether the intervals follow one schedule of spacing S on a grid of
// step G (S a multiple of G): most of them whole multiples of S (within the
// grid's tolerance), and each other one off by at most a grid step and
// made up for by the next or the one after, so that their sum is a whole
// multiple of S again: a report a poll late followed by one on time or
// early, the error not adding up. A hand that skips polls at random gives
// intervals off by a poll whose errors add up: made up for so soon only by
// chance, at most three times in four where most intervals are multiples.
template <class EndingAt>
bool is_schedule(const Intervals<EndingAt>& in, double schedule_us, double grid_us) {
    constexpr std::size_t kLookahead = 2;
    const double tolerance = kGridTolerance * grid_us;
    const double inverse = 1.0 / schedule_us;
    const auto off_by = [&](double total) {
        // The nearest multiple: total is positive, so truncation is the
        // floor, without a call for each interval.
        const double k = std::max(
            1.0, static_cast<double>(static_cast<std::int64_t>(total * inverse + 0.5)));
        return std::fabs(total - k * schedule_us);
    };
    // Where every length is on a multiple, no interval is off: told from
    // the lengths, without walking the stream.
    bool any_off = false;
    for (const search::Length& length : in.lengths) {
        any_off = any_off || off_by(length.us) > tolerance;
    }
    if (!any_off) return false;
    std::size_t off_count = 0;
    std::size_t made_up = 0;
    // Interval i is the one that ends at stamp i; the ones that make up
    // for it are of its run.
    for (const Run& run : in.runs) {
        for (std::size_t i = run.first + 1; i <= run.last; ++i) {
            const double off = off_by(in.ending_at(i));
            if (off <= tolerance) continue;
            ++off_count;
            if (off > grid_us + tolerance) continue;
            double total = in.ending_at(i);
            for (std::size_t j = i + 1; j <= run.last && j <= i + kLookahead; ++j) {
                total += in.ending_at(j);
                if (off_by(total) <= tolerance) {
                    ++made_up;
                    i = j;
                    break;
                }
            }
        }
    }
    const std::size_t on = in.count - off_count;
    return off_count > 0 && 2 * on >= in.count &&
           static_cast<double>(made_up) >= kMinFit * static_cast<double>(off_count);
}

// The longest schedule on the grid that the intervals follow, of the most
// common interval (in grid steps, from the sample) and its whole parts of
// two steps or more; empty when they follow none.
template <class EndingAt>
std::optional<double> find_schedule(const Intervals<EndingAt>& in, const Lengths& sample,
                                    double grid_us) {
    // The most common length in grid steps among the sample, shortest
    // first: the lengths of one count of steps come in a row.
    const auto steps_of = [grid_us](std::int32_t d) {
        return static_cast<std::int64_t>(std::floor(d / grid_us + 0.5));
    };
    std::int64_t modal = 0;
    std::size_t modal_count = 0;
    for (std::size_t i = 0; i < sample.size();) {
        const std::int64_t steps = steps_of(sample[i].us);
        std::size_t count = 0;
        for (; i < sample.size() && steps_of(sample[i].us) == steps; ++i) count += sample[i].count;
        if (count > modal_count) {
            modal = steps;
            modal_count = count;
        }
    }
    for (std::int64_t parts = 1; parts <= modal / 2; ++parts) {
        if (modal % parts != 0) continue;
        const double schedule = grid_us * static_cast<double>(modal / parts);
        if (schedule > kLongestPeriodUs) continue;
        if (is_schedule(in, schedule, grid_us)) return schedule;
    }
    return std::nullopt;
}

// The spread of d - k P over the intervals within tolerance of a multiple.
struct Residuals {
    std::size_t fitting = 0;
    std::int64_t total_multiples = 0;
    double stdev = 0.0;
    double largest = 0.0;
};

// Whether the sums of d - k P and of its square over count intervals
// within tolerance_us of a multiple come out the same in any order: every
// term a whole number (P a whole number of microseconds, as d is) and every
// partial sum below 2^52, so that no addition rounds.
bool sums_are_whole(std::size_t count, double period_us, double tolerance_us) {
    const double largest_term = std::max(tolerance_us, tolerance_us * tolerance_us);
    return std::floor(period_us) == period_us &&
           static_cast<double>(count) * largest_term < 0x1p52;
}

template <class EndingAt>
Residuals residuals(const Intervals<EndingAt>& in, double period_us, double tolerance_us) {
    const double inverse = 1.0 / period_us;
    Residuals r;
    double sum = 0.0;
    double sum_of_squares = 0.0;
    // The counts and the largest by length, in whole numbers or by
    // comparison: the same in any order.
    const bool whole = sums_are_whole(in.count, period_us, tolerance_us);
    // Else each fitting length's multiple, to be looked up for each interval.
    std::optional<search::ByLength<search::Multiple>> multiples;
    if (!whole) multiples.emplace(static_cast<std::size_t>(kLongestMovingIntervalUs) + 1);
    for (const search::Length& length : in.lengths) {
        const search::Multiple m = nearest_multiple(length.us, period_us, inverse, tolerance_us);
        if (!m.fits) continue;
        const double off = m.off_us;
        r.fitting += length.count;
        r.total_multiples += static_cast<std::int64_t>(length.count) * m.k;
        r.largest = std::max(r.largest, std::fabs(off));
        if (whole) {
            // The same sums by length, each length's terms times its count.
            const double count = static_cast<double>(length.count);
            sum += count * off;
            sum_of_squares += count * (off * off);
        } else {
            (*multiples)[static_cast<std::size_t>(length.us)] = m;
        }
    }
    if (!whole) {
        // In the order the intervals came: a sum of fractions of a
        // microsecond rounds differently in another order. The lengths
        // that do not fit are zero bytes, fits false.
        const search::ByLength<search::Multiple>& by_length = *multiples;
        for_each_interval(in, [&](std::int32_t d) {
            const search::Multiple& m = by_length[static_cast<std::size_t>(d)];
            if (!m.fits) return;
            sum += m.off_us;
            sum_of_squares += m.off_us * m.off_us;
        });
    }
    if (r.fitting > 0) {
        const double n = static_cast<double>(r.fitting);
        const double mean = sum / n;
        r.stdev = std::sqrt(std::max(0.0, sum_of_squares / n - mean * mean));
    }
    return r;
}

// A standard deviation of d - k P over the intervals within tolerance_us
// of a multiple, from their median absolute deviation (1.4826 times it for
// a normal spread), which a few stray intervals do not move; taken on the
// sample spread over the stream. The median is the one at the middle
// place, counted from 0, of all the fitting intervals by their |d - k P|.
double robust_spread(const Lengths& intervals, double period_us, double tolerance_us) {
    const double inverse = 1.0 / period_us;
    std::vector<std::pair<double, std::size_t>> offs;  // |d - k P|, how many intervals
    offs.reserve(intervals.size());
    std::size_t fitting = 0;
    for (const search::Length& length : intervals) {
        const search::Multiple m = nearest_multiple(length.us, period_us, inverse, tolerance_us);
        if (!m.fits) continue;
        offs.emplace_back(std::fabs(m.off_us), length.count);
        fitting += length.count;
    }
    if (offs.empty()) return 0.0;
    std::sort(offs.begin(), offs.end());
    std::size_t before = 0;  // intervals of the lengths ahead
    for (const auto& [off, count] : offs) {
        if (before + count > fitting / 2) return 1.4826 * off;
        before += count;
    }
    return 1.4826 * offs.back().first;  // never: the counts add up to fitting
}

// The band of P = (total time) / (total multiples) over the fitting
// intervals: each interval off its multiple by the jitter, independently
// (the stamps' errors cancel between neighbours, so this is on the wide
// side), and each stamp off by up to its resolution, rounded or floored.
PollingPeriod with_band(double period_us, double fit, std::uint32_t intervals, double stdev_us,
                        std::size_t fitting, std::int64_t total_multiples,
                        std::int64_t resolution_us) {
    const double q = static_cast<double>(resolution_us);
    const double spread = std::sqrt(stdev_us * stdev_us + q * q / 6.0);
    const double half = kBandSigmas * spread * std::sqrt(static_cast<double>(fitting)) /
                        static_cast<double>(std::max<std::int64_t>(total_multiples, 1));
    return measured(period_us, period_us - half, period_us + half, fit, intervals);
}

// The estimate over moving intervals on stamps of resolution_us: from a
// reports file (1 us, the grid found in the stamps) or from a log's whole
// milliseconds (the grid 1 ms, no jitter given).
template <class EndingAt>
PollingPeriod estimate_from_intervals(const Intervals<EndingAt>& in, std::int64_t resolution_us) {
    const Lengths& intervals = in.lengths;
    const std::size_t count = in.count;
    const std::uint32_t n = clamp_count(count);
    const bool log = resolution_us >= 1000;
    if (n < kMinIntervals) return verdict_only(PeriodVerdict::too_few, n);

    const Lengths sample = spread_sample(in);
    const std::size_t sampled = std::min<std::size_t>(count, kSampleSize);
    const auto need = static_cast<std::size_t>(std::ceil(kMinFit * static_cast<double>(sampled)));
    const std::optional<double> found =
        search::longest_fitting_period(sample, need, kFitTolerance, kShortestPeriodUs);
    const std::optional<double> log_grid =
        log ? std::optional<double>(static_cast<double>(resolution_us)) : std::nullopt;
    if (!found) return verdict_only(PeriodVerdict::no_fit, n, log_grid);
    // The grid, no finer than kMostGridSteps to the period first found. A
    // log's grid is its milliseconds; a coarser one its stamps show (a
    // receiver's 2 ms polls) still holds a schedule.
    std::optional<double> grid =
        find_grid(intervals, sample, sampled, std::max(kShortestPeriodUs, *found / kMostGridSteps));
    if (log) grid = std::max(grid.value_or(0.0), static_cast<double>(resolution_us));
    const std::optional<double> shown_grid = log ? log_grid : grid;

    double period_us = search::refine(sample, *found, 8, kFitTolerance);
    period_us = search::refine(intervals, period_us, 2, kFitTolerance);
    // A schedule of the mouse's own on a grid of the host's polls is its
    // period; else a shorter period where the hand's skipped polls show it.
    const std::optional<double> schedule_us =
        grid && *grid < (1.0 - kFitTolerance) * std::max(period_us, 2.0 * *grid)
            ? find_schedule(in, sample, *grid)
            : std::nullopt;
    const bool schedule = schedule_us && *schedule_us >= (1.0 - kGridTolerance) * period_us;
    // A schedule's period from the intervals on its multiples: those off
    // by a grid step are as long as their partners are short, but near
    // half the period either could be taken for the other multiple.
    if (schedule) period_us = search::refine(intervals, *schedule_us, 2, kGridTolerance * *grid / *schedule_us);
    std::size_t fitting = tally_fit(intervals, period_us, kFitTolerance * period_us).fitting;
    for (int step = 0; step < 4 && !schedule; ++step) {
        const std::optional<double> shorter =
            search::sub_multiple_period(intervals, period_us, fitting, kFitTolerance);
        if (!shorter) break;
        period_us = *shorter;
        fitting = tally_fit(intervals, period_us, kFitTolerance * period_us).fitting;
    }
    // A schedule's reports are off it by up to a grid step.
    double tolerance = kFitTolerance * period_us;
    if (schedule) {
        tolerance = std::max(tolerance, std::min((1.0 + kGridTolerance) * *grid,
                                                 kMostFitTolerance * period_us));
    }
    // The verdict by the search's tolerance (a schedule's), before it is
    // widened for the jitter: widening lets any spread of intervals fit.
    if (schedule) fitting = tally_fit(intervals, period_us, tolerance).fitting;
    if (share(fitting, count) < kMinFit) {
        return verdict_only(PeriodVerdict::no_fit, n, shown_grid);
    }
    if (grid && share(in.shared, in.all) >= kCoarseClockSharedShare &&
        period_us >= (1.0 - kGridTolerance) * *grid) {
        return verdict_only(PeriodVerdict::clock_too_coarse, n, shown_grid);
    }
    // The fit's tolerance: kJitterSpan times the jitter, taken robustly
    // (from the median deviation, which glitches and strays inside the
    // search's quarter of a period do not move), at least kJitterSpan times
    // the spread that the rounding of both stamps gives an interval (q /
    // sqrt(6) for stamps of q, a log's 1 ms most of all) and a schedule's
    // grid step, at most half the period. The
    // period is refined over the intervals within it, and the tolerance
    // widened until it holds kJitterSpan times the jitter found within it.
    const double least = std::max(kJitterSpan * static_cast<double>(resolution_us) / std::sqrt(6.0),
                                  schedule ? (1.0 + kGridTolerance) * *grid : 0.0);
    const double most = kMostFitTolerance * period_us;
    tolerance = std::clamp(kJitterSpan * robust_spread(sample, period_us, tolerance), least, most);
    if (!schedule) period_us = search::refine(intervals, period_us, 1, tolerance / period_us);
    Residuals r = residuals(in, period_us, tolerance);
    for (int round = 0; round < 4 && kJitterSpan * r.stdev > tolerance && tolerance < most; ++round) {
        tolerance = std::min(kJitterSpan * r.stdev, most);
        r = residuals(in, period_us, tolerance);
    }
    PollingPeriod result = with_band(period_us, share(r.fitting, count), n, r.stdev,
                                     r.fitting, r.total_multiples, resolution_us);
    result.grid_us = shown_grid;
    result.fit_tolerance_us = tolerance;
    result.schedule = schedule;
    if (!log) {
        result.jitter_us = r.stdev;
        result.jitter_max_us = r.largest;
    }
    return result;
}

// Calls visit(records, first) for each tick inside a stretch of movement
// (a tick whose neighbouring milliseconds both hold records), in order:
// how many records it holds, and whether it begins a stretch.
template <class StampAt, class Visit>
void for_each_inner_tick(std::size_t count, StampAt stamp_at, Visit visit) {
    bool inside = false;
    bool have_before = false;
    std::int64_t before = 0;
    for (std::size_t i = 0; i < count;) {
        const std::int64_t tick = stamp_at(i);
        std::size_t end = i + 1;
        while (end < count && stamp_at(end) == tick) ++end;
        const bool after_follows = end < count && stamp_at(end) == tick + 1;
        const bool inner = have_before && before == tick - 1 && after_follows;
        if (inner) visit(static_cast<std::uint32_t>(end - i), !inside);
        inside = inner;
        have_before = true;
        before = tick;
        i = end;
    }
}

// From the records per millisecond inside stretches of movement: where a
// mouse reports in every poll, each stretch holds its time over the period
// to within a record or two at every tick (only the polls on the edges of
// milliseconds move across them with jitter), while a hand that skips
// polls drifts away from any such count. Over the stretches of at least
// kLogLeastStretchTicks (in a shorter one a drift has no room to show):
// when at least kMinIntervals inner ticks exist, the mean is at least
// kLogLeastRecordsPerMs and kMinFit of the ticks keep their stretch's running count within
// kLogCountSlack of the mean, the period is the inner ticks' time over their
// records; each stretch holds its time over the period to within
// kLogCountSlack records, which gives the band. Empty otherwise.
template <class StampAt>
std::optional<PollingPeriod> period_from_counts(std::size_t count, StampAt stamp_at,
                                                std::uint32_t n) {
    // Two walks over the stamps: the stretches' sizes, then the running
    // counts of the long ones, each tick's records taken from the stamps
    // again rather than kept.
    struct Stretch {
        std::size_t ticks = 0;
        std::size_t records = 0;
    };
    std::vector<Stretch> stretches;
    for_each_inner_tick(count, stamp_at, [&stretches](std::uint32_t records, bool first) {
        if (first) stretches.emplace_back();
        ++stretches.back().ticks;
        stretches.back().records += records;
    });
    std::size_t ticks = 0;
    std::size_t records = 0;
    std::size_t long_stretches = 0;
    for (const Stretch& stretch : stretches) {
        if (stretch.ticks < kLogLeastStretchTicks) continue;
        ++long_stretches;
        ticks += stretch.ticks;
        records += stretch.records;
    }
    if (ticks < kMinIntervals) return std::nullopt;
    const double mean = static_cast<double>(records) / static_cast<double>(ticks);
    if (mean < kLogLeastRecordsPerMs) return std::nullopt;
    std::size_t steady = 0;
    std::size_t at = 0;  // the stretch after the one walked
    bool counted = false;
    double running = 0.0;
    for_each_inner_tick(count, stamp_at, [&](std::uint32_t c, bool first) {
        if (first) {
            counted = stretches[at++].ticks >= kLogLeastStretchTicks;
            running = 0.0;
        }
        if (!counted) return;
        running += static_cast<double>(c) - mean;
        if (std::fabs(running) <= kLogCountSlack) ++steady;
    });
    const double steady_share = share(steady, ticks);
    if (steady_share < kMinFit) return std::nullopt;
    const double time_us = 1000.0 * static_cast<double>(ticks);
    const double total = static_cast<double>(records);
    const double slack = kLogCountSlack * static_cast<double>(long_stretches);
    PollingPeriod period = measured(time_us / total, time_us / (total + slack),
                                    time_us / std::max(total - slack, 1.0), steady_share, n);
    period.grid_us = 1000.0;
    return period;
}

// The millisecond rules, over count stamps in whole milliseconds that
// stamp_at(i) gives.
template <class StampAt>
PollingPeriod estimate_from_milliseconds(std::size_t count, StampAt stamp_at) {
    constexpr auto kLongestMs = static_cast<std::size_t>(kLongestMovingIntervalUs / 1000);
    search::LengthCounts by_length(1000);  // moving intervals by ms, 0 ms ones too
    Intervals<StampIntervals<StampAt>> in{{stamp_at, 1000}, {}, {}};
    std::size_t one_poll_pairs = 0;
    bool one_before = false;
    bool joined = false;
    std::size_t run_first = 0;  // where the run that interval i joins began
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t d = stamp_at(i) - stamp_at(i - 1);
        const bool moving = d >= 0 && is_moving_interval(static_cast<std::uint64_t>(d), 1000);  // 1 ms stamps
        const bool taken = moving && d > 0;  // 0 ms intervals are counted, but no interval
        if (taken != joined) {
            if (taken) {
                run_first = i - 1;
            } else {
                in.add_run(run_first, i - 1);
            }
        }
        if (moving) {
            by_length.add(static_cast<std::size_t>(d));
            if (d > 0) {
                if (d == 1 && one_before) ++one_poll_pairs;
                one_before = d == 1;
            }
        } else {
            one_before = false;
        }
        joined = taken;
    }
    if (joined) in.add_run(run_first, count - 1);
    const std::size_t moving = by_length.total();
    const std::size_t zeros = by_length.count(0);
    const std::uint32_t n = clamp_count(moving);
    if (moving - zeros < kMinIntervals) return verdict_only(PeriodVerdict::too_few, n, 1000.0);

    if (share(zeros, moving) > kLogStrayZeroShare) {
        if (std::optional<PollingPeriod> period = period_from_counts(count, stamp_at, n)) {
            return *period;
        }
        return verdict_only(PeriodVerdict::log_cannot_tell, n, 1000.0);
    }

    // A period of 3 ms or more shows through a millisecond of rounding.
    in.lengths = by_length.lengths();
    PollingPeriod loose = estimate_from_intervals(in, 1000);
    if (loose.verdict == PeriodVerdict::measured && *loose.period_us >= kLogShortestLoosePeriodUs) {
        loose.intervals = n;
        return loose;
    }

    // Else 1 or 2 ms, where all but a stray few intervals are exact
    // multiples of it.
    const auto need_exact =
        static_cast<std::size_t>(std::ceil(kLogMinExactFit * static_cast<double>(moving)));
    const auto need = static_cast<std::size_t>(std::ceil(kMinFit * static_cast<double>(moving)));
    std::size_t period_ms = 0;
    std::size_t exact = 0;
    std::int64_t multiples = 0;
    for (std::size_t p = kLongestLogPeriodMs; p >= 1 && period_ms == 0; --p) {
        std::size_t on = 0;
        std::int64_t k = 0;
        for (std::size_t d = p; d <= kLongestMs; d += p) {
            on += by_length.count(d);
            k += static_cast<std::int64_t>(by_length.count(d) * (d / p));
        }
        if (on >= need_exact) {
            period_ms = p;
            exact = on;
            multiples = k;
        }
    }
    if (period_ms == 0 || 1000.0 * static_cast<double>(period_ms) >= kLogShortestLoosePeriodUs) {
        return verdict_only(PeriodVerdict::log_cannot_tell, n, 1000.0);
    }
    if (period_ms == 1 && static_cast<double>(one_poll_pairs) <
                              kLogLeastOnePollPairs * static_cast<double>(moving)) {
        return verdict_only(PeriodVerdict::log_cannot_tell, n, 1000.0);
    }
    // A period at least twice as long that nearly every interval fits
    // within the tolerance of the reports, but at least the 1 ms of the
    // floors: a jittered longer period in older, floored logs.
    for (std::size_t q = std::max<std::size_t>(2 * period_ms, kLogLooseShortestMs);
         q <= kLongestLogPeriodMs; ++q) {
        const auto tolerance = std::max<std::size_t>(
            1, static_cast<std::size_t>(kFitTolerance * static_cast<double>(q)));
        std::size_t near = 0;
        for (std::size_t d = 1; d <= kLongestMs; ++d) {
            const std::size_t below = d / q * q;
            const std::size_t off = below == 0 ? q - d : std::min(d - below, below + q - d);
            if (off <= tolerance) near += by_length.count(d);
        }
        if (near >= need) return verdict_only(PeriodVerdict::log_cannot_tell, n, 1000.0);
    }
    // Exact multiples: each run of joined intervals spans its multiples of
    // the period to within the rounding of its two ends, 1 ms.
    const auto runs = static_cast<double>(in.runs.size());
    const double period_us = 1000.0 * static_cast<double>(period_ms);
    const double half = 1000.0 * runs / static_cast<double>(std::max<std::int64_t>(multiples, 1));
    PollingPeriod period =
        measured(period_us, period_us - half, period_us + half, share(exact, moving), n);
    period.grid_us = 1000.0;
    period.fit_tolerance_us = 0.0;
    return period;
}

// The interval that ends at a stamp, of any two stamps of 64 bits without
// overflow; a step back as kStepBack, which is no moving interval and no
// batch, as is the interval before the first and after the last.
constexpr std::uint64_t kStepBack = UINT64_MAX;

// The moving intervals of report times given piece by piece, as the
// estimate takes them: each interval is taken once the stamp after it has
// come, with the one before and the one after it (an interval of 0 on
// either side is a batch). Where the stamps are kept by the caller, the
// runs are runs of stamps, and the intervals are taken from the stamps
// again; else the intervals of each run are kept, at the places after one
// place of its own, the run's first (what is kept there is never read),
// and so are the stamps themselves while every one is a whole millisecond.
struct TimesTaken {
    explicit TimesTaken(bool keeps_intervals) : keeps(keeps_intervals) {}

    // What is carried from one stamp to the next: kept in a local copy
    // while a piece is taken, which the compiler can keep in registers,
    // and stored once at its end.
    struct Carry {
        std::size_t stamps = 0;
        std::int64_t last = 0;             // the last stamp
        std::uint64_t before = kStepBack;  // the interval before the one waiting
        std::uint64_t waiting = 0;         // the interval that ends at the last stamp
        bool joined = false;               // the interval before it joined a run
        bool whole_milliseconds = true;    // every stamp so far
        std::size_t shared = 0;            // intervals of 0 us
        std::size_t all = 0;               // every interval up to the longest moving one
        std::size_t places = 0;            // kept: the places used
    };

    bool keeps;
    Carry carried;
    std::vector<std::int64_t> milliseconds;  // kept: every stamp, while whole
    // Kept: each run's intervals, in places of their own that are written
    // before they are read (not cleared first) and grown out of the loop,
    // so that keeping one is a store rather than a call.
    std::unique_ptr<std::int32_t[]> places;
    std::size_t room = 0;  // the places there are
    std::vector<Run> runs;
    std::size_t count = 0;  // moving intervals
    search::LengthCounts by_length{1};

    // Room for at least wanted places, those used kept.
    [[gnu::noinline, gnu::cold]] void grow(std::size_t used, std::size_t wanted) {
        const std::size_t larger = std::max(wanted, 2 * room);
        auto grown = std::make_unique_for_overwrite<std::int32_t[]>(larger);
        std::copy(places.get(), places.get() + used, grown.get());
        places = std::move(grown);
        room = larger;
    }

    void keep(Carry& c, std::int32_t d) {
        if (c.places == room) [[unlikely]] grow(c.places, c.places + 1);
        places[c.places++] = d;
    }

    // The run open ends with the interval that ends at stamp end.
    void end_run(const Carry& c, std::size_t end) {
        Run& run = runs.back();
        run.last = keeps ? c.places - 1 : end;
        count += run.last - run.first;
    }

    // The interval waiting, which ends at stamp end, between the one before
    // it and after.
    [[gnu::always_inline]] void take(Carry& c, std::uint64_t after, std::size_t end) {
        const std::uint64_t d = c.waiting;
        if (d <= static_cast<std::uint64_t>(kLongestMovingIntervalUs)) ++c.all;
        if (d == 0) ++c.shared;
        const bool taken = is_moving_interval(d, 1) && c.before != 0 && after != 0;  // 1 us stamps
        if (c.joined && !taken) end_run(c, end - 1);
        if (!c.joined && taken) {
            // Its last given by end_run.
            runs.push_back(Run{keeps ? c.places : end - 1, 0});
            if (keeps) keep(c, 0);
        }
        if (taken) {
            by_length.add(static_cast<std::size_t>(d));  // at most kLongestMovingIntervalUs
            if (keeps) keep(c, static_cast<std::int32_t>(d));
        }
        c.joined = taken;
        c.before = d;
    }

    // The interval from the last stamp to stamp, which then is the last.
    [[gnu::always_inline]] static std::uint64_t interval_to(Carry& c, std::int64_t stamp) {
        const std::uint64_t d = stamp < c.last ? kStepBack
                                               : static_cast<std::uint64_t>(stamp) -
                                                     static_cast<std::uint64_t>(c.last);
        c.last = stamp;
        return d;
    }

    // The next count stamps, stamp_at(0) to stamp_at(count - 1).
    template <class StampAt>
    void add(std::size_t count_now, StampAt stamp_at) {
        Carry c = carried;
        std::size_t i = 0;
        // One at a time while the stamps are whole milliseconds, or before
        // an interval waits; then in a loop with no test for either.
        for (; i < count_now && (c.whole_milliseconds || c.stamps < 2); ++i) {
            const std::int64_t stamp = stamp_at(i);
            if (c.whole_milliseconds) {
                c.whole_milliseconds = stamp % 1000 == 0;
                if (keeps && c.whole_milliseconds) milliseconds.push_back(stamp / 1000);
                if (keeps && !c.whole_milliseconds) milliseconds = {};
            }
            if (c.stamps++ == 0) {
                c.last = stamp;
                continue;
            }
            const std::uint64_t d = interval_to(c, stamp);
            if (c.stamps > 2) take(c, d, c.stamps - 2);
            c.waiting = d;
        }
        for (; i < count_now; ++i) {
            const std::uint64_t d = interval_to(c, stamp_at(i));
            take(c, d, c.stamps - 1);
            ++c.stamps;
            c.waiting = d;
        }
        carried = c;
    }

    // The estimate, after the last stamp, once: stamp_ms(i) gives stamp i
    // in milliseconds where every one is whole, ending_at(i) the interval
    // that ends at place i of a run.
    template <class StampMs, class EndingAt>
    PollingPeriod finish(StampMs stamp_ms, EndingAt ending_at) {
        Carry& c = carried;
        if (c.whole_milliseconds && c.stamps >= 2) {
            PollingPeriod period = estimate_from_milliseconds(c.stamps, stamp_ms);
            if (period.verdict == PeriodVerdict::log_cannot_tell) period.verdict = PeriodVerdict::no_fit;
            return period;
        }
        if (c.stamps >= 2) take(c, kStepBack, c.stamps - 1);
        if (c.joined) end_run(c, c.stamps - 1);
        c.joined = false;
        Intervals<EndingAt> in{ending_at, std::move(runs), by_length.lengths()};
        in.count = count;
        in.shared = c.shared;
        in.all = c.all;
        return estimate_from_intervals(in, 1);
    }
};

// The estimate over count stamps that stamp_at(i) gives, kept by the
// caller.
template <class StampAt>
PollingPeriod estimate_from_microseconds(std::size_t count, StampAt stamp_at) {
    TimesTaken taken(false);
    taken.add(count, stamp_at);
    return taken.finish([stamp_at](std::size_t i) { return stamp_at(i) / 1000; },
                        StampIntervals<StampAt>{stamp_at, 1});
}

}  // namespace

struct PeriodIntervals::State {
    TimesTaken taken{true};
};

PeriodIntervals::PeriodIntervals() : state_(std::make_unique<State>()) {}
PeriodIntervals::~PeriodIntervals() = default;
PeriodIntervals::PeriodIntervals(PeriodIntervals&&) noexcept = default;
PeriodIntervals& PeriodIntervals::operator=(PeriodIntervals&&) noexcept = default;

void PeriodIntervals::reserve(std::size_t stamps) {
    TimesTaken& taken = state_->taken;
    if (stamps > taken.room) taken.grow(taken.carried.places, stamps);
}

void PeriodIntervals::add(std::span<const Report> reports) {
    const Report* const first = reports.data();
    state_->taken.add(reports.size(), [first](std::size_t i) { return first[i].time_us; });
}

void PeriodIntervals::add(const std::int64_t* times_us, std::size_t count) {
    state_->taken.add(count, [times_us](std::size_t i) { return times_us[i]; });
}

PollingPeriod PeriodIntervals::finish() {
    TimesTaken& taken = state_->taken;
    const std::int64_t* const ms = taken.milliseconds.data();
    const std::int32_t* const places = taken.places.get();
    return taken.finish([ms](std::size_t i) { return ms[i]; },
                        [places](std::size_t i) { return places[i]; });
}

const char* period_verdict_name(PeriodVerdict verdict) {
    switch (verdict) {
        case PeriodVerdict::measured: return "measured";
        case PeriodVerdict::too_few: return "too_few";
        case PeriodVerdict::no_fit: return "no_fit";
        case PeriodVerdict::log_cannot_tell: return "log_cannot_tell";
        case PeriodVerdict::clock_too_coarse: return "clock_too_coarse";
        case PeriodVerdict::merged: return "merged";
    }
    return "no_fit";
}

double period_deviation_us(std::int32_t d_us, double period_us) {
    const search::Multiple m = nearest_multiple(d_us, period_us, 1.0 / period_us, 0.0);
    return m.k >= 1 ? m.off_us : static_cast<double>(d_us) - period_us;
}

PollingPeriod estimate_polling_period(const std::int64_t* times_us, std::size_t count) {
    return estimate_from_microseconds(count, [times_us](std::size_t i) { return times_us[i]; });
}

PollingPeriod estimate_polling_period(std::span<const Report> reports) {
    const Report* first = reports.data();
    return estimate_from_microseconds(reports.size(),
                                      [first](std::size_t i) { return first[i].time_us; });
}

PollingPeriod estimate_polling_period(const MouseLog& log) {
    const MouseRecord* records = log.records;
    return estimate_from_milliseconds(record_count(log), [records](std::size_t i) {
        return static_cast<std::int64_t>(records[i].time_ms);
    });
}

}  // namespace mousewav
