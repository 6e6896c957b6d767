#include "polling/polling_period.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <queue>
#include <utility>
#include <vector>

namespace mousewav {

namespace {

static_assert(kFitTolerance > 0.0 && kFitTolerance < 0.5,
              "the ranges of P that fit one interval stay apart for each multiple");

PollingPeriod verdict_only(PeriodVerdict verdict, std::uint32_t intervals) {
    return PollingPeriod{verdict, std::nullopt, std::nullopt, 0.0, intervals, std::nullopt};
}

PollingPeriod measured(double period_us, double fit, std::uint32_t intervals) {
    const double rate_hz = 1e6 / period_us;
    return PollingPeriod{PeriodVerdict::measured, period_us, rate_hz, fit, intervals,
                         near_standard_rate(rate_hz)};
}

std::uint32_t clamp_count(std::size_t n) {
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

// The intervals that fit P, their total length and their total multiples.
struct Tally {
    std::size_t fitting = 0;
    std::int64_t total_us = 0;
    std::int64_t total_multiples = 0;
};

// The nearest whole multiple of the period to an interval, and whether the
// interval is within the tolerance of it (and not of 0). Intervals are
// positive and at most kLongestMovingIntervalUs, periods at least
// kShortestPeriodUs, so the multiple is small and truncation rounds.
struct Multiple {
    std::int32_t k;
    bool fits;
};

inline Multiple nearest_multiple(std::int32_t d, double period_us, double inverse,
                                 double tolerance) {
    const double x = static_cast<double>(d);
    const auto k = static_cast<std::int32_t>(x * inverse + 0.5);
    return Multiple{k, k >= 1 && std::fabs(x - static_cast<double>(k) * period_us) <= tolerance};
}

Tally tally_fit(const std::vector<std::int32_t>& intervals, double period_us) {
    const double inverse = 1.0 / period_us;
    const double tolerance = kFitTolerance * period_us;
    Tally tally;
    for (const std::int32_t d : intervals) {
        const Multiple m = nearest_multiple(d, period_us, inverse, tolerance);
        if (m.fits) {
            ++tally.fitting;
            tally.total_us += d;
            tally.total_multiples += m.k;
        }
    }
    return tally;
}

double share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// Moves period_us to the total time of the intervals it fits over their
// total multiples, a few times over, or until it stands still.
double refine(const std::vector<std::int32_t>& intervals, double period_us, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        const Tally tally = tally_fit(intervals, period_us);
        if (tally.total_multiples == 0) break;
        const double next = static_cast<double>(tally.total_us) /
                            static_cast<double>(tally.total_multiples);
        if (next == period_us) break;
        period_us = next;
    }
    return period_us;
}

// The longest period that at least need of the sorted sample fit, found by
// sweeping P down over the range of P that each interval fits with each
// multiple k, [d / (k + tolerance), d / (k - tolerance)]; empty when none
// from kShortestPeriodUs up does.
std::optional<double> longest_fitting_period(const std::vector<std::int32_t>& sample,
                                             std::size_t need) {
    // At least need intervals must be one period long or more.
    const double longest =
        std::min(kLongestPeriodUs,
                 static_cast<double>(sample[sample.size() - need]) / (1.0 - kFitTolerance));
    struct State {
        std::uint32_t k;
        bool inside;
    };
    std::vector<State> states(sample.size());
    using Event = std::pair<double, std::uint32_t>;  // where P meets it, which interval
    std::priority_queue<Event> events;
    for (std::uint32_t i = 0; i < sample.size(); ++i) {
        const double d = static_cast<double>(sample[i]);
        const double first = std::max(1.0, std::ceil(d / longest - kFitTolerance));
        if (first > kMaxSearchMultiple) continue;
        states[i] = State{static_cast<std::uint32_t>(first), false};
        events.emplace(d / (first - kFitTolerance), i);
    }
    // Once fewer than need intervals have multiples left to try, no shorter
    // P can be fitted by enough of them.
    std::size_t inside = 0;
    while (events.size() >= need) {
        const auto [at, i] = events.top();
        if (at < kShortestPeriodUs) break;
        events.pop();
        State& state = states[i];
        const double d = static_cast<double>(sample[i]);
        if (!state.inside) {
            state.inside = true;
            ++inside;
            if (at <= longest && inside >= need) return at;
            events.emplace(d / (state.k + kFitTolerance), i);
        } else {
            state.inside = false;
            --inside;
            if (++state.k <= kMaxSearchMultiple) {
                events.emplace(d / (state.k - kFitTolerance), i);
            }
        }
    }
    return std::nullopt;
}

// The share of the stretch between two fitting ranges of P, (tolerance,
// 1 - tolerance) in periods, that the added ranges of P / m cover: where
// intervals that miss P would land on P / m by chance.
double chance_on_sub_multiple(std::uint32_t m) {
    const double low = kFitTolerance;
    const double high = 1.0 - kFitTolerance;
    double covered = 0.0;
    for (std::uint32_t j = 1; j < m; ++j) {
        const double centre = static_cast<double>(j) / m;
        const double from = std::max(low, centre - kFitTolerance / m);
        const double to = std::min(high, centre + kFitTolerance / m);
        if (to > from) covered += to - from;
    }
    return covered / (high - low);
}

// P / m when the intervals that miss P fall on its added multiples far more
// often than chance and P / m fits at least as many; empty otherwise.
std::optional<double> sub_multiple_period(const std::vector<std::int32_t>& intervals,
                                          double period_us, std::size_t fitting) {
    static constexpr std::uint32_t kDivisors[] = {2, 3, 4, 5};
    constexpr std::size_t kCount = std::size(kDivisors);
    const double inverse = 1.0 / period_us;
    const double tolerance = kFitTolerance * period_us;
    std::size_t missing = 0;
    std::size_t on_divisor[kCount] = {};
    for (const std::int32_t d : intervals) {
        if (nearest_multiple(d, period_us, inverse, tolerance).fits) continue;
        ++missing;
        for (std::size_t s = 0; s < kCount; ++s) {
            const double part = period_us / kDivisors[s];
            if (nearest_multiple(d, part, 1.0 / part, kFitTolerance * part).fits) ++on_divisor[s];
        }
    }
    if (missing == 0) return std::nullopt;
    // Of those that pass, the one that fits the most; the longest of equals.
    std::optional<double> best;
    std::size_t best_fitting = fitting;
    for (std::size_t s = 0; s < kCount; ++s) {
        const double part = period_us / kDivisors[s];
        if (part < kShortestPeriodUs) continue;
        const double chance = chance_on_sub_multiple(kDivisors[s]);
        const double n = static_cast<double>(missing);
        const double expected = n * chance;
        const double spread = std::sqrt(n * chance * (1.0 - chance));
        if (static_cast<double>(on_divisor[s]) < expected + kSubMultipleSigmas * spread) continue;
        const double refined = refine(intervals, part, 4);
        const std::size_t refined_fitting = tally_fit(intervals, refined).fitting;
        if (refined_fitting > best_fitting || (!best && refined_fitting == best_fitting)) {
            best = refined;
            best_fitting = refined_fitting;
        }
    }
    return best;
}

PollingPeriod estimate_from_intervals(const std::vector<std::int32_t>& intervals) {
    const std::uint32_t n = clamp_count(intervals.size());
    if (n < kMinIntervals) return verdict_only(PeriodVerdict::too_few, n);

    // The search on intervals spread evenly over the stream.
    std::vector<std::int32_t> sample;
    const std::size_t sampled = std::min<std::size_t>(intervals.size(), kSampleSize);
    sample.reserve(sampled);
    for (std::size_t j = 0; j < sampled; ++j) {
        sample.push_back(intervals[static_cast<std::size_t>(
            static_cast<std::uint64_t>(j) * intervals.size() / sampled)]);
    }
    std::sort(sample.begin(), sample.end());
    const auto need = static_cast<std::size_t>(std::ceil(kMinFit * static_cast<double>(sampled)));
    const std::optional<double> found = longest_fitting_period(sample, need);
    if (!found) return verdict_only(PeriodVerdict::no_fit, n);

    double period_us = refine(sample, *found, 8);
    period_us = refine(intervals, period_us, 2);
    std::size_t fitting = tally_fit(intervals, period_us).fitting;
    for (int step = 0; step < 4; ++step) {
        const std::optional<double> shorter = sub_multiple_period(intervals, period_us, fitting);
        if (!shorter) break;
        period_us = *shorter;
        fitting = tally_fit(intervals, period_us).fitting;
    }
    const double fit = share(fitting, intervals.size());
    if (fit < kMinFit) return verdict_only(PeriodVerdict::no_fit, n);
    return measured(period_us, fit, n);
}

// The millisecond rules, over count stamps in whole milliseconds that
// stamp_at(i) gives.
template <class StampAt>
PollingPeriod estimate_from_milliseconds(std::size_t count, StampAt stamp_at) {
    constexpr auto kLongestMs = static_cast<std::size_t>(kLongestMovingIntervalUs / 1000);
    std::vector<std::size_t> by_length(kLongestMs + 1, 0);  // moving intervals by ms
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t d = stamp_at(i) - stamp_at(i - 1);
        if (d >= 0 && is_moving_interval(static_cast<std::uint64_t>(d), 1000)) {  // 1 ms stamps
            ++by_length[static_cast<std::size_t>(d)];
        }
    }
    std::size_t moving = 0;
    for (const std::size_t c : by_length) moving += c;
    const std::size_t zeros = by_length[0];
    const std::uint32_t n = clamp_count(moving);
    if (moving - zeros < kMinIntervals) return verdict_only(PeriodVerdict::too_few, n);

    if (share(zeros, moving) > kLogStrayZeroShare) {
        // The records per tick inside stretches of movement: a tick whose
        // neighbouring milliseconds both hold records.
        constexpr std::size_t kMostCounted = 64;
        std::vector<std::size_t> ticks_by_records(kMostCounted + 1, 0);
        std::size_t inner_ticks = 0;
        std::size_t i = 0;
        bool have_before = false;
        std::int64_t before = 0;
        while (i < count) {
            const std::int64_t tick = stamp_at(i);
            std::size_t end = i + 1;
            while (end < count && stamp_at(end) == tick) ++end;
            const bool after_follows = end < count && stamp_at(end) == tick + 1;
            if (have_before && before == tick - 1 && after_follows) {
                ++inner_ticks;
                ++ticks_by_records[std::min(end - i, kMostCounted)];
            }
            have_before = true;
            before = tick;
            i = end;
        }
        const auto most = static_cast<std::size_t>(
            std::max_element(ticks_by_records.begin(), ticks_by_records.end()) -
            ticks_by_records.begin());
        const double tick_fit = share(ticks_by_records[most], inner_ticks);
        if (inner_ticks >= kMinIntervals && most >= 2 && most < kMostCounted &&
            tick_fit >= kMinFit) {
            return measured(1000.0 / static_cast<double>(most), tick_fit, n);
        }
        return verdict_only(PeriodVerdict::log_cannot_tell, n);
    }

    // The longest whole-millisecond period all but a stray few intervals
    // are exact multiples of; 1 ms always is, apart from the 0 ms ones.
    const auto need_exact =
        static_cast<std::size_t>(std::ceil(kLogMinExactFit * static_cast<double>(moving)));
    const auto need = static_cast<std::size_t>(std::ceil(kMinFit * static_cast<double>(moving)));
    std::size_t period_ms = 0;
    std::size_t exact = 0;
    for (std::size_t p = kLongestLogPeriodMs; p >= 1 && period_ms == 0; --p) {
        std::size_t on = 0;
        for (std::size_t d = p; d <= kLongestMs; d += p) on += by_length[d];
        if (on >= need_exact) {
            period_ms = p;
            exact = on;
        }
    }
    if (period_ms == 0) return verdict_only(PeriodVerdict::log_cannot_tell, n);
    // A period at least twice as long that nearly every interval fits
    // within the tolerance of the reports, but at least the 1 ms of the
    // floors. (One just longer than the exact period always would.)
    for (std::size_t q = std::max<std::size_t>(2 * period_ms, kLogLooseShortestMs);
         q <= kLongestLogPeriodMs; ++q) {
        const auto tolerance = std::max<std::size_t>(
            1, static_cast<std::size_t>(kFitTolerance * static_cast<double>(q)));
        std::size_t near = 0;
        for (std::size_t d = 1; d <= kLongestMs; ++d) {
            const std::size_t below = d / q * q;
            const std::size_t off = below == 0 ? q - d : std::min(d - below, below + q - d);
            if (off <= tolerance) near += by_length[d];
        }
        if (near >= need) return verdict_only(PeriodVerdict::log_cannot_tell, n);
    }
    return measured(1000.0 * static_cast<double>(period_ms), share(exact, moving), n);
}

}  // namespace

const char* period_verdict_name(PeriodVerdict verdict) {
    switch (verdict) {
        case PeriodVerdict::measured: return "measured";
        case PeriodVerdict::too_few: return "too_few";
        case PeriodVerdict::no_fit: return "no_fit";
        case PeriodVerdict::log_cannot_tell: return "log_cannot_tell";
    }
    return "no_fit";
}

PollingPeriod estimate_polling_period(const std::int64_t* times_us, std::size_t count) {
    bool whole_milliseconds = count >= 2;
    for (std::size_t i = 0; i < count && whole_milliseconds; ++i) {
        whole_milliseconds = times_us[i] % 1000 == 0;
    }
    if (whole_milliseconds) {
        PollingPeriod period =
            estimate_from_milliseconds(count, [times_us](std::size_t i) { return times_us[i] / 1000; });
        if (period.verdict == PeriodVerdict::log_cannot_tell) period.verdict = PeriodVerdict::no_fit;
        return period;
    }

    std::vector<std::int32_t> intervals;
    intervals.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        // Any two stamps of 64 bits, without overflow.
        if (times_us[i] <= times_us[i - 1]) continue;
        const std::uint64_t d =
            static_cast<std::uint64_t>(times_us[i]) - static_cast<std::uint64_t>(times_us[i - 1]);
        if (!is_moving_interval(d, 1)) continue;  // 1 us stamps
        const bool batch_before = i >= 2 && times_us[i - 1] == times_us[i - 2];
        const bool batch_after = i + 1 < count && times_us[i + 1] == times_us[i];
        if (batch_before || batch_after) continue;
        intervals.push_back(static_cast<std::int32_t>(d));
    }
    return estimate_from_intervals(intervals);
}

PollingPeriod estimate_polling_period(const MouseLog& log) {
    const MouseRecord* records = log.records;
    return estimate_from_milliseconds(record_count(log), [records](std::size_t i) {
        return static_cast<std::int64_t>(records[i].time_ms);
    });
}

}  // namespace mousewav
