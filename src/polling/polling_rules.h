// What both companions take as given of a mouse's reports: where the hand
// rests rather than moves, and the standard USB polling rates with the one
// rule that names a rate after one of them.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>

namespace mousewav {

// A longer interval between two motion reports is a rest of the hand, not
// an interval of the mouse moving.
inline constexpr std::int64_t kLongestMovingIntervalUs = 100'000;

// The standard USB polling rates, and how near a rate must be to one of
// them (in percent) to be called by its name.
inline constexpr std::uint32_t kStandardPollingRates[] = {125, 250, 500, 1000, 2000, 4000, 8000};
inline constexpr std::uint32_t kNearStandardPercent = 10;

// How far a device's clock, and the clock that stamps its reports, may run
// from their nominal rate, in percent: the band of a measured period is
// widened by this much either way before a standard rate is looked for in
// it. A USB host's frame clock keeps within 0.05 % (500 ppm) of 1 ms, and
// a computer's timer within a few hundredths of a percent; a tenth of a
// percent more than both leaves room for either without letting 133 Hz
// (6 % off 125 Hz) pass for a standard rate.
inline constexpr double kClockDriftPercent = 0.2;

// Whether an interval of ticks stamps (not a step back), each stamp
// resolution_us long, is the mouse moving: at most
// kLongestMovingIntervalUs, and an interval of 0 only where one stamp can
// hold two polls of the fastest standard rate (125 us apart). A mouse log's
// millisecond can; two reports of one finer stamp were read together in
// one batch, and the 0 between them is no interval of the mouse.
constexpr bool is_moving_interval(std::uint64_t ticks, std::int64_t resolution_us) {
    constexpr std::int64_t kFastestPeriodUs =
        1'000'000 / kStandardPollingRates[std::size(kStandardPollingRates) - 1];
    const auto longest = static_cast<std::uint64_t>(kLongestMovingIntervalUs / resolution_us);
    return ticks <= longest && (ticks > 0 || resolution_us >= kFastestPeriodUs);
}

// Of the standard rates, the one nearest to rate_hz by ratio: s rather than
// 2s while rate_hz < s * sqrt(2); the slowest below it, the fastest above.
std::uint32_t nearest_standard_rate(double rate_hz);

// nearest_standard_rate(rate_hz) where rate_hz lies within
// kNearStandardPercent of it; empty otherwise.
std::optional<std::uint32_t> near_standard_rate(double rate_hz);

// The standard rate whose period lies in [low_us, high_us] widened by
// kClockDriftPercent either way; empty when none does.
std::optional<std::uint32_t> standard_rate_in_band(double low_us, double high_us);

// How far rate_hz is from standard_hz, in percent of standard_hz.
double percent_off(double rate_hz, std::uint32_t standard_hz);

}  // namespace mousewav
