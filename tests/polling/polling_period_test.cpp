// The polling period from synthetic mice built with a seeded generator, as
// the report times a reports file holds (microseconds), as the mouse log
// mouserec makes of them (the time since the first report rounded to the
// nearest millisecond, a half up) and as the logs of older mouserecs
// (floored), which must read right or log_cannot_tell, never wrong.
#include "polling/polling_period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "polling_streams.h"

namespace mousewav {
namespace {

using test::LogTimes;
using test::Mouse;
using test::Schedule;

constexpr auto kMeasured = PeriodVerdict::measured;
constexpr auto kCannotTell = PeriodVerdict::log_cannot_tell;
constexpr auto kNoFit = PeriodVerdict::no_fit;
constexpr auto kTooFew = PeriodVerdict::too_few;
constexpr auto kCoarse = PeriodVerdict::clock_too_coarse;

// What an estimate must say. A floored log may also say log_cannot_tell
// where right_or_cannot_tell is set; measured, it must be right.
struct Expect {
    PeriodVerdict verdict;
    double period_us = 0.0;                              // the true period, when measured
    std::optional<std::uint32_t> nearest_standard_hz = std::nullopt;
    std::optional<double> grid_us = std::nullopt;        // checked where grid_known
    bool grid_known = false;
    bool right_or_cannot_tell = false;
    double least_fit = 0.9;
};

Expect period(double us, std::optional<std::uint32_t> nearest) {
    return Expect{kMeasured, us, nearest};
}
Expect on_grid(Expect e, std::optional<double> grid_us) {
    e.grid_us = grid_us;
    e.grid_known = true;
    return e;
}
Expect right_or_cannot_tell(Expect e) {
    e.right_or_cannot_tell = true;
    return e;
}

struct Row {
    std::string name;
    std::vector<std::int64_t> times_us;
    Expect as_reports;
    Expect as_log;          // rounded, as mouserec writes it now
    Expect as_floored_log;  // as older mouserecs wrote it
    bool whole_ms_reports = false;  // the reports' stamps too are whole milliseconds
};

void check(const PollingPeriod& got, const Expect& want, bool from_log) {
    if (want.right_or_cannot_tell && got.verdict == kCannotTell) return;
    EXPECT_STREQ(period_verdict_name(got.verdict), period_verdict_name(want.verdict));
    if (want.grid_known) {
        EXPECT_EQ(got.grid_us.has_value(), want.grid_us.has_value());
    }
    if (want.grid_known && got.grid_us && want.grid_us) {
        EXPECT_NEAR(*got.grid_us, *want.grid_us, 0.01 * *want.grid_us);
    }
    if (from_log) {
        EXPECT_EQ(got.grid_us, std::optional<double>(1000.0));
    }
    if (want.verdict != kMeasured) {
        EXPECT_FALSE(got.period_us);
        EXPECT_FALSE(got.rate_hz);
        EXPECT_FALSE(got.nearest_standard_hz);
        EXPECT_FALSE(got.period_low_us);
        return;
    }
    ASSERT_TRUE(got.period_us && got.period_low_us && got.period_high_us && got.rate_hz);
    const double p = want.period_us;
    // The true period inside the band, and the band at most a tenth of it.
    EXPECT_LE(*got.period_low_us, p);
    EXPECT_GE(*got.period_high_us, p);
    EXPECT_LE(*got.period_high_us - *got.period_low_us, 0.1 * p);
    EXPECT_DOUBLE_EQ(*got.rate_hz, 1e6 / *got.period_us);
    EXPECT_DOUBLE_EQ(*got.rate_low_hz, 1e6 / *got.period_high_us);
    EXPECT_EQ(got.nearest_standard_hz, want.nearest_standard_hz);
    EXPECT_GE(got.fit, want.least_fit);
    EXPECT_LE(got.fit, 1.0);
    EXPECT_EQ(got.jitter_us.has_value(), !from_log);
    if (got.jitter_us && got.fit_tolerance_us) {
        // Wide enough not to cut the jitter's spread, or half the period.
        EXPECT_TRUE(*got.fit_tolerance_us >= kJitterSpan * *got.jitter_us ||
                    *got.fit_tolerance_us == kMostFitTolerance * *got.period_us);
        EXPECT_LE(*got.jitter_max_us, *got.fit_tolerance_us);
    }
}

std::string figures(const PollingPeriod& p) {
    char line[200];
    char grid[16] = "null";
    if (p.grid_us) std::snprintf(grid, sizeof grid, "%.1f", *p.grid_us);
    if (p.verdict != kMeasured) {
        std::snprintf(line, sizeof line, "%8s %9s %21s %6s %6s %s", grid, "-", "-", "-", "-",
                      period_verdict_name(p.verdict));
        return line;
    }
    char nearest[16] = "null";
    if (p.nearest_standard_hz) std::snprintf(nearest, sizeof nearest, "%u", *p.nearest_standard_hz);
    char jitter[16] = "null";
    if (p.jitter_us) std::snprintf(jitter, sizeof jitter, "%.1f", *p.jitter_us);
    std::snprintf(line, sizeof line, "%8s %9.2f [%9.2f, %9.2f] %6s %6s %s%s", grid, *p.period_us,
                  *p.period_low_us, *p.period_high_us, nearest, jitter,
                  period_verdict_name(p.verdict), p.schedule ? " (schedule)" : "");
    return line;
}

const std::vector<double> kTwoToFive = {0, 1, 1, 1, 1};
const std::vector<double> kEveryPoll = {1};
const std::vector<double> kOneToThree = {1, 1, 1};
const std::vector<double> kMostlySecond = {5, 85, 10};  // 1, 2, 3 polls
const std::vector<double> kMostlyFifth = {2, 2, 2, 2, 90, 2};
const std::vector<double> kMostlyEach = {80, 15, 5};
const std::vector<double> kTenToTwenty = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Each standard rate moved slowly (one poll in two to five carrying
// movement) and fast (every poll), with jitter of 5 us and of a tenth of
// the period on each stamp.
void add_standard_rates(std::vector<Row>& rows, std::uint32_t& seed) {
    for (const std::uint32_t hz : kStandardPollingRates) {
        const double p = 1e6 / hz;
        for (const bool fast : {false, true}) {
            for (const bool tenth : {false, true}) {
                const double jitter = tenth ? 0.1 * p : 5.0;
                Mouse mouse{p, jitter, fast ? kEveryPoll : kTwoToFive, fast ? 8000u : 3000u,
                            0.3 * p, fast ? 0.001 : 0.01};
                const std::string name = std::to_string(hz) + " Hz " + (fast ? "fast" : "slow") +
                                         (tenth ? ", +-10 %" : ", +-5 us");
                // Stamps 5 us off a poll stay within the grid's tolerance
                // (intervals off by up to 10 us) from 4,000 Hz down.
                const std::optional<double> grid =
                    !tenth && kGridTolerance * p >= 2 * jitter ? std::optional<double>(p)
                                                               : std::nullopt;
                // A log's milliseconds: periods of 2 ms and more round to
                // their whole milliseconds; 1 ms needs two 1 ms intervals
                // in a row; faster mice every poll by their records per
                // millisecond, and moved slowly not at all.
                Expect log = period(p, hz);
                // Stamps 0.4 ms off either way, both rounded, give intervals
                // of 2 and 6 ms beside 4 ms, as a 1,000 Hz mouse skipping
                // polls does.
                if (hz == 250 && tenth) log = right_or_cannot_tell(log);
                if (hz == 1000 && !fast) log = Expect{kCannotTell};
                if (hz > 1000 && !fast) log = Expect{kCannotTell};
                rows.push_back(Row{name, test::report_times(mouse, seed++),
                                   on_grid(period(p, hz), grid), log,
                                   right_or_cannot_tell(period(p, hz))});
            }
        }
    }
}

std::vector<Row> streams() {
    std::uint32_t seed = 20261224;
    std::vector<Row> rows;
    add_standard_rates(rows, seed);
    const auto add = [&rows](std::string name, std::vector<std::int64_t> times, Expect reports,
                             Expect log) {
        rows.push_back(Row{std::move(name), std::move(times), reports, log,
                           right_or_cannot_tell(log.verdict == kMeasured ? log : reports)});
    };
    // A 4,000 Hz mouse on a host polling at 8,000 Hz: 3 % of its reports a
    // host poll late or early, the next on time again.
    add("4000 Hz schedule, 8000 Hz grid",
        test::schedule_times(Schedule{250, 125, 0.03, 0.0, kEveryPoll, 8000, 2}, seed++),
        on_grid(period(250, 4000), 125), period(250, 4000));
    // A receiver polled every 2 ms under a 125 Hz mouse: a tenth of its
    // reports a poll late or early, and 3 % lost.
    add("125 Hz schedule, 2 ms grid",
        test::schedule_times(Schedule{8000, 2000, 0.1, 0.03, kOneToThree, 3000, 3}, seed++),
        on_grid(period(8000, 125), 2000), period(8000, 125));
    // A hand that skips polls at random: intervals of 1, 2, 3 polls whose
    // errors add up, on a grid that shows the polls.
    add("1000 Hz mostly every 2nd, +-5 us",
        test::report_times(Mouse{1000, 5, kMostlySecond, 4000, 300}, seed++),
        on_grid(period(1000, 1000), 1000), Expect{kCannotTell});
    add("1000 Hz mostly every 2nd, +-100 us",
        test::report_times(Mouse{1000, 100, kMostlySecond, 4000, 300}, seed++),
        on_grid(period(1000, 1000), std::nullopt), Expect{kCannotTell});
    add("1000 Hz mostly every 5th",
        test::report_times(Mouse{1000, 100, kMostlyFifth, 4000, 300}, seed++),
        period(1000, 1000), Expect{kCannotTell});
    add("Bluetooth 11.25 ms, +-1 ms",
        test::report_times(Mouse{11'250, 1000, kMostlyEach, 3000, 400}, seed++),
        on_grid(period(11'250, std::nullopt), std::nullopt), period(11'250, std::nullopt));
    add("PS/2 ~12 ms (12,048 us), +-1 ms",
        test::report_times(Mouse{12'048, 1000, kMostlyEach, 3000, 400}, seed++),
        period(12'048, std::nullopt), period(12'048, std::nullopt));
    add("133 Hz (7,519 us), +-5 us",
        test::report_times(Mouse{7519, 5, kEveryPoll, 4000, 400}, seed++),
        on_grid(period(7519, std::nullopt), 7519), period(7519, std::nullopt));
    // A clock ticking every 15.6 ms under a mouse reporting every 8 to 24
    // ms: a third of the stamps shared.
    add("15.6 ms clock, a third shared",
        test::clock_times(Mouse{8000, 200, kOneToThree, 3000, 0}, 15'600, seed++),
        on_grid(Expect{kCoarse}, 15'600), Expect{kCannotTell});
    add("1000 Hz, whole ms stamps",
        test::report_times(Mouse{1000, 50, kMostlyEach, 4000, 300, 0.01, 0, 0, 0, true}, seed++),
        period(1000, 1000), period(1000, 1000));
    add("8000 Hz, whole ms stamps",
        test::report_times(Mouse{125, 12, kEveryPoll, 8000, 62, 0.001, 0, 0, 0, true}, seed++),
        period(125, 8000), period(125, 8000));
    for (std::size_t k = rows.size() - 2; k < rows.size(); ++k) rows[k].whole_ms_reports = true;
    add("2000 Hz slow, whole ms stamps",
        test::report_times(Mouse{500, 50, kOneToThree, 4000, 100, 0.01, 0, 0, 0, true}, seed++),
        Expect{kNoFit}, Expect{kCannotTell});
    add("1000 Hz, batched reads",
        test::report_times(Mouse{1000, 50, kOneToThree, 4000, 300, 0.01, 0.1}, seed++),
        period(1000, 1000), Expect{kCannotTell});
    add("8000 Hz, batched reads",
        test::report_times(Mouse{125, 12, kTwoToFive, 8000, 30, 0.01, 0.2}, seed++),
        period(125, 8000), Expect{kCannotTell});
    add("1000 Hz, events 10 us apart",
        test::report_times(Mouse{1000, 0, kTwoToFive, 4000, 300, 0.01, 0.0, 10.0}, seed++),
        period(1000, 1000), Expect{kCannotTell});
    add("500 Hz, kernel's own reports",
        test::report_times(Mouse{2000, 200, kTwoToFive, 4000, 700, 0.01, 0.0, 0.0, 0.01}, seed++),
        period(2000, 500), period(2000, 500));
    // Whole milliseconds of any spread fit 1 ms; without 1 ms intervals in
    // a row the log cannot tell them from a slow 1,000 Hz mouse.
    add("no period: +-5 ms jitter",
        test::report_times(Mouse{1000, 5000, kTenToTwenty, 3000, 0}, seed++), Expect{kNoFit},
        Expect{kCannotTell});
    add("1000 Hz, 30 reports", test::report_times(Mouse{1000, 100, kOneToThree, 30, 300}, seed++),
        Expect{kTooFew}, Expect{kTooFew});
    return rows;
}

TEST(PollingPeriod, EverySyntheticStreamAsReportsAndAsLogs) {
    std::printf("%-34s %-8s %8s %9s %23s %6s %6s %s\n", "stream", "form", "grid_us", "period",
                "band", "std_hz", "jitter", "verdict");
    for (const Row& row : streams()) {
        SCOPED_TRACE(row.name);
        const PollingPeriod from_reports =
            estimate_polling_period(row.times_us.data(), row.times_us.size());
        {
            SCOPED_TRACE("as reports");
            check(from_reports, row.as_reports, row.whole_ms_reports);
        }
        const PollingPeriod from_log =
            estimate_polling_period(*test::mouse_log(row.times_us, LogTimes::rounded));
        {
            SCOPED_TRACE("as a mouse log");
            check(from_log, row.as_log, true);
        }
        const PollingPeriod from_floored =
            estimate_polling_period(*test::mouse_log(row.times_us, LogTimes::floored));
        {
            SCOPED_TRACE("as an older, floored mouse log");
            check(from_floored, row.as_floored_log, true);
        }
        std::printf("%-34s %-8s %s\n", row.name.c_str(), "reports", figures(from_reports).c_str());
        std::printf("%-34s %-8s %s\n", "", "log", figures(from_log).c_str());
        std::printf("%-34s %-8s %s\n", "", "floored", figures(from_floored).c_str());
    }
}

// jitter_us against stamps off their polls by a known spread: uniform
// within +-a on each stamp gives intervals off by the difference of two,
// of standard deviation a sqrt(2/3), and at most 2a.
TEST(PollingPeriod, JitterOfAKnownSpread) {
    for (const double a : {2.0, 10.0, 30.0, 80.0}) {
        SCOPED_TRACE(a);
        const std::vector<std::int64_t> times =
            test::report_times(Mouse{1000, a, kEveryPoll, 20'000, 300, 0.0}, 77);
        const PollingPeriod got = estimate_polling_period(times.data(), times.size());
        ASSERT_TRUE(got.jitter_us && got.jitter_max_us);
        // The stamps' whole microseconds add a rounding of 1/sqrt(6) us.
        const double want = std::sqrt(2.0 / 3.0 * a * a + 1.0 / 6.0);
        EXPECT_NEAR(*got.jitter_us, want, 0.03 * want);
        EXPECT_LE(*got.jitter_max_us, 2 * a + 1);
        EXPECT_GE(*got.jitter_max_us, 0.9 * 2 * a);
    }
}

// jitter_us and jitter_max_us are d - k P over the intervals within the
// fit's tolerance, summed in the order they came, as the header gives them,
// to the last bit: whether the period is a whole number of microseconds
// (the sums then the same in any order) or not, over rests, batches and
// steps back. The moving intervals taken here by their rule: 1 us to
// kLongestMovingIntervalUs, neither neighbour 0.
TEST(PollingPeriod, JitterSummedInTheOrderTheIntervalsCame) {
    std::vector<std::int64_t> whole{300};  // 1,000 us with 7 us of jitter: P is 1,000
    for (int i = 0; i < 3000; ++i) whole.push_back(whole.back() + 1000 + (i % 3 - 1) * 7);
    struct Case {
        const char* name;
        std::vector<std::int64_t> times_us;
        bool whole_period;
    };
    const std::vector<Case> cases = {
        {"a whole period", whole, true},
        {"1000 Hz, +-30 us, rests",
         test::report_times(Mouse{1000, 30, kEveryPoll, 20'000, 300, 0.01}, 5), false},
        {"500 Hz slow, batched reads",
         test::report_times(Mouse{2000, 100, kOneToThree, 8000, 700, 0.01, 0.1}, 6), false},
        {"125 Hz schedule on a 2 ms grid",
         test::schedule_times(Schedule{8000, 2000, 0.1, 0.03, kOneToThree, 3000, 3}, 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t>& t = c.times_us;
        const PollingPeriod got = estimate_polling_period(t.data(), t.size());
        ASSERT_EQ(got.verdict, kMeasured);
        const double p = *got.period_us;
        EXPECT_EQ(std::floor(p) == p, c.whole_period) << p;
        const auto interval = [&t](std::size_t i) { return t[i] - t[i - 1]; };
        std::size_t n = 0;
        double sum = 0.0;
        double sum_of_squares = 0.0;
        double largest = 0.0;
        for (std::size_t i = 1; i < t.size(); ++i) {
            const std::int64_t d = interval(i);
            if (d < 1 || d > kLongestMovingIntervalUs) continue;
            const bool batch = (i >= 2 && interval(i - 1) == 0) || (i + 1 < t.size() && interval(i + 1) == 0);
            if (batch) continue;
            const double off = period_deviation_us(static_cast<std::int32_t>(d), p);
            if (std::fabs(off) > *got.fit_tolerance_us) continue;
            ++n;
            sum += off;
            sum_of_squares += off * off;
            largest = std::max(largest, std::fabs(off));
        }
        ASSERT_GT(n, 0u);
        const double mean = sum / static_cast<double>(n);
        const double stdev = std::sqrt(std::max(0.0, sum_of_squares / static_cast<double>(n) - mean * mean));
        EXPECT_EQ(got.jitter_us, std::optional<double>(stdev));
        EXPECT_EQ(got.jitter_max_us, std::optional<double>(largest));
        EXPECT_EQ(got.fit, static_cast<double>(n) / static_cast<double>(got.intervals));
    }
}

// What the estimate must keep: a period gives way to a sub-multiple only
// far above chance; a multiple 0 never fits; the fewest intervals that
// give a verdict give one.
TEST(PollingPeriod, BehavioursToKeep) {
    struct Case {
        std::string name;
        std::vector<std::int64_t> times_us;
        Expect want;
    };
    std::vector<Case> cases;
    // Glitch reports cut 3 % of the intervals in two at random: the pieces
    // fall on the half, third or quarter of the period no more often than
    // chance, over many seeds.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        cases.push_back({"125 Hz, 3 % glitch intervals, seed " + std::to_string(seed),
                         test::glitch_times(8000, 3000, 0.03, 5, seed), period(8000, 125)});
    }
    // 1,000 Hz with 20 us of jitter and an echo 20 us after every 12th
    // report: an interval as short as the jitter is within the tolerance of
    // 0, and were 0 a multiple, it would fit.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> jitter(-20.0, 20.0);
    std::vector<std::int64_t> echoes;
    for (std::int64_t i = 0; i < 3000; ++i) {
        const auto t = static_cast<std::int64_t>(std::round(300.0 + 1000.0 * static_cast<double>(i) + jitter(random)));
        echoes.push_back(t);
        if (i % 12 == 5) echoes.push_back(t + 20);
    }
    {
        SCOPED_TRACE("a multiple 0 never fits");
        const PollingPeriod got = estimate_polling_period(echoes.data(), echoes.size());
        EXPECT_EQ(got.verdict, kMeasured);
        EXPECT_EQ(got.nearest_standard_hz, std::optional<std::uint32_t>(1000));
        EXPECT_LE(got.fit, 1.0 - 1.0 / 13);
    }
    const auto steady = [](std::size_t reports) {
        std::vector<std::int64_t> times;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(reports); ++i) {
            times.push_back(300 + 1000 * (i + i / 3));
        }
        return times;
    };
    cases.push_back({"the fewest intervals", steady(kMinIntervals + 1), period(1000, 1000)});
    cases.push_back({"one interval fewer", steady(kMinIntervals), Expect{kTooFew}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(estimate_polling_period(c.times_us.data(), c.times_us.size()), c.want, false);
    }
}

// The fit's tolerance from the median of |d - k P|, counted over every
// interval, not over each length once: half of 200 intervals on the
// period and half 7 us off it either way put the median on the first of
// those off it, 7 us, and the tolerance at kJitterSpan times 1.4826 times
// that (within it the jitter is 7 / sqrt(2), too little to widen it). The
// times read from a reports file's reports give the same figures.
TEST(PollingPeriod, ToleranceFromTheMedianDeviation) {
    std::vector<std::int64_t> times{300};
    for (int i = 0; i < 200; ++i) {
        const int off = i % 2 == 0 ? 0 : (i % 4 == 1 ? 7 : -7);
        times.push_back(times.back() + 1000 + off);
    }
    const PollingPeriod got = estimate_polling_period(times.data(), times.size());
    ASSERT_EQ(got.verdict, kMeasured);
    EXPECT_EQ(got.period_us, std::optional<double>(1000.0));
    EXPECT_EQ(got.fit_tolerance_us, std::optional<double>(kJitterSpan * (1.4826 * 7.0)));
    EXPECT_EQ(got.jitter_us, std::optional<double>(std::sqrt(49.0 / 2.0)));

    std::vector<Report> reports;
    for (const std::int64_t t : times) reports.push_back(Report{t, 1, -1});
    const PollingPeriod from_reports = estimate_polling_period(std::span<const Report>(reports));
    EXPECT_EQ(from_reports.verdict, got.verdict);
    EXPECT_EQ(from_reports.period_us, got.period_us);
    EXPECT_EQ(from_reports.period_low_us, got.period_low_us);
    EXPECT_EQ(from_reports.period_high_us, got.period_high_us);
    EXPECT_EQ(from_reports.fit, got.fit);
    EXPECT_EQ(from_reports.fit_tolerance_us, got.fit_tolerance_us);
    EXPECT_EQ(from_reports.jitter_us, got.jitter_us);
    EXPECT_EQ(from_reports.jitter_max_us, got.jitter_max_us);
    EXPECT_EQ(from_reports.grid_us, got.grid_us);
    EXPECT_EQ(from_reports.intervals, got.intervals);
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
    // 1,000 Hz, mostly every poll, every 50th report stamped 3 ms back.
    std::vector<std::int64_t> stepping_back;
    for (std::int64_t i = 0, t = 300; i < 2000; ++i, t += 1000 * (i % 5 == 0 ? 2 : 1)) {
        stepping_back.push_back(i % 50 == 49 ? t - 3000 : t);
    }
    // 1,000 Hz, every 20th interval kLongestMovingIntervalUs long: moving,
    // the longest length counted.
    std::vector<std::int64_t> longest{300};
    for (int i = 1; i < 2000; ++i) longest.push_back(longest.back() + (i % 20 == 0 ? kLongestMovingIntervalUs : 1000));
    const std::vector<Case> cases = {
        {"empty", {}, Expect{kTooFew}, Expect{kTooFew}},
        {"one report", {1234}, Expect{kTooFew}, Expect{kTooFew}},
        {"all on one stamp", one_stamp, Expect{kTooFew}, Expect{kTooFew}},
        {"all on one whole millisecond", one_millisecond, Expect{kTooFew}, Expect{kTooFew}},
        {"stamps far apart", {INT64_MIN, INT64_MAX, -5, 7, INT64_MIN + 1}, Expect{kTooFew},
         Expect{kTooFew}},
        {"whole milliseconds far apart", {-9'223'372'036'854'775'000, 9'223'372'036'854'775'000},
         Expect{kTooFew}, Expect{kTooFew}},
        {"steps back", stepping_back, period(1000, 1000), period(1000, 1000)},
        {"intervals of the longest moving length", longest, period(1000, 1000), period(1000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PollingPeriod from_reports = estimate_polling_period(c.times_us.data(), c.times_us.size());
        check(from_reports, c.as_reports, false);
        check(estimate_polling_period(*test::mouse_log(c.times_us, LogTimes::rounded)), c.as_log, true);
        EXPECT_LE(from_reports.intervals, c.times_us.empty() ? 0 : c.times_us.size() - 1);
    }
}

}  // namespace
}  // namespace mousewav
