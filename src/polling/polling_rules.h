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

}  // namespace mousewav
