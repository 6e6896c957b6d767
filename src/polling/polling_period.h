// The polling period of a mouse: the time between two polls of the host,
// of which a mouse moved by a hand uses only some. It reports only in the
// polls where it moved, so its moving intervals are whole multiples of the
// period (1, 2, 3 ms at 1,000 Hz), each off by the jitter of the device and
// of the stamps. The period is the longest one of which nearly every moving
// interval is such a multiple; a count divided by a time would measure the
// hand instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "mouse_log/mouse_log.h"

namespace mousewav {

// The standard USB polling rates, and how near a rate must be to one of
// them (in percent) to be called by its name.
inline constexpr std::uint32_t kStandardPollingRates[] = {125, 250, 500, 1000, 2000, 4000, 8000};
inline constexpr std::uint32_t kNearStandardPercent = 10;

// A longer interval between two motion reports is a rest of the hand.
inline constexpr std::int64_t kLongestMovingIntervalUs = 100'000;

// What the estimate could say.
enum class PeriodVerdict {
    measured,          // period_us holds the period
    too_few,           // too few moving intervals to tell
    no_fit,            // no period fits nearly every moving interval
    log_cannot_tell,   // a mouse log's whole milliseconds cannot show it;
                       // the reports file of the recording can
};

struct PollingPeriod {
    PeriodVerdict verdict;
    std::optional<double> period_us;                    // measured only
    std::optional<double> rate_hz;                      // 1e6 / period_us
    double fit;                                         // share of moving intervals, 0 to 1,
                                                        // that are whole multiples of the period
    std::uint32_t intervals;                            // moving intervals it was taken from
    std::optional<std::uint32_t> nearest_standard_hz;   // only within kNearStandardPercent of rate_hz
};

// The period from report times in microseconds, in the order the reports
// came (steps back and intervals over kLongestMovingIntervalUs left out;
// intervals of 0, reports that share one stamp as a batch does, are no
// interval of the mouse and are left out too).
PollingPeriod estimate_polling_period(const std::int64_t* times_us, std::size_t count);

// What the whole milliseconds of a mouse log can tell of the period:
// whole-millisecond periods up to 1,000 Hz, and above that the rate from
// the records per millisecond where every poll carries movement (8 records
// in each millisecond is 8,000 Hz); log_cannot_tell otherwise.
PollingPeriod estimate_polling_period(const MouseLog& log);

// The standard rate within kNearStandardPercent of rate_hz; empty when none is.
std::optional<std::uint32_t> nearest_standard_polling_rate(double rate_hz);

}  // namespace mousewav
