#include "polling/polling.h"

#include <cstring>

namespace mousewav {

static_assert(kResultTemplate[kIntervalDigitAt] == '1');

std::uint32_t estimate_polling_interval(const MouseLog& log, PollingHistogram& histogram) {
    std::memset(histogram.counts, 0, sizeof histogram.counts);
    const std::uint32_t count = record_count(log);
    std::uint32_t previous = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t time_ms = log.records[i].time_ms;
        std::uint32_t d = time_ms - previous;  // a step back wraps far above 15
        if (d == 0) d = 1;
        if (d <= kMaxIntervalMs) ++histogram.counts[d - 1];
        previous = time_ms;
    }
    std::uint32_t best = 1;
    std::uint32_t best_count = 0;
    for (std::uint32_t d = 1; d <= kMaxIntervalMs; ++d) {
        if (histogram.counts[d - 1] > best_count) {
            best = d;
            best_count = histogram.counts[d - 1];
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
