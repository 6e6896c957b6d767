// The one rule that names a rate after a standard rate: the nearest by
// ratio, and within a tenth of it to be called by its name.
#include "polling/polling_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace mousewav {
namespace {

TEST(PollingRules, NearestStandardRateByRatio) {
    const struct {
        double rate_hz;
        std::uint32_t nearest;
    } cases[] = {
        {125.0, 125},  {250.0, 250},   {500.0, 500},   {1000.0, 1000}, {2000.0, 2000},
        {8000.0, 8000}, {16000.0, 8000}, {10.0, 125},
        {176.7, 125},   // below 125 * sqrt(2) = 176.78
        {176.8, 250},   // above it
        {1414.2, 1000}, {1414.3, 2000},  // around 1000 * sqrt(2)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate_hz);
        EXPECT_EQ(nearest_standard_rate(c.rate_hz), c.nearest);
    }
}

TEST(PollingRules, NearStandardRateWithinATenth) {
    const struct {
        double rate_hz;
        std::optional<std::uint32_t> near;
    } cases[] = {
        {125.0, 125},   {112.5, 125},   {137.5, 125},   {112.4, std::nullopt},
        {138.0, std::nullopt}, {88.9, std::nullopt}, {83.3, std::nullopt},
        {999.97, 1000}, {900.0, 1000},  {899.0, std::nullopt}, {1999.9, 2000},
        {4400.0, 4000}, {8800.0, 8000}, {8801.0, std::nullopt}, {0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate_hz);
        EXPECT_EQ(near_standard_rate(c.rate_hz), c.near);
    }
}

// A standard rate only where its period lies in the band widened by the
// clocks' drift: 133 Hz's band holds no standard rate, a band a hair off
// 1,000 us does.
TEST(PollingRules, StandardRateInTheWidenedBand) {
    const double drift = kClockDriftPercent / 100.0;
    const struct {
        double low_us;
        double high_us;
        std::optional<std::uint32_t> rate;
    } cases[] = {
        {999.6, 1000.4, 1000},
        {1000.5, 1001.0, 1000},                        // within the drift above
        {1000.0 / (1.0 - drift) + 0.01, 1003.0, std::nullopt},  // just beyond it
        {997.0, 1000.0 / (1.0 + drift) - 0.01, std::nullopt},
        {7480.0, 7560.0, std::nullopt},                // 133 Hz
        {7990.0, 8010.0, 125},
        {124.9, 125.1, 8000},
        {10'000.0, 12'000.0, std::nullopt},
        {200.0, 4500.0, 250},                          // a wide band: the fastest it holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low_us);
        EXPECT_EQ(standard_rate_in_band(c.low_us, c.high_us), c.rate);
    }
}

}  // namespace
}  // namespace mousewav
