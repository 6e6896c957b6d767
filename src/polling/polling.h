// The polling interval: the most frequent difference between consecutive
// time stamps, from 1 to 15 ms, as the result message shows it.
#pragma once

#include <cstdint>

#include "mouse_log/mouse_log.h"

namespace mousewav {

inline constexpr std::uint32_t kMaxIntervalMs = 15;

// The differences between consecutive time stamps by length: slot d
// counts differences of exactly d ms, for d from 0 to 15.
struct PollingHistogram {
    std::uint32_t slots[kMaxIntervalMs + 1];
};

// How often an interval of d ms (1 to 15) was counted; two records in the
// same millisecond count as 1 ms.
inline std::uint32_t interval_count(const PollingHistogram& histogram, std::uint32_t d) {
    return d == 1 ? histogram.slots[0] + histogram.slots[1] : histogram.slots[d];
}

// Fills histogram from the whole records of log and returns the interval
// with the highest count; the shorter one wins a tie, and 1 stands when
// nothing was counted. The first record's interval is taken from time 0,
// two records in one millisecond count as 1 ms, and steps back in time or
// gaps over 15 ms are not counted.
std::uint32_t estimate_polling_interval(const MouseLog& log, PollingHistogram& histogram);

inline constexpr char kResultTemplate[] = "WAV-Files is ready to use\r\nPolling = 1 ms";
inline constexpr std::uint32_t kIntervalDigitAt = 37;  // the "1" of "Polling = 1 ms"

// The text of the result box; room for a two-digit interval.
struct ResultMessage {
    char text[sizeof kResultTemplate + 1];
};

// Puts interval (1 to 15) in decimal where the template has its "1".
void format_result_message(ResultMessage& message, std::uint32_t interval);

}  // namespace mousewav
