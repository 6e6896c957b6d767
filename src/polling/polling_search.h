// The searches the polling estimate is made of, over moving intervals in
// whole microseconds: which periods the intervals fit as whole multiples,
// within a tolerance given as a share of the period. The estimate uses them
// twice: with a quarter of the period for the mouse's period, and with a
// narrow share for the grid on which the stamps fall. Each takes the
// intervals as their distinct lengths with their counts, shortest first:
// what they find depends only on which lengths occur and how often (every
// sum is of whole numbers), and a stream has few distinct lengths.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mousewav::search {

// count moving intervals of us microseconds each.
struct Length {
    std::int32_t us;
    std::size_t count;
};
// Distinct lengths, shortest first.
using Lengths = std::vector<Length>;

// The intervals that fit P, their total length and their total multiples.
struct Tally {
    std::size_t fitting = 0;
    std::int64_t total_us = 0;
    std::int64_t total_multiples = 0;
};

// The nearest whole multiple k of the period to an interval, the interval's
// deviation from it (d - k P, in microseconds), and whether the interval is
// within the tolerance (in microseconds) of it, and not of 0: an interval is
// never a multiple 0 of the period. Intervals are positive and at most
// kLongestMovingIntervalUs, periods at least kShortestPeriodUs, so the
// multiple is small and truncation rounds.
struct Multiple {
    std::int32_t k;
    double off_us;
    bool fits;
};
// inverse is 1 / period_us, given so that a loop over many intervals
// multiplies.
inline Multiple nearest_multiple(std::int32_t d, double period_us, double inverse,
                                 double tolerance_us) {
    const double x = static_cast<double>(d);
    const auto k = static_cast<std::int32_t>(x * inverse + 0.5);
    const double off = x - static_cast<double>(k) * period_us;
    return Multiple{k, off, k >= 1 && std::fabs(off) <= tolerance_us};
}

Tally tally_fit(const Lengths& intervals, double period_us, double tolerance_us);

// Moves period_us to the total time of the intervals it fits (within share
// of it) over their total multiples, a few times over, or until it stands
// still.
double refine(const Lengths& intervals, double period_us, int rounds,
              double share);

// The longest period from shortest_us to kLongestPeriodUs that at least
// need of the sample fit within share of it; empty when none does.
std::optional<double> longest_fitting_period(const Lengths& sample,
                                             std::size_t need, double share,
                                             double shortest_us);

// P / m (m from 2 to 5) when the intervals that miss P fall on its added
// multiples far more often than chance (kSubMultipleSigmas above it) and
// P / m, refined, fits at least as many as the fitting ones of P; empty
// otherwise.
std::optional<double> sub_multiple_period(const Lengths& intervals,
                                          double period_us, std::size_t fitting, double share);

// The lengths of a sample of intervals, in any order.
Lengths lengths_of(std::vector<std::int32_t> sample);

// Moving intervals counted by length in ticks of tick_us, up to
// kLongestMovingIntervalUs. The counts are kept in blocks of kBlockTicks
// lengths, each made when a length in it first comes: a stream's lengths
// gather around a few multiples of its period, so most blocks of a
// reports file's 100,001 microsecond lengths are never made, and their
// memory never touched.
class LengthCounts {
public:
    explicit LengthCounts(std::int32_t tick_us);
    void add(std::size_t ticks) {
        std::vector<std::size_t>& block = blocks_[ticks / kBlockTicks];
        if (block.empty()) block.resize(kBlockTicks, 0);
        ++block[ticks % kBlockTicks];
    }
    std::size_t count(std::size_t ticks) const {
        const std::vector<std::size_t>& block = blocks_[ticks / kBlockTicks];
        return block.empty() ? 0 : block[ticks % kBlockTicks];
    }
    // Every interval counted, those of 0 ticks too.
    std::size_t total() const;
    // The lengths counted, those of 0 left out.
    Lengths lengths() const;

private:
    static constexpr std::size_t kBlockTicks = 512;  // a 4 KB page of counts
    std::int32_t tick_us_;
    std::vector<std::vector<std::size_t>> blocks_;
};

}  // namespace mousewav::search
