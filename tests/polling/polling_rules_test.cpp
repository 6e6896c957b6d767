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

}  // namespace
}  // namespace mousewav
