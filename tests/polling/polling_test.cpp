// The polling-interval estimate and the result message it fills.
#include <gtest/gtest.h>

#include <string>

#include "log_bytes.h"
#include "polling/polling.h"

namespace mousewav {
namespace {

// Turns lists of record times into the bytes of a mouse log, loads them into the one log below and
// checks which interval the estimate picks and how it counts them. Both interval tests refill the
// log before they read it, so neither depends on what the other left. The last test formats
// intervals into a result message and compares its whole text.
MouseLog g_log;

std::vector<testing::Rec> at_times(const std::vector<std::uint32_t>& times) {
    std::vector<testing::Rec> records;
    for (std::uint32_t t : times) records.push_back({t, 1, -1});
    return records;
}

// Both ends are included when last is a whole number of steps from first. A step of 0 would never
// end.
std::vector<std::uint32_t> every(std::uint32_t step, std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

TEST(PollingInterval, Rules) {
    struct Row {
        const char* what;
        std::vector<std::uint32_t> times;
        std::uint32_t expected;
    };
    std::vector<std::uint32_t> twos = every(2, 0, 38);
    twos.insert(twos.end(), {39, 39, 40});
    // The first time is measured from 0, so 3, 6, 7, 8, 30 gives 3 ms twice, 1 ms twice and an
    // uncounted 22: a tie that 1 wins. In the row with steps back, 8 to 6 adds nothing, which
    // leaves 4 ms and 1 ms at two each.
    const Row rows[] = {
        {"every 8 ms from 8", every(8, 8, 400), 8},
        {"tie goes to the shorter interval", {3, 6, 7, 8, 30}, 1},
        {"same millisecond counts as 1 ms", twos, 2},
        {"steps back are not counted", {4, 8, 6, 7, 8, 30}, 1},
        {"nothing counted gives 1", {100, 200, 300}, 1},
        {"two-digit interval", {5, 10, 20, 30, 40}, 10},
        {"15 ms is counted", every(15, 15, 150), 15},
        {"16 ms is not", every(16, 16, 160), 1},
        {"first record measured from time 0", {7}, 7},
        {"all in one millisecond", {0, 0, 0}, 1},
        {"a step back after a wrap-sized gap", {4000000000u, 5, 9, 13}, 4},
    };
    for (const Row& row : rows) {
        testing::fill_log(g_log, testing::encode_log(at_times(row.times)));
        PollingHistogram histogram{};
        EXPECT_EQ(estimate_polling_interval(g_log, histogram), row.expected) << row.what;
    }
}

TEST(PollingInterval, CountsEachInterval) {
    // 0, 2, ..., 38, then 39, 39, 40: 1 ms four times (0 from time 0, 38 to
    // 39, 39 to 39, 39 to 40) and 2 ms nineteen times.
    std::vector<std::uint32_t> times = every(2, 0, 38);
    times.insert(times.end(), {39, 39, 40});
    testing::fill_log(g_log, testing::encode_log(at_times(times)));
    PollingHistogram histogram{};
    estimate_polling_interval(g_log, histogram);
    // The entries after the first two are zero, so a count under a wrong interval fails too.
    std::uint32_t expected[kMaxIntervalMs] = {4, 19};
    for (std::uint32_t d = 1; d <= kMaxIntervalMs; ++d) {
        EXPECT_EQ(interval_count(histogram, d), expected[d - 1]) << d << " ms";
    }
}

TEST(ResultMessage, CarriesTheIntervalInDecimal) {
    ResultMessage message{};
    for (std::uint32_t interval = 1; interval <= kMaxIntervalMs; ++interval) {
        format_result_message(message, interval);
        EXPECT_EQ(std::string(message.text),
                  "WAV-Files is ready to use\r\nPolling = " + std::to_string(interval) + " ms");
    }
    format_result_message(message, 8);  // a shorter number after a longer one
    EXPECT_EQ(std::string(message.text), "WAV-Files is ready to use\r\nPolling = 8 ms");
}

}  // namespace
}  // namespace mousewav
