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
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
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

// A value for each length of a moving interval, 0 to size - 1 ticks,
// all zero bytes at first. From calloc, not zeroed here: the system gives a
// block this large (for a reports file's 100,001 microsecond lengths, 800
// KB of counts) as pages of zeros that it maps only where they are first
// touched, and a stream's lengths gather around a few multiples of its
// period. Zeroing them would touch every page; callers keep a list of the
// lengths they set rather than walk the whole table.
template <class T>
class ByLength {
public:
    static_assert(std::is_trivial_v<T>, "a T of zero bytes needs no constructor");
    explicit ByLength(std::size_t size)
        : values_(static_cast<T*>(std::calloc(size, sizeof(T)))) {
        if (!values_) throw std::bad_alloc();
    }
    T& operator[](std::size_t ticks) { return values_.get()[ticks]; }
    const T& operator[](std::size_t ticks) const { return values_.get()[ticks]; }

private:
    struct Free {
        void operator()(T* values) const { std::free(values); }
    };
    std::unique_ptr<T, Free> values_;
};

// Moving intervals counted by length in ticks of tick_us, up to
// kLongestMovingIntervalUs.
class LengthCounts {
public:
    explicit LengthCounts(std::int32_t tick_us);
    void add(std::size_t ticks) {
        if (counts_[ticks]++ == 0) seen_.push_back(ticks);
    }
    std::size_t count(std::size_t ticks) const { return counts_[ticks]; }
    // Every interval counted, those of 0 ticks too.
    std::size_t total() const;
    // The lengths counted, those of 0 left out.
    Lengths lengths() const;

private:
    std::int32_t tick_us_;
    ByLength<std::size_t> counts_;
    std::vector<std::size_t> seen_;  // the lengths counted, as they first came
};

}  // namespace mousewav::search
