/*
 * Matches a measured rate or period to the table of standard rates, without keeping any state;
 * both table walks rely on its ascending order.
 */
#include "polling/polling_rules.h"

#include <cmath>

namespace mousewav {

std::uint32_t nearest_standard_rate(double rate_hz) {
    std::uint32_t nearest = kStandardPollingRates[0];
    for (const std::uint32_t next : kStandardPollingRates) {
        // rate < nearest * sqrt(2), squared on both sides; a rational rate
        // never ties.
        const double s = static_cast<double>(nearest);
        if (next == nearest) continue;
        // At 700 Hz, 490,000 is not below 2 * 250^2 but is below 2 * 500^2, so the walk stops at
        // 500.
        if (rate_hz * rate_hz < 2.0 * s * s) break;
        nearest = next;
    }
    return nearest;
}

std::optional<std::uint32_t> near_standard_rate(double rate_hz) {
    const std::uint32_t nearest = nearest_standard_rate(rate_hz);
    const double s = static_cast<double>(nearest);
    // The bound is inclusive: 1100 Hz still counts as 1000.
    if (std::fabs(rate_hz - s) <= s * kNearStandardPercent / 100.0) return nearest;
    return std::nullopt;
}

std::optional<std::uint32_t> standard_rate_in_band(double low_us, double high_us) {
    const double low = low_us * (1.0 - kClockDriftPercent / 100.0);
    const double high = high_us * (1.0 + kClockDriftPercent / 100.0);
    for (const std::uint32_t rate : kStandardPollingRates) {
        const double period_us = 1e6 / rate;
        // The slowest rate wins in a wide band: 900 to 2100 us gives 500 Hz, not 1000.
        if (period_us >= low && period_us <= high) return rate;
    }
    return std::nullopt;
}

double percent_off(double rate_hz, std::uint32_t standard_hz) {
    const double s = static_cast<double>(standard_hz);
    // standard_hz must not be 0, as it is the divisor.
    return 100.0 * std::fabs(rate_hz - s) / s;
}

}  // namespace mousewav
