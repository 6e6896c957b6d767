/*
 * Lays bins out from the polling estimate's largest jitter, then fills them from counts of
 * intervals by length. Each length in use goes once through the deviation rule that also serves a
 * single pair of stamps, and its whole count lands in one place.
 */
#include "mousestat/figures/jitter.h"

#include <algorithm>
#include <cmath>

#include "mousestat/figures/histogram.h"
#include "polling/polling_rules.h"

namespace mousewav {
std::optional<double> moving_deviation_us(std::int64_t before, std::int64_t next, double period_us) {
    if (next < before) return std::nullopt;  // a step back
    const std::uint64_t d = length_between(before, next);
    // Tested before the cast below: a moving interval is at most 100 ms, so it fits 32 bits, which
    // a rest may not.
    if (d == 0 || !is_moving_interval(d, kReportsResolutionUs)) return std::nullopt;
    return period_deviation_us(static_cast<std::int32_t>(d), period_us);
}

std::optional<JitterHistogram> jitter_histogram(std::span<const std::uint32_t> moving_slots,
                                                std::int64_t resolution_us,
                                                const PollingPeriod& polling) {
    if (resolution_us >= kLogResolutionUs || !has_period(polling) || !polling.jitter_max_us) {
        return std::nullopt;
    }
    JitterHistogram jitter{};
    jitter.period_us = *polling.period_us;
    const double reach = std::max(*polling.jitter_max_us, 1.0);
    jitter.bin_width_us = round_up_125(static_cast<std::int64_t>(std::ceil(reach / kJitterBinsWanted)));
    const auto width = static_cast<double>(jitter.bin_width_us);
    // For a reach of 30 us the width is 5, from 30 / 12 rounded up to 3; side is then 6, giving 13
    // bins from -32.5 to 32.5.
    const auto side = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(reach / width - 0.5)));
    jitter.start_us = -(static_cast<double>(side) + 0.5) * width;
    jitter.counts.assign(static_cast<std::size_t>(2 * side + 1), 0);
    for (std::size_t d = 1; d < moving_slots.size(); ++d) {
        const std::uint32_t count = moving_slots[d];
        if (count == 0) continue;
        const auto d_us = static_cast<std::int64_t>(d) * resolution_us;
        const std::optional<double> off = moving_deviation_us(0, d_us, jitter.period_us);
        if (!off) continue;
        // Floor, as a cast alone would turn -0.4 into bin 0 instead of below.
        const double bin = std::floor((*off - jitter.start_us) / width);
        if (bin < 0) {
            jitter.below += count;
        } else if (bin >= static_cast<double>(jitter.counts.size())) {
            jitter.above += count;
        } else {
            jitter.counts[static_cast<std::size_t>(bin)] += count;
        }
    }
    return jitter;
}

}  // namespace mousewav
