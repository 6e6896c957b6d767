// The polling period from synthetic mice built with a seeded generator, as
// the report times a reports file holds (microseconds) and as the mouse log
// of the same movement (each record at floor(t / 1000) ms).
#include "polling/polling_period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace mousewav {
namespace {

// How a synthetic mouse moves and how its reports are stamped.
struct Mouse {
    const char* name;
    double period_us;
    double jitter_us;                 // each stamp off by up to this, either way
    std::vector<double> step_weights; // weight of reporting every 1, 2, 3 ... polls
    std::uint32_t reports;
    double phase_us = 0.0;            // where the first poll falls in its millisecond
    double rest_share = 0.01;         // share of reports after a rest of 150 to 600 ms
    bool whole_ms_stamps = false;     // stamps floored to a whole millisecond
    double batch_share = 0.0;         // share of reads that take 2 to 4 reports at once
    double event_spread_us = 0.0;     // a report's stamp after its first event by up to this
    double stray_share = 0.0;         // reports of the kernel's own at random times
};

struct Expect {
    PeriodVerdict verdict;
    double period_us = 0.0;           // when measured
    double tolerance = 0.0;           // of the period, as a share of it
    std::optional<std::uint32_t> nearest_standard_hz = std::nullopt;
    double least_fit = 0.0;
};

struct Row {
    Mouse mouse;
    Expect as_reports;
    Expect as_log;
};

// Report times in microseconds, in the order they came.
std::vector<std::int64_t> report_times(const Mouse& mouse, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-mouse.jitter_us, mouse.jitter_us);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> rest(150'000.0, 600'000.0);
    std::uniform_real_distribution<double> spread(0.0, mouse.event_spread_us);
    std::uniform_int_distribution<int> batch_size(2, 4);
    std::discrete_distribution<int> step(mouse.step_weights.begin(), mouse.step_weights.end());

    std::vector<double> times;
    double poll = mouse.phase_us + 1000.0 * mouse.period_us;
    for (std::uint32_t i = 0; i < mouse.reports; ++i) {
        poll += mouse.period_us * (step(random) + 1);
        if (unit(random) < mouse.rest_share) {
            poll += mouse.period_us * std::floor(rest(random) / mouse.period_us);
        }
        times.push_back(poll + jitter(random) + spread(random));
    }
    if (mouse.stray_share > 0.0) {
        std::uniform_real_distribution<double> anywhere(times.front(), times.back());
        const auto strays = static_cast<std::size_t>(mouse.stray_share * mouse.reports);
        for (std::size_t i = 0; i < strays; ++i) times.push_back(anywhere(random));
        std::sort(times.begin(), times.end());
    }

    std::vector<std::int64_t> stamps;
    for (const double t : times) {
        const double stamp = mouse.whole_ms_stamps ? 1000.0 * std::floor(t / 1000.0) : std::round(t);
        stamps.push_back(static_cast<std::int64_t>(stamp));
    }
    // A late read takes every report that came before it, 2 to 4 or more,
    // and stamps them all with its own time.
    for (std::size_t i = 0; i + 4 < stamps.size(); ++i) {
        if (unit(random) >= mouse.batch_share) continue;
        const auto size = static_cast<std::size_t>(batch_size(random));
        const std::int64_t read_at =
            stamps[i + size - 1] + static_cast<std::int64_t>(unit(random) * 700.0);
        for (; i < stamps.size() && stamps[i] <= read_at; ++i) stamps[i] = read_at;
    }
    return stamps;
}

// The same movement as a mouse log: floor(t / 1000) ms, the time since the
// first report.
std::unique_ptr<MouseLog> mouse_log(const std::vector<std::int64_t>& times_us) {
    auto log = std::make_unique<MouseLog>();
    const std::size_t count = std::min<std::size_t>(times_us.size(), kMaxRecords);
    const std::int64_t start_ms = times_us.empty() ? 0 : times_us.front() / 1000;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t ms = times_us[i] / 1000 - start_ms;
        log->records[i] = MouseRecord{static_cast<std::uint32_t>(ms), 1, -1};
    }
    log->length = static_cast<std::uint32_t>(count * sizeof(MouseRecord));
    return log;
}

void check(const PollingPeriod& got, const Expect& want) {
    EXPECT_STREQ(period_verdict_name(got.verdict), period_verdict_name(want.verdict));
    if (want.verdict != PeriodVerdict::measured) {
        EXPECT_FALSE(got.period_us);
        EXPECT_FALSE(got.rate_hz);
        EXPECT_FALSE(got.nearest_standard_hz);
        return;
    }
    ASSERT_TRUE(got.period_us);
    ASSERT_TRUE(got.rate_hz);
    EXPECT_NEAR(*got.period_us, want.period_us, want.tolerance * want.period_us);
    EXPECT_DOUBLE_EQ(*got.rate_hz, 1e6 / *got.period_us);
    EXPECT_EQ(got.nearest_standard_hz, want.nearest_standard_hz);
    EXPECT_GE(got.fit, want.least_fit);
    EXPECT_LE(got.fit, 1.0);
}

std::string figures(const PollingPeriod& p) {
    char line[160];
    if (p.verdict != PeriodVerdict::measured) {
        std::snprintf(line, sizeof line, "%-15s %10s %9s %6s %8s", period_verdict_name(p.verdict), "-", "-",
                      "-", "-");
    } else {
        char nearest[16] = "null";
        if (p.nearest_standard_hz) std::snprintf(nearest, sizeof nearest, "%u", *p.nearest_standard_hz);
        std::snprintf(line, sizeof line, "%-15s %10.2f %9.2f %6.4f %8s", "measured", *p.period_us,
                      *p.rate_hz, p.fit, nearest);
    }
    return line;
}

const std::vector<double> kTwoToFive = {0, 1, 1, 1, 1};
const std::vector<double> kEveryPoll = {1};
const std::vector<double> kOneToThree = {1, 1, 1};
const std::vector<double> kMostlySecond = {5, 85, 10};  // 1, 2, 3 polls
const std::vector<double> kMostlyFifth = {2, 2, 2, 2, 90, 2};
const std::vector<double> kMostlyEach = {80, 15, 5};
const std::vector<double> kTenToTwenty = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

constexpr auto kMeasured = PeriodVerdict::measured;
constexpr auto kCannotTell = PeriodVerdict::log_cannot_tell;
constexpr auto kNoFit = PeriodVerdict::no_fit;
constexpr auto kTooFew = PeriodVerdict::too_few;

Expect period(double us, std::optional<std::uint32_t> nearest, double least_fit = 0.97,
              double tolerance = 0.002) {
    return Expect{kMeasured, us, tolerance, nearest, least_fit};
}

// A standard rate moved slowly, only one poll in two to five carrying
// movement, and rests; with jitter of a tenth of the period, its polls on
// the edges of the milliseconds, or without jitter, off the edges.
Row slow(const char* name, std::uint32_t hz, Expect as_log, bool jitter = true) {
    const double p = 1e6 / hz;
    return Row{Mouse{name, p, jitter ? 0.1 * p : 0.0, kTwoToFive, 3000, jitter ? 0.0 : 0.3 * p},
               period(p, hz), as_log};
}

// A rate above 1,000 Hz with every poll carrying movement, half a poll off
// the millisecond's edge.
Row every_poll(const char* name, std::uint32_t hz) {
    const double p = 1e6 / hz;
    return Row{Mouse{name, p, 0.1 * p, kEveryPoll, 8000, 0.5 * p, 0.001},
               period(p, hz), period(p, hz, 0.99, 1e-9)};
}

const std::vector<Row>& mice() {
    static const std::vector<Row> rows = {
        slow("125 Hz slow, jitter", 125, Expect{kCannotTell}),
        slow("250 Hz slow, jitter", 250, Expect{kCannotTell}),
        // What no log can tell: jitter across the edges of 2 ms gives the
        // stamps of a 1,000 Hz mouse moved slowly.
        slow("500 Hz slow, jitter", 500, period(1000, 1000, 0.99, 1e-9)),
        // Never two polls apart: no false 0 ms, and 1 ms is the period.
        slow("1000 Hz slow, jitter", 1000, period(1000, 1000, 0.99, 1e-9)),
        slow("2000 Hz slow, jitter", 2000, Expect{kCannotTell}),
        slow("4000 Hz slow, jitter", 4000, Expect{kCannotTell}),
        slow("8000 Hz slow, jitter", 8000, Expect{kCannotTell}),
        slow("125 Hz slow, no jitter", 125, period(8000, 125, 0.99, 1e-9), false),
        slow("250 Hz slow, no jitter", 250, period(4000, 250, 0.99, 1e-9), false),
        slow("500 Hz slow, no jitter", 500, period(2000, 500, 0.99, 1e-9), false),
        slow("1000 Hz slow, no jitter", 1000, period(1000, 1000, 0.99, 1e-9), false),
        every_poll("2000 Hz every poll", 2000),
        every_poll("4000 Hz every poll", 4000),
        every_poll("8000 Hz every poll", 8000),
        Row{Mouse{"1000 Hz mostly every 2nd", 1000, 100, kMostlySecond, 4000, 300},
            period(1000, 1000), period(1000, 1000, 0.99, 1e-9)},
        // In a log, mostly 5 ms with 4 and 6 ms beside it may be 200 Hz
        // with jitter as well.
        Row{Mouse{"1000 Hz mostly every 5th", 1000, 100, kMostlyFifth, 4000, 300},
            period(1000, 1000), Expect{kCannotTell}},
        Row{Mouse{"1000 Hz, +-80 us at edge", 1000, 80, kOneToThree, 4000, 0},
            period(1000, 1000), Expect{kCannotTell}},
        Row{Mouse{"Bluetooth 11.25 ms", 11'250, 1000, kMostlyEach, 3000, 400},
            period(11'250, std::nullopt, 0.95), Expect{kCannotTell}},
        Row{Mouse{"PS/2 12 ms", 12'000, 1200, kMostlyEach, 3000, 400},
            period(12'000, std::nullopt, 0.95), Expect{kCannotTell}},
        Row{Mouse{"PS/2 12 ms, no jitter", 12'000, 0, kMostlyEach, 3000, 400},
            period(12'000, std::nullopt), period(12'000, std::nullopt, 0.99, 1e-9)},
        Row{Mouse{"1000 Hz, whole ms stamps", 1000, 50, kOneToThree, 4000, 300, 0.01, true},
            period(1000, 1000, 0.99, 1e-9), period(1000, 1000, 0.99, 1e-9)},
        Row{Mouse{"8000 Hz, whole ms stamps", 125, 12, kEveryPoll, 8000, 62, 0.001, true},
            period(125, 8000, 0.99, 1e-9), period(125, 8000, 0.99, 1e-9)},
        Row{Mouse{"2000 Hz slow, whole ms", 500, 50, kOneToThree, 4000, 100, 0.01, true},
            Expect{kNoFit}, Expect{kCannotTell}},
        Row{Mouse{"1000 Hz, batched reads", 1000, 50, kOneToThree, 4000, 300, 0.01, false, 0.1},
            period(1000, 1000, 0.95), Expect{kCannotTell}},
        Row{Mouse{"8000 Hz, batched reads", 125, 12, kTwoToFive, 8000, 30, 0.01, false, 0.2},
            period(125, 8000, 0.95), Expect{kCannotTell}},
        Row{Mouse{"1000 Hz, events 10 us apart", 1000, 0, kTwoToFive, 4000, 300, 0.01, false, 0.0,
                  10.0},
            period(1000, 1000), period(1000, 1000, 0.99, 1e-9)},
        Row{Mouse{"500 Hz, kernel's own reports", 2000, 200, kTwoToFive, 4000, 700, 0.01, false,
                  0.0, 0.0, 0.01},
            period(2000, 500, 0.95), period(2000, 500, 0.95, 1e-9)},
        // Whole milliseconds always fit 1 ms: a log cannot tell random
        // intervals from a 1,000 Hz mouse moved at random speeds.
        Row{Mouse{"no period: +-5 ms jitter", 1000, 5000, kTenToTwenty, 3000, 0},
            Expect{kNoFit}, period(1000, 1000, 0.99, 1e-9)},
        Row{Mouse{"1000 Hz, 30 reports", 1000, 100, kOneToThree, 30, 300},
            Expect{kTooFew}, Expect{kTooFew}},
    };
    return rows;
}

TEST(PollingPeriod, EverySyntheticMouseAsReportsAndAsLog) {
    std::printf("%-30s %-7s %-15s %10s %9s %6s %8s\n", "mouse", "form", "verdict", "period_us",
                "rate_hz", "fit", "nearest");
    std::uint32_t seed = 20261224;
    for (const Row& row : mice()) {
        SCOPED_TRACE(row.mouse.name);
        const std::vector<std::int64_t> times = report_times(row.mouse, seed++);
        const PollingPeriod from_reports = estimate_polling_period(times.data(), times.size());
        {
            SCOPED_TRACE("as reports");
            check(from_reports, row.as_reports);
        }
        const PollingPeriod from_log = estimate_polling_period(*mouse_log(times));
        {
            SCOPED_TRACE("as a mouse log");
            check(from_log, row.as_log);
        }
        std::printf("%-30s %-7s %s\n", row.mouse.name, "reports", figures(from_reports).c_str());
        std::printf("%-30s %-7s %s\n", "", "log", figures(from_log).c_str());
    }
}

// Inputs with nothing or little to measure, and stamps that step back.
TEST(PollingPeriod, EdgeCases) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> times_us;
        Expect as_reports;
        Expect as_log;
    };
    std::vector<std::int64_t> one_stamp(1000, 5123);
    std::vector<std::int64_t> one_millisecond(1000, 7000);
    // 1,000 Hz, one to three polls apart, every 50th report stamped 3 ms back.
    std::vector<std::int64_t> stepping_back;
    for (std::int64_t i = 0, t = 300; i < 2000; ++i, t += 1000 * (1 + i % 3)) {
        stepping_back.push_back(i % 50 == 49 ? t - 3000 : t);
    }
    const std::vector<Case> cases = {
        {"empty", {}, Expect{kTooFew}, Expect{kTooFew}},
        {"one report", {1234}, Expect{kTooFew}, Expect{kTooFew}},
        {"all on one stamp", one_stamp, Expect{kTooFew}, Expect{kTooFew}},
        {"all on one whole millisecond", one_millisecond, Expect{kTooFew}, Expect{kTooFew}},
        {"stamps far apart", {INT64_MIN, INT64_MAX, -5, 7, INT64_MIN + 1}, Expect{kTooFew},
         Expect{kTooFew}},
        {"whole milliseconds far apart", {-9'223'372'036'854'775'000, 9'223'372'036'854'775'000},
         Expect{kTooFew}, Expect{kTooFew}},
        {"steps back", stepping_back, period(1000, 1000, 0.95, 1e-9),
         period(1000, 1000, 0.95, 1e-9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PollingPeriod from_reports = estimate_polling_period(c.times_us.data(), c.times_us.size());
        check(from_reports, c.as_reports);
        check(estimate_polling_period(*mouse_log(c.times_us)), c.as_log);
        EXPECT_LE(from_reports.intervals, c.times_us.empty() ? 0 : c.times_us.size() - 1);
    }
}

}  // namespace
}  // namespace mousewav
