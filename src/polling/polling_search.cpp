#include "polling/polling_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <queue>
#include <utility>

#include "polling/polling_period.h"

namespace mousewav::search {

Tally tally_fit(const Lengths& intervals, double period_us, double tolerance_us) {
    const double inverse = 1.0 / period_us;
    Tally tally;
    for (const Length& length : intervals) {
        const Multiple m = nearest_multiple(length.us, period_us, inverse, tolerance_us);
        if (m.fits) {
            const auto count = static_cast<std::int64_t>(length.count);
            tally.fitting += length.count;
            tally.total_us += count * length.us;
            tally.total_multiples += count * m.k;
        }
    }
    return tally;
}

double refine(const Lengths& intervals, double period_us, int rounds, double share) {
    for (int round = 0; round < rounds; ++round) {
        const Tally tally = tally_fit(intervals, period_us, share * period_us);
        if (tally.total_multiples == 0) break;
        const double next = static_cast<double>(tally.total_us) /
                            static_cast<double>(tally.total_multiples);
        if (next == period_us) break;
        period_us = next;
    }
    return period_us;
}

// Swept down over the range of P that each length fits with each multiple
// k, [d / (k + share), d / (k - share)]. The intervals of one length meet
// P at the same points, so they go in and out together; where several
// lengths meet P at one point, the longer goes first.
std::optional<double> longest_fitting_period(const Lengths& sample, std::size_t need,
                                             double share, double shortest_us) {
    // At least need intervals must be one period long or more: the length
    // of the need-th longest.
    std::size_t from_longest = 0;
    std::size_t at_need = sample.size();
    while (from_longest < need) from_longest += sample[--at_need].count;
    const double longest =
        std::min(kLongestPeriodUs, static_cast<double>(sample[at_need].us) / (1.0 - share));
    struct State {
        std::uint32_t k;
        bool inside;
    };
    std::vector<State> states(sample.size());
    using Event = std::pair<double, std::uint32_t>;  // where P meets it, which length
    std::priority_queue<Event> events;
    std::size_t waiting = 0;  // intervals with an event ahead
    for (std::uint32_t i = 0; i < sample.size(); ++i) {
        const double d = static_cast<double>(sample[i].us);
        const double first = std::max(1.0, std::ceil(d / longest - share));
        if (first > kMaxSearchMultiple) continue;
        states[i] = State{static_cast<std::uint32_t>(first), false};
        events.emplace(d / (first - share), i);
        waiting += sample[i].count;
    }
    // Once fewer than need intervals have multiples left to try, no shorter
    // P can be fitted by enough of them.
    std::size_t inside = 0;
    while (waiting >= need) {
        const auto [at, i] = events.top();
        if (at < shortest_us) break;
        events.pop();
        State& state = states[i];
        const double d = static_cast<double>(sample[i].us);
        if (!state.inside) {
            state.inside = true;
            inside += sample[i].count;
            if (at <= longest && inside >= need) return at;
            events.emplace(d / (state.k + share), i);
        } else {
            state.inside = false;
            inside -= sample[i].count;
            if (++state.k <= kMaxSearchMultiple) {
                events.emplace(d / (state.k - share), i);
            } else {
                waiting -= sample[i].count;
            }
        }
    }
    return std::nullopt;
}

namespace {

// The share of the stretch between two fitting ranges of P, (share,
// 1 - share) in periods, that the added ranges of P / m cover: where
// intervals that miss P would land on P / m by chance.
double chance_on_sub_multiple(std::uint32_t m, double share) {
    const double low = share;
    const double high = 1.0 - share;
    double covered = 0.0;
    for (std::uint32_t j = 1; j < m; ++j) {
        const double centre = static_cast<double>(j) / m;
        const double from = std::max(low, centre - share / m);
        const double to = std::min(high, centre + share / m);
        if (to > from) covered += to - from;
    }
    return covered / (high - low);
}

}  // namespace

std::optional<double> sub_multiple_period(const Lengths& intervals, double period_us,
                                          std::size_t fitting, double share) {
    static constexpr std::uint32_t kDivisors[] = {2, 3, 4, 5};
    constexpr std::size_t kCount = std::size(kDivisors);
    std::size_t missing = 0;
    std::size_t on_divisor[kCount] = {};
    for (const Length& length : intervals) {
        const std::int32_t d = length.us;
        if (nearest_multiple(d, period_us, 1.0 / period_us, share * period_us).fits) continue;
        missing += length.count;
        for (std::size_t s = 0; s < kCount; ++s) {
            const double part = period_us / kDivisors[s];
            if (nearest_multiple(d, part, 1.0 / part, share * part).fits) {
                on_divisor[s] += length.count;
            }
        }
    }
    if (missing == 0) return std::nullopt;
    // Of those that pass, the one that fits the most; the longest of equals.
    std::optional<double> best;
    std::size_t best_fitting = fitting;
    for (std::size_t s = 0; s < kCount; ++s) {
        const double part = period_us / kDivisors[s];
        if (part < kShortestPeriodUs) continue;
        const double chance = chance_on_sub_multiple(kDivisors[s], share);
        const double n = static_cast<double>(missing);
        const double expected = n * chance;
        const double spread = std::sqrt(n * chance * (1.0 - chance));
        if (static_cast<double>(on_divisor[s]) < expected + kSubMultipleSigmas * spread) continue;
        const double refined = refine(intervals, part, 4, share);
        const std::size_t refined_fitting = tally_fit(intervals, refined, share * refined).fitting;
        if (refined_fitting > best_fitting || (!best && refined_fitting == best_fitting)) {
            best = refined;
            best_fitting = refined_fitting;
        }
    }
    return best;
}

Lengths lengths_of(std::vector<std::int32_t> sample) {
    std::sort(sample.begin(), sample.end());
    Lengths lengths;
    for (const std::int32_t d : sample) {
        if (lengths.empty() || lengths.back().us != d) {
            lengths.push_back(Length{d, 1});
        } else {
            ++lengths.back().count;
        }
    }
    return lengths;
}

LengthCounts::LengthCounts(std::int32_t tick_us)
    : tick_us_(tick_us), counts_(static_cast<std::size_t>(kLongestMovingIntervalUs / tick_us) + 1) {}

std::size_t LengthCounts::total() const {
    std::size_t total = 0;
    for (const std::size_t ticks : seen_) total += counts_[ticks];
    return total;
}

Lengths LengthCounts::lengths() const {
    std::vector<std::size_t> seen = seen_;
    std::sort(seen.begin(), seen.end());
    Lengths lengths;
    lengths.reserve(seen.size());
    for (const std::size_t ticks : seen) {
        if (ticks != 0) lengths.push_back(Length{static_cast<std::int32_t>(ticks) * tick_us_, counts_[ticks]});
    }
    return lengths;
}

}  // namespace mousewav::search
