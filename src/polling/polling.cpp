#include "polling/polling.h"

#include <cstring>

namespace mousewav {

static_assert(kResultTemplate[kIntervalDigitAt] == '1');

std::uint32_t estimate_polling_interval(const MouseLog& log, PollingHistogram& histogram) {
    // seen[d] counts differences of d ms for d up to 15; seen[16] takes
    // every larger one, steps back included, since they wrap far above 15.
    // Sorting every difference into some slot keeps the loop free of
    // branches, and taking both stamps from the log keeps it short.
    constexpr std::uint32_t kOverflow = kMaxIntervalMs + 1;
    std::uint32_t seen[kOverflow + 1] = {};
    const auto slot = [](std::uint32_t d) { return d < kOverflow ? d : kOverflow; };
    const std::uint32_t count = record_count(log);
    const MouseRecord* records = log.records;
    if (count > 0) ++seen[slot(records[0].time_ms)];  // the first from time 0
#pragma GCC unroll 4
    for (std::uint32_t i = 1; i < count; ++i) {
        ++seen[slot(records[i].time_ms - records[i - 1].time_ms)];
    }
    // Two records in the same millisecond count as 1 ms.
    histogram.counts[0] = seen[0] + seen[1];
    for (std::uint32_t d = 2; d <= kMaxIntervalMs; ++d) histogram.counts[d - 1] = seen[d];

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
