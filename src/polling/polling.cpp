#include "polling/polling.h"

#include <cstring>

namespace mousewav {

static_assert(kResultTemplate[kIntervalDigitAt] == '1');

std::uint32_t estimate_polling_interval(const MouseLog& log, PollingHistogram& histogram) {
    // Both stamps of a difference are read from the log, which keeps the
    // loop short. A step back in time wraps far above 15 and is not counted.
    std::memset(histogram.slots, 0, sizeof histogram.slots);
    const auto count_difference = [&histogram](std::uint32_t d) {
        if (d <= kMaxIntervalMs) [[likely]] ++histogram.slots[d];
    };
    const std::uint32_t count = record_count(log);
    const MouseRecord* records = log.records;
    if (count > 0) count_difference(records[0].time_ms);  // the first from time 0
#pragma GCC unroll 4
    for (std::uint32_t i = 1; i < count; ++i) {
        count_difference(records[i].time_ms - records[i - 1].time_ms);
    }

    std::uint32_t best = 1;
    std::uint32_t best_count = 0;
    for (std::uint32_t d = 1; d <= kMaxIntervalMs; ++d) {
        if (interval_count(histogram, d) > best_count) {
            best = d;
            best_count = interval_count(histogram, d);
        }
    }
    return best;
}

void format_result_message(ResultMessage& message, std::uint32_t interval) {
    static constexpr char kTail[] = " ms";
    std::memcpy(message.text, kResultTemplate, kIntervalDigitAt);
    char* at = message.text + kIntervalDigitAt;
    if (interval >= 10) *at++ = static_cast<char>('0' + interval / 10);
    *at++ = static_cast<char>('0' + interval % 10);
    std::memcpy(at, kTail, sizeof kTail);
}

}  // namespace mousewav
