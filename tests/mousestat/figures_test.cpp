// mousestat's figures from small logs, reports files and motions whose
// answers are known by hand: intervals, ranks, rates, the histogram, the
// axes, and the movement and speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "polling/polling.h"
#include "mousestat/figures/figures.h"
#include "mousestat/figures/histogram.h"
#include "mousestat/figures/jitter.h"
#include "mousestat/figures/movement.h"
#include "mousestat/stretch.h"
#include "test_views.h"

namespace mousewav {
namespace {

using testing::Rec;
using testing::reports_at;
using testing::every_us;
using testing::at_times;
using testing::every;
using testing::steady;
using testing::square;

MouseLog g_log;  // for mousewav's own polling interval

void load(const std::vector<Rec>& records) {
    testing::fill_log(g_log, testing::encode_log(records));
}

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 8 reports in each millisecond from 1 to 100 ms.
std::vector<std::uint32_t> eight_per_millisecond() {
    std::vector<std::uint32_t> times;
    for (std::uint32_t ms = 1; ms <= 100; ++ms) times.insert(times.end(), 8, ms);
    return times;
}

// Intervals of 1, 2, ..., 20 ms from time 0.
std::vector<std::uint32_t> growing_intervals() {
    std::vector<std::uint32_t> times{0};
    for (std::uint32_t d = 1; d <= 20; ++d) times.push_back(times.back() + d);
    return times;
}

struct Histogram {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;  // (ms, count), the rest 0
};

struct Expected {
    std::uint32_t records;
    std::uint32_t last_time_ms;
    std::uint32_t polling_interval_ms;
    std::uint32_t intervals;
    Histogram histogram;
    std::uint32_t longer;
    std::uint32_t steps_back;
    std::uint32_t rests;
    std::uint32_t longest;
    std::uint32_t moving;
    std::optional<double> mean;
    std::optional<double> stdev;
    std::optional<std::uint32_t> median;
    std::optional<std::uint32_t> p95;
    std::optional<std::uint32_t> p99;
    std::optional<double> rate;
    std::optional<std::uint32_t> standard;
};

struct FigureRow {
    const char* what;
    std::vector<std::uint32_t> times;
    Expected expected;
};

void expect_optional_double(const std::optional<double>& got, const std::optional<double>& want,
                            const char* field, const char* what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << field << ": " << what;
    if (want) {
        EXPECT_DOUBLE_EQ(*got, *want) << field << ": " << what;
    }
}

TEST(MousestatFigures, FromLogsKnownByHand) {
    const std::nullopt_t none = std::nullopt;
    const FigureRow rows[] = {
        {"steady 1,000 Hz", every(1, 0, 999),
         {1000, 999, 1, 999, {{{1, 999}}}, 0, 0, 0, 1, 999, 1.0, 0.0, 1, 1, 1, 1000.0, 1000}},
        // 100 reports every 8 ms, a rest of 500 ms, 50 more every 8 ms.
        {"125 Hz with a rest", joined(every(8, 8, 800), every(8, 1300, 1692)),
         {150, 1692, 8, 149, {{{8, 148}}}, 1, 0, 1, 500, 148, 8.0, 0.0, 8, 8, 8, 125.0, 125}},
        // 700 intervals of 0 ms within the milliseconds, 99 of 1 ms between.
        {"8 reports per millisecond", eight_per_millisecond(),
         {800, 100, 1, 799, {{{0, 700}, {1, 99}}}, 0, 0, 0, 1, 799, 99.0 / 799,
          std::sqrt(799.0 * 99 - 99.0 * 99) / 799, 0, 1, 1, 1000.0 * 799 / 99, 8000}},
        // 10, back, 10, back, 1: the steps back are no intervals; T is the
        // last record's stamp, not the greatest.
        {"steps back", {10, 20, 15, 25, 5, 6},
         {6, 6, 10, 3, {{{1, 1}, {10, 2}}}, 0, 2, 0, 10, 3, 7.0, std::sqrt(3.0 * 201 - 441) / 3,
          10, 10, 10, 1000.0 * 3 / 21, 125}},
        {"a single record", {7},
         {1, 7, 7, 0, {}, 0, 0, 0, 0, 0, none, none, none, none, none, none, none}},
        // 3, 3, 5, 5: the histogram ties, and mousewav's figure takes the
        // shorter; the first record at time 0 counts there as 1 ms once.
        {"ties in the histogram", {0, 3, 6, 11, 16},
         {5, 16, 3, 4, {{{3, 2}, {5, 2}}}, 0, 0, 0, 5, 4, 4.0, 1.0, 3, 5, 5, 250.0, 250}},
        // 1 to 20 ms once each: median rank 10, p95 rank 19, p99 rank 20.
        {"nearest ranks of 20 intervals", growing_intervals(),
         {21, 210, 1,  20,   {{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
                               {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}},
          5,  0,   0, 20, 20, 10.5, std::sqrt(399.0 / 12), 10, 19, 20, 1000.0 * 20 / 210, 125}},
        // 15 is in the histogram, 16 is longer, 100 still moves, 101 rests;
        // mousewav's figure ties 1 (time 0 to 0) with 15 and takes 1.
        {"edges of the histogram and of a rest", {0, 15, 31, 131, 232},
         {5, 232, 1, 4, {{{15, 1}}}, 3, 0, 1, 101, 3, 131.0 / 3,
          std::sqrt(3.0 * (225 + 256 + 10000) - 131.0 * 131) / 3, 16, 100, 100,
          1000.0 * 3 / 131, 125}},
        {"all in one millisecond", {5, 5, 5},
         {3, 5, 1, 2, {{{0, 2}}}, 0, 0, 0, 0, 2, 0.0, 0.0, 0, 0, 0, none, none}},
        {"nothing but rests", {0, 200, 400},
         {3, 400, 1, 2, {}, 2, 0, 2, 200, 0, none, none, none, none, none, none, none}},
    };
    for (const FigureRow& row : rows) {
        load(at_times(row.times));
        const Figures f = compute_figures(testing::log_input(at_times(row.times)));
        const Expected& e = row.expected;
        EXPECT_EQ(f.reports, e.records) << row.what;
        EXPECT_EQ(f.last_time, e.last_time_ms) << row.what;
        PollingHistogram polling{};
        EXPECT_EQ(f.mousewav_interval_ms, estimate_polling_interval(g_log, polling)) << row.what;
        EXPECT_EQ(f.mousewav_interval_ms, e.polling_interval_ms) << row.what;
        EXPECT_EQ(f.intervals, e.intervals) << row.what;
        std::uint32_t histogram[kHistogramSlots] = {};
        for (const auto& [ms, count] : e.histogram.slots) histogram[ms] = count;
        ASSERT_EQ(f.histogram.counts.size(), kHistogramSlots) << row.what;
        EXPECT_EQ(f.histogram.bin_width_us, 1000) << row.what;
        for (std::uint32_t d = 0; d < kHistogramSlots; ++d) {
            EXPECT_EQ(f.histogram.counts[d], histogram[d]) << row.what << ", " << d << " ms";
        }
        EXPECT_EQ(f.histogram.longer, e.longer) << row.what;
        EXPECT_EQ(f.histogram.shared_stamps, 0u) << row.what;
        EXPECT_EQ(f.shared_stamps, 0u) << row.what;
        EXPECT_EQ(f.zero_intervals, histogram[0]) << row.what;
        EXPECT_EQ(f.steps_back, e.steps_back) << row.what;
        EXPECT_EQ(f.rests, e.rests) << row.what;
        EXPECT_EQ(f.longest_interval, e.longest) << row.what;
        EXPECT_EQ(f.moving.count, e.moving) << row.what;
        expect_optional_double(f.moving.mean, e.mean, "mean", row.what);
        expect_optional_double(f.moving.stdev, e.stdev, "stdev", row.what);
        EXPECT_EQ(f.moving.median, e.median) << row.what;
        EXPECT_EQ(f.moving.p95, e.p95) << row.what;
        EXPECT_EQ(f.moving.p99, e.p99) << row.what;
        expect_optional_double(f.reports_per_second, e.rate, "rate", row.what);
        EXPECT_EQ(f.nearest_standard_hz, e.standard) << row.what;
    }
}

TEST(MousestatFigures, AxesAreSummedWithoutWrapping) {
    const Figures f = compute_figures(
        testing::log_input({{1, 32767, -32768}, {2, 32767, -32768}, {3, 32767, 5}, {4, -2, 7}}));
    EXPECT_EQ(f.vx.sum, 3 * 32767 - 2);
    EXPECT_EQ(f.vx.min, -2);
    EXPECT_EQ(f.vx.max, 32767);
    EXPECT_EQ(f.vy.sum, 2 * -32768 + 12);
    EXPECT_EQ(f.vy.min, -32768);
    EXPECT_EQ(f.vy.max, 7);
}

TEST(MousestatFigures, LargestLogOfSteadyReports) {
    std::vector<Rec> records;
    for (std::uint32_t i = 0; i < kMaxRecords; ++i) records.push_back({2 * i, 1, -1});
    const Figures f = compute_figures(testing::log_input(records));
    EXPECT_EQ(f.reports, kMaxRecords);
    EXPECT_EQ(f.histogram.counts[2], kMaxRecords - 1);
    EXPECT_EQ(f.reports_per_second, 500.0);
    EXPECT_EQ(f.nearest_standard_hz, 500u);
    EXPECT_EQ(f.vx.sum, std::int64_t{kMaxRecords});
    EXPECT_EQ(f.vy.sum, -std::int64_t{kMaxRecords});
}

TEST(MousestatFigures, MousewavsEstimatesReadTheRecordsThatAreLeft) {
    // 1 ms apart to 999 ms, then 8 ms apart: mousewav's polling interval
    // differs between the whole log and its end.
    std::vector<Rec> records;
    for (std::uint32_t t = 0; t < 1000; ++t) records.push_back({t, 1, -1});
    for (std::uint32_t t = 1000; t < 2600; t += 8) records.push_back({t, 2, 0});
    const std::vector<Rec> start(records.begin(), records.begin() + 1000);
    const std::vector<Rec> end(records.begin() + 1000, records.end());
    struct Row {
        const char* what;
        Stretch stretch;
        const std::vector<Rec>& left;  // the records the stretch leaves
    };
    const Row rows[] = {
        {"the whole log", {}, records},
        {"a stretch that holds every record", {0, 3000}, records},
        {"the end", {1000, std::nullopt}, end},
        {"the start", {std::nullopt, 1000}, start},
    };
    for (const Row& row : rows) {
        Input input = testing::log_input(records);
        ASSERT_TRUE(cut_to_stretch(input, row.stretch)) << row.what;
        const Figures cut = compute_figures(input);
        const Figures alone = compute_figures(testing::log_input(row.left));
        EXPECT_EQ(cut.mousewav_interval_ms, alone.mousewav_interval_ms) << row.what;
        EXPECT_EQ(cut.polling.verdict, alone.polling.verdict) << row.what;
        EXPECT_EQ(cut.polling.period_us, alone.polling.period_us) << row.what;
        EXPECT_EQ(cut.polling.intervals, alone.polling.intervals) << row.what;
    }
    EXPECT_NE(compute_figures(testing::log_input(records)).mousewav_interval_ms,
              compute_figures(testing::log_input(end)).mousewav_interval_ms);

    // Bytes of a partial record after the last are loaded, and read by none
    // of the estimates.
    testing::Bytes bytes = testing::encode_log(end);
    bytes.insert(bytes.end(), {0xff, 0xff, 0xff});
    const auto log = std::make_shared<MouseLog>();
    testing::fill_log(*log, bytes);
    Input partial;
    take_log(log, partial);
    const Figures with_partial = compute_figures(partial);
    const Figures whole = compute_figures(testing::log_input(end));
    EXPECT_EQ(with_partial.reports, whole.reports);
    EXPECT_EQ(with_partial.mousewav_interval_ms, whole.mousewav_interval_ms);
    EXPECT_EQ(with_partial.polling.period_us, whole.polling.period_us);
    EXPECT_EQ(with_partial.polling.intervals, whole.polling.intervals);
}

TEST(MousestatFigures, NearestRankEdges) {
    struct Row {
        const char* what;
        std::vector<std::uint32_t> counts;  // counts[v] values of v
        std::uint32_t percent;
        std::optional<std::uint32_t> expected;
    };
    // 50 of 1, 45 of 2, 4 of 3, 1 of 4: ranks 50, 95 and 99 fall on the last
    // value of a run; one value more moves each rank past it.
    const std::vector<std::uint32_t> hundred{0, 50, 45, 4, 1};
    const std::vector<std::uint32_t> hundred_and_one{0, 50, 45, 4, 2};
    const Row rows[] = {
        {"median of 100", hundred, 50, 1},
        {"p95 of 100", hundred, 95, 2},
        {"p99 of 100", hundred, 99, 3},
        {"p100 of 100", hundred, 100, 4},
        {"median of 101", hundred_and_one, 50, 2},
        {"p95 of 101", hundred_and_one, 95, 3},
        {"p99 of 101", hundred_and_one, 99, 4},
        {"one value", {0, 0, 0, 1}, 1, 3},
        {"one value at p99", {0, 0, 0, 1}, 99, 3},
        {"two values, median is the lower", {0, 1, 1}, 50, 1},
        {"no values", {0, 0, 0}, 50, std::nullopt},
    };
    for (const Row& row : rows) {
        std::uint32_t n = 0;
        for (std::uint32_t c : row.counts) n += c;
        EXPECT_EQ(nearest_rank(row.counts.data(), static_cast<std::uint32_t>(row.counts.size()), n,
                               row.percent),
                  row.expected)
            << row.what;
    }
}

TEST(ReportsFigures, FromStreamsKnownByHand) {
    struct ExpectedReports {
        std::uint32_t intervals;
        std::uint32_t shared;
        std::uint32_t steps_back;
        std::uint32_t rests;
        std::uint64_t longest;
        std::uint32_t moving;
        std::optional<double> mean;
        std::optional<double> stdev;
        std::optional<std::int64_t> median;
        std::optional<std::int64_t> p95;
        std::optional<std::int64_t> p99;
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
        std::optional<double> rate;
    };
    struct Row {
        const char* what;
        std::vector<std::int64_t> times;
        ExpectedReports e;
    };
    const std::nullopt_t none = std::nullopt;
    std::vector<std::int64_t> batched;  // pairs of reports sharing a stamp, 2 ms apart
    for (std::int64_t t = 0; t <= 98'000; t += 2000) batched.insert(batched.end(), {t, t});
    std::vector<std::int64_t> rest = every_us(8000, 8000, 800'000);
    const std::vector<std::int64_t> after = every_us(8000, 1'300'000, 1'692'000);
    rest.insert(rest.end(), after.begin(), after.end());
    const Row rows[] = {
        {"steady 8,000 Hz", every_us(125, 0, 124'875),
         {999, 0, 0, 0, 125, 999, 125.0, 0.0, 125, 125, 125, 125, 125, 8000.0}},
        {"125 Hz with a rest", rest,
         {149, 0, 0, 1, 500'000, 148, 8000.0, 0.0, 8000, 8000, 8000, 8000, 8000,
          1e6 * 148 / (148 * 8000.0)}},
        // 50 shared stamps and 49 intervals of 2 ms: the shared ones count as
        // reports, never as intervals.
        {"batched pairs", batched,
         {99, 50, 0, 0, 2000, 49, 2000.0, 0.0, 2000, 2000, 2000, 2000, 2000, 1e6 * 99 / 98'000}},
        {"steps back", {10, 20, 15, 25, 5, 6},
         {3, 0, 2, 0, 10, 3, 7.0, std::sqrt(54.0 / 3), 10, 10, 10, 1, 10, 1e6 * 3 / 21}},
        {"a single report", {7},
         {0, 0, 0, 0, 0, 0, none, none, none, none, none, none, none, none}},
        {"all on one stamp", {5, 5, 5},
         {2, 2, 0, 0, 0, 0, none, none, none, none, none, none, none, none}},
        // 100 ms still moves, 1 us more rests.
        {"the edge of a rest", {0, 100'000, 200'001},
         {2, 0, 0, 1, 100'001, 1, 100'000.0, 0.0, 100'000, 100'000, 100'000, 100'000, 100'000,
          10.0}},
        // 20 intervals of 500 us, then 10 of 2 ms: the slots grow past the
        // counts of the first.
        {"500 us, then 2 ms", [] {
             std::vector<std::int64_t> times = every_us(500, 0, 10'000);
             const std::vector<std::int64_t> slower = every_us(2000, 12'000, 30'000);
             times.insert(times.end(), slower.begin(), slower.end());
             return times;
         }(),
         {30, 0, 0, 0, 2000, 30, 1000.0, std::sqrt(500'000.0), 500, 2000, 2000, 500, 2000, 1000.0}},
        {"the far ends of 64 bits", {INT64_MIN, INT64_MAX, INT64_MIN},
         {1, 0, 1, 1, UINT64_MAX, 0, none, none, none, none, none, none, none, none}},
    };
    for (const Row& row : rows) {
        const Figures f = compute_figures(testing::reports_input(reports_at(row.times)));
        const ExpectedReports& e = row.e;
        EXPECT_EQ(f.reports, row.times.size()) << row.what;
        EXPECT_EQ(f.first_time, row.times.front()) << row.what;
        EXPECT_EQ(f.last_time, row.times.back()) << row.what;
        EXPECT_EQ(f.intervals, e.intervals) << row.what;
        EXPECT_EQ(f.shared_stamps, e.shared) << row.what;
        EXPECT_EQ(f.steps_back, e.steps_back) << row.what;
        EXPECT_EQ(f.rests, e.rests) << row.what;
        EXPECT_EQ(f.longest_interval, e.longest) << row.what;
        EXPECT_EQ(f.moving.count, e.moving) << row.what;
        ASSERT_EQ(f.moving.mean.has_value(), e.mean.has_value()) << row.what;
        if (e.mean) {
            EXPECT_DOUBLE_EQ(*f.moving.mean, *e.mean) << row.what;
        }
        ASSERT_EQ(f.moving.stdev.has_value(), e.stdev.has_value()) << row.what;
        if (e.stdev) {
            EXPECT_NEAR(*f.moving.stdev, *e.stdev, 1e-9) << row.what;
        }
        EXPECT_EQ(f.moving.median, e.median) << row.what;
        EXPECT_EQ(f.moving.p95, e.p95) << row.what;
        EXPECT_EQ(f.moving.p99, e.p99) << row.what;
        EXPECT_EQ(f.moving.min, e.min) << row.what;
        EXPECT_EQ(f.moving.max, e.max) << row.what;
        ASSERT_EQ(f.reports_per_second.has_value(), e.rate.has_value()) << row.what;
        if (e.rate) {
            EXPECT_DOUBLE_EQ(*f.reports_per_second, *e.rate) << row.what;
        }
        // Every interval is in one place of the histogram.
        std::uint64_t binned = f.histogram.shared_stamps + f.histogram.longer;
        for (std::uint32_t c : f.histogram.counts) binned += c;
        EXPECT_EQ(binned, f.intervals) << row.what;
        EXPECT_EQ(f.histogram.shared_stamps, f.shared_stamps) << row.what;
    }
}

// How near the multiples of a period inside the bins come to an edge of
// theirs, in microseconds, where a bin of whole microseconds a to b holds
// the lengths from a - 1/2 to b + 1/2.
double nearest_edge_us(const IntervalHistogram& h, double period_us) {
    double nearest = static_cast<double>(h.bin_width_us);
    for (int k = 1; k * period_us < static_cast<double>(h.end_us()) - 0.5; ++k) {
        const double at = k * period_us - (static_cast<double>(h.start_us) - 0.5);
        if (at < 0) continue;
        const double in_bin = std::fmod(at, static_cast<double>(h.bin_width_us));
        nearest = std::min({nearest, in_bin, static_cast<double>(h.bin_width_us) - in_bin});
    }
    return nearest;
}

TEST(ReportsFigures, HistogramBinsLaidOnThePeriod) {
    struct Row {
        const char* what;
        BinsFrom from;  // least, 99th percentile, period
        std::int64_t start;
        std::int64_t width;
        std::size_t bins;
    };
    const Row rows[] = {
        // A steady mouse, or a short stretch of one: narrow bins from its
        // least interval, the period the middle of its own (999-1001 for
        // 1000); bins of 2 us would have it at a quarter of theirs.
        {"8,000 Hz steady", {119, 131, 125.0}, 119, 1, 13},
        {"1,000 Hz, 974 to 1015 us", {974, 1015, 1000.0}, 972, 3, 15},
        {"125 Hz, 7978 to 8015 us", {7978, 8015, 8000.0}, 7978, 3, 13},
        // Moved by a hand, every few polls: a width that divides the period
        // (200 us: 1000, 2000, ... in the middle of 900-1099, 1900-2099, ...)
        // where one gives at most 32 bins; else one that keeps the
        // multiples off the edges (42 us, about P / 3; 50 would put 250 on
        // an edge, and 25 give 36 bins).
        {"1,000 Hz every few polls", {990, 5000, 999.98}, 900, 200, 21},
        {"125 Hz every few polls", {7990, 24'010, 8000.0}, 7501, 1000, 17},
        {"8,000 Hz every few polls", {119, 1000, 125.01}, 105, 42, 22},
        // 133 Hz: 7519 us (73 x 103) has no divisor near the wanted width.
        {"133 Hz", {7450, 7600, 7518.8}, 7447, 5, 31},
        {"133 Hz every few polls", {7450, 30'100, 7518.8}, 7047, 944, 25},
        // Wider than the period: whole periods, edges half a period off.
        {"8,000 Hz moved slowly", {125, 12'500, 125.0}, 63, 625, 20},
        // No period: round widths from a multiple of the width.
        {"no period", {990, 5000, std::nullopt}, 800, 200, 22},
        {"no period, one interval", {1, 1, std::nullopt}, 1, 1, 1},
        {"no moving interval", {std::nullopt, std::nullopt, std::nullopt}, 0, 1000, kHistogramSlots},
    };
    for (const Row& row : rows) {
        const IntervalHistogram h = histogram_bins(row.from, kReportsResolutionUs);
        EXPECT_EQ(h.start_us, row.start) << row.what;
        EXPECT_EQ(h.bin_width_us, row.width) << row.what;
        EXPECT_EQ(h.counts.size(), row.bins) << row.what;
        if (!row.from.p99_us) continue;
        EXPECT_LE(h.counts.size(), kHistogramMostBins) << row.what;
        // Every moving interval up to the 99th percentile is in a bin.
        EXPECT_LE(h.start_us, *row.from.least_us) << row.what;
        EXPECT_GT(h.end_us(), *row.from.p99_us) << row.what;
        if (!row.from.period_us) continue;
        // Each multiple of the period inside the bins is inside the middle
        // half of its bin, or for bins of whole periods half a period from
        // an edge.
        const double period = *row.from.period_us;
        const double width = static_cast<double>(h.bin_width_us);
        if (width < period) {
            EXPECT_GT(nearest_edge_us(h, period), width / 4) << row.what;
        } else {
            EXPECT_GE(nearest_edge_us(h, period), period / 2 - 1) << row.what;
        }
    }
    // Stamps of a millisecond have a bin per millisecond, whatever the rate.
    const IntervalHistogram log = histogram_bins({0, 125, 125.0}, kLogResolutionUs);
    EXPECT_EQ(log.start_us, 0);
    EXPECT_EQ(log.bin_width_us, 1000);
    EXPECT_EQ(log.counts.size(), kHistogramSlots);
    // From the figures: 999 intervals of 125 us, in one bin of 125.
    const Figures fast = compute_figures(testing::reports_input(reports_at(every_us(125, 0, 124'875))));
    EXPECT_EQ(fast.histogram.start_us, 125);
    ASSERT_EQ(fast.histogram.counts.size(), 1u);
    EXPECT_EQ(fast.histogram.counts[0], 999u);
    EXPECT_EQ(fast.histogram.longer, 0u);
}

// An interval as long as the last bin's end is longer, one a microsecond
// shorter in the last bin: with the shared stamp, every interval once.
// The figures count the histogram from their own slots of moving
// intervals where the rests all lie past the bins; it holds what a walk
// over the stream counts into the same bins, for either kind of input.
TEST(ReportsFigures, HistogramAsTheStreamCountsIt) {
    // Intervals of 99 to 100 ms: bins past 100 ms, a rest of 100.005 ms in one.
    std::vector<std::int64_t> slow{0};
    for (std::int64_t k = 0; k < 60; ++k) slow.push_back(slow.back() + 99'000 + (k % 3) * 500);
    slow.push_back(slow.back() + 100'005);
    slow.push_back(slow.back() + 250'000);
    const std::vector<Input> inputs = {
        // 1, 2, 0, a rest, back, 15 and 16 ms, and 3 ms steps.
        testing::log_input(at_times({0, 1, 3, 3, 200, 150, 165, 181, 184, 187, 190, 193})),
        testing::log_input(at_times({5, 7, 9, 11, 13, 13, 15, 400, 402, 404})),
        // Shared stamps, jitter, a rest and a step back at 1,000 Hz.
        testing::reports_input(reports_at({0, 1003, 1998, 3000, 3000, 4001, 5002, 5002, 6000,
                                           400'000, 401'000, 402'004, 2'000, 3'000, 403'000})),
        testing::reports_input(reports_at(slow)),
    };
    for (const Input& input : inputs) {
        const Figures f = compute_figures(input);
        IntervalHistogram walked = f.histogram;
        count_intervals(input.stream(), walked);
        EXPECT_EQ(f.histogram.counts, walked.counts) << input.name;
        EXPECT_EQ(f.histogram.longer, walked.longer) << input.name;
        EXPECT_EQ(f.histogram.shared_stamps, walked.shared_stamps) << input.name;
    }
}

TEST(ReportsFigures, HistogramEndIsLonger) {
    IntervalHistogram h{};
    h.start_us = 100;
    h.bin_width_us = 10;
    h.counts.assign(3, 0);  // 100-109, 110-119, 120-129; 130 on is longer
    const std::vector<Report> reports =
        reports_at({0, 100, 229, 359, 359, 300, 400, 530});  // 100, 129, 130, 0, back, 100, 130
    count_intervals(Stream{reports, kReportsResolutionUs}, h);
    EXPECT_EQ(h.counts, (std::vector<std::uint32_t>{2, 0, 1}));
    EXPECT_EQ(h.longer, 2u);
    EXPECT_EQ(h.shared_stamps, 1u);
}

// Each moving interval off its nearest multiple of the period, in bins of
// 1 us centred on 0 out to the largest deviation that fits (3 us): the short
// interval off P itself below them, one off 2P by 8 us above. Every interval
// of one length counts in its bin.
TEST(ReportsFigures, JitterInBinsCentredOnZero) {
    PollingPeriod polling = testing::polling_of(PeriodVerdict::measured, 6, 1000.0, 1.0, 1000);
    polling.jitter_max_us = 3.0;
    // The moving intervals of stamps 0, 1003, 2000, 3000, 3002, 5010, 5010
    // (shared), 4000 (back), 5000, 6000, 7000.
    std::vector<std::uint32_t> slots(kLongestMovingIntervalUs + 1, 0);
    for (const std::uint32_t d : {1003u, 997u, 1000u, 2u, 2008u, 1000u, 1000u}) ++slots[d];
    const std::optional<JitterHistogram> jitter = jitter_histogram(slots, kReportsResolutionUs, polling);
    ASSERT_TRUE(jitter.has_value());
    EXPECT_EQ(jitter->bin_width_us, 1);
    EXPECT_DOUBLE_EQ(jitter->start_us, -3.5);
    EXPECT_EQ(jitter->counts, (std::vector<std::uint32_t>{1, 0, 0, 3, 0, 0, 1}));
    EXPECT_EQ(jitter->below, 1u);
    EXPECT_EQ(jitter->above, 1u);
    // The rule is the polling estimate's own.
    EXPECT_DOUBLE_EQ(period_deviation_us(2008, 1000.0), 8.0);
    EXPECT_DOUBLE_EQ(period_deviation_us(2, 1000.0), -998.0);
    // A log, or no period: none.
    EXPECT_FALSE(jitter_histogram(slots, kLogResolutionUs, polling));
    EXPECT_FALSE(jitter_histogram(slots, kReportsResolutionUs,
                                  testing::polling_of(PeriodVerdict::no_fit, 6)));
}

TEST(ReportsFigures, MovementAndMetadata) {
    std::vector<Report> motions{{0, INT64_MAX, -5}, {1, 1, 7}, {2, -3, -2}};
    ReportsMetadata metadata;
    metadata.values = {{"dropped_gaps", "2"}, {"batched", "x"}, {"device", "M"}};
    metadata.gaps_at_us = {100, 200};
    const Figures f = compute_figures(testing::reports_input(motions, metadata));
    EXPECT_FALSE(f.vx.sum.has_value());  // beyond 64 bits
    EXPECT_EQ(f.vx.min, -3);
    EXPECT_EQ(f.vx.max, INT64_MAX);
    EXPECT_EQ(f.vy.sum, 0);
    EXPECT_EQ(f.vy.min, -5);
    EXPECT_EQ(f.vy.max, 7);
    EXPECT_EQ(f.dropped_gaps, 2u);
    EXPECT_FALSE(f.batched.has_value());
}

std::vector<Report> joined_reports(std::vector<Report> a, const std::vector<Report>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MousestatMovement, FromMotionsKnownByHand) {
    struct Row {
        const char* what;
        std::vector<Report> motions;
        std::uint32_t window_ms;
        double distance;
        std::optional<double> peak;
        std::optional<double> mean;
        std::int64_t net_x;
        std::int64_t net_y;
    };
    const Row rows[] = {
        // 10 counts each ms for 2 s: 20,000 counts at 10,000 counts/s.
        {"straight line", steady(0, 1000, 2000, 10, 0), 10, 20000, 10000.0, 10000.0, 20000, 0},
        {"straight line, long window", steady(0, 1000, 2000, 10, 0), 1000, 20000, 10000.0,
         10000.0, 20000, 0},
        {"square that closes", square(), 10, 400, 10000.0, 10000.0, 0, 0},
        // 3-4-5: 5 counts each 2 ms, up and to the left.
        {"diagonal", steady(0, 2000, 101, -3, -4), 10, 505, 2500.0, 2500.0, -303, -404},
        // A rest of 300 ms inside a window of 1 s lowers no speed.
        {"rest inside the window",
         joined_reports(steady(0, 1000, 500, 10, 0), steady(800'000, 1000, 500, 0, -10)), 1000, 10000,
         10000.0, 10000.0, 5000, -5000},
        {"rest, short window",
         joined_reports(steady(0, 1000, 500, 10, 0), steady(800'000, 1000, 500, 0, -10)), 10, 10000,
         10000.0, 10000.0, 5000, -5000},
        // The same motion from an 8,000 Hz mouse and a 1,000 Hz one.
        {"8,000 Hz", steady(0, 125, 16000, 1, 0), 10, 16000, 8000.0, 8000.0, 16000, 0},
        {"1,000 Hz", steady(0, 1000, 2000, 8, 0), 10, 16000, 8000.0, 8000.0, 16000, 0},
        // Each report after its first in one batch shares its stamp.
        {"batches of 4 every 4 ms", [] {
             std::vector<Report> motions;
             for (std::int64_t k = 0; k < 400; ++k) motions.push_back({k / 4 * 4000, 10, 0});
             return motions;
         }(), 10, 4000, 10000.0, 10000.0, 4000, 0},
        {"one report", {{5000, 6, 8}}, 10, 10, std::nullopt, std::nullopt, 6, 8},
        {"rests only", {{0, 1, 0}, {200'000, 1, 0}, {400'000, 1, 0}}, 10, 3, std::nullopt,
         std::nullopt, 3, 0},
        // A step back: the reports are taken in time order for the window.
        {"step back", {{0, 1, 0}, {1000, 1, 0}, {2000, 1, 0}, {500, 1, 0}, {1500, 1, 0}}, 10, 5,
         1000.0, 1000.0, 5, 0},
        // In time order the move of 9 at 1.5 ms comes second: 10 counts in
        // 2 ms; in file order it would come last, 11 counts in 3 ms.
        {"step back, then a longer move",
         {{0, 1, 0}, {1000, 1, 0}, {2000, 1, 0}, {500, 1, 0}, {1500, 9, 0}}, 10, 13, 5000.0,
         11.0 / 3000 * 1e6, 13, 0},
    };
    for (const Row& row : rows) {
        const Stream stream{row.motions, kReportsResolutionUs};
        const MotionFigures figures = compute_movement(stream, row.window_ms, SpeedPlot{true, {}});
        EXPECT_EQ(figures.window_ms, row.window_ms) << row.what;
        EXPECT_NEAR(figures.distance_counts, row.distance, 1e-9) << row.what;
        ASSERT_EQ(figures.peak_counts_per_s.has_value(), row.peak.has_value()) << row.what;
        ASSERT_EQ(figures.mean_counts_per_s.has_value(), row.mean.has_value()) << row.what;
        if (row.peak) {
            EXPECT_NEAR(*figures.peak_counts_per_s, *row.peak, 1e-6) << row.what;
        }
        if (row.mean) {
            EXPECT_NEAR(*figures.mean_counts_per_s, *row.mean, 1e-6) << row.what;
        }
        EXPECT_EQ(figures.net_x_counts, row.net_x) << row.what;
        EXPECT_EQ(figures.net_y_counts, row.net_y) << row.what;
        for (const SpeedSample& sample : speeds_at_reports(stream, row.window_ms)) {
            EXPECT_LE(sample.counts_per_s, figures.peak_counts_per_s.value_or(0) + 1e-9);
        }
        EXPECT_EQ(figures.speed_bands.size(), kPlotColumns) << row.what;
        // Without the speed plot's columns, the same figures to the last bit.
        const MotionFigures dropped = compute_movement(stream, row.window_ms);
        EXPECT_TRUE(dropped.speed_bands.empty()) << row.what;
        EXPECT_EQ(dropped.distance_counts, figures.distance_counts) << row.what;
        EXPECT_EQ(dropped.peak_counts_per_s, figures.peak_counts_per_s) << row.what;
        EXPECT_EQ(dropped.mean_counts_per_s, figures.mean_counts_per_s) << row.what;
        EXPECT_EQ(dropped.net_x_counts, figures.net_x_counts) << row.what;
        EXPECT_EQ(dropped.net_y_counts, figures.net_y_counts) << row.what;
    }
}

TEST(MousestatMovement, SpeedFollowsTheHand) {
    // 10 counts each ms, then 20: the window sees the change within 10 ms.
    const std::vector<Report> motions =
        joined_reports(steady(0, 1000, 100, 10, 0), steady(100'000, 1000, 100, 20, 0));
    const Stream stream{motions, kReportsResolutionUs};
    const MotionFigures figures = compute_movement(stream, 10);
    EXPECT_NEAR(*figures.peak_counts_per_s, 20000, 1e-6);
    EXPECT_NEAR(*figures.mean_counts_per_s, 2990.0 / 199 * 1000, 1e-6);
    for (const SpeedSample& sample : speeds_at_reports(stream, 10)) {
        const double expected = sample.time_us < 100'000   ? 10000
                                : sample.time_us >= 109'000 ? 20000
                                                            : std::nan("");
        if (!std::isnan(expected)) {
            EXPECT_NEAR(sample.counts_per_s, expected, 1e-6) << sample.time_us;
        }
    }
}

// The speed at each report as the window defines it: the moving length of
// the reports in (t - window, t] over their moving time, summed afresh for
// each report. The streams fill their windows, empty them and fill them
// again with more reports than before, so that the window's ring grows
// while its reports wrap round its end.
TEST(MousestatMovement, SpeedsAsTheWindowDefinesThem) {
    struct Row {
        const char* what;
        std::vector<Report> motions;
        std::uint32_t window_ms;
    };
    const Row rows[] = {
        {"1,000 Hz, then 8,000 Hz",
         joined_reports(steady(0, 1000, 50, 1, 0), steady(50'000, 125, 400, 2, 1)), 10},
        {"8,000 Hz, 1,000 Hz, then 8,000 Hz faster",
         joined_reports(joined_reports(steady(0, 125, 300, 3, 0), steady(38'000, 1000, 60, 1, 1)),
                        steady(98'000, 125, 600, 1, 7)),
         10},
        {"2,000 Hz, then 8,000 Hz, long window",
         joined_reports(steady(0, 500, 200, 1, 2), steady(100'000, 125, 1200, 4, 0)), 50},
    };
    for (const Row& row : rows) {
        const std::vector<SpeedSample> speeds =
            speeds_at_reports(Stream{row.motions, kReportsResolutionUs}, row.window_ms);
        const std::int64_t window_us = std::int64_t{row.window_ms} * 1000;
        std::vector<SpeedSample> expected;
        const std::vector<Report>& m = row.motions;
        for (std::size_t i = 1; i < m.size(); ++i) {
            double length = 0;
            std::int64_t time = 0;
            for (std::size_t j = i; j >= 1 && m[j].time_us > m[i].time_us - window_us; --j) {
                length += std::hypot(static_cast<double>(m[j].dx), static_cast<double>(m[j].dy));
                time += m[j].time_us - m[j - 1].time_us;
            }
            expected.push_back({m[i].time_us, length * 1e6 / static_cast<double>(time)});
        }
        ASSERT_EQ(speeds.size(), expected.size()) << row.what;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(speeds[k].time_us, expected[k].time_us) << row.what << ", " << k;
            EXPECT_NEAR(speeds[k].counts_per_s, expected[k].counts_per_s,
                        1e-9 * expected[k].counts_per_s)
                << row.what << ", " << k;
        }
    }
}

// count reports from first_us, step_us apart give or take jitter_us, each
// moving a little differently: a rest of 250 ms every 1,500 reports and a
// batch of three reports sharing a stamp every 700.
std::vector<Report> busy_reports(std::int64_t first_us, std::int64_t step_us, std::int64_t jitter_us,
                                 std::size_t count) {
    std::vector<Report> motions;
    std::int64_t t = first_us;
    for (std::size_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::int64_t>(k);
        if (k % 1500 == 1499) {
            t += 250'000;
        } else if (k % 700 > 1) {  // reports 0, 1 and 2 of each 700 share a stamp
            t += step_us + (jitter_us == 0 ? 0 : i * 7 % (2 * jitter_us + 1) - jitter_us);
        }
        motions.push_back({t, i % 11 - 3, i % 5 * 2 - 1});
    }
    return motions;
}

// Those reports with two steps back: one in the middle, and one at the end
// 20 ms before the greatest stamp.
std::vector<Report> stepping_back(std::vector<Report> motions) {
    motions.insert(motions.begin() + 3000, Report{motions[2990].time_us - 4000, 5, 5});
    motions.push_back({motions.back().time_us - 20'000, 1, 1});
    return motions;
}

// The speed plot's columns hold, each, the least and the greatest of the
// speeds at the reports whose times fall in it, over the page's span: from
// 0 (or an earlier stamp), or from the stretch's start, to the greatest
// stamp. The streams are long enough for the walk to add its speeds to the
// columns many times on the way, with rests, batches and steps back among
// them, and a log's stream is walked as its own resolution has it.
TEST(MousestatMovement, SpeedColumnsHoldEverySpeed) {
    struct Row {
        const char* what;
        std::vector<Report> motions;
        std::int64_t resolution_us;
        std::optional<std::int64_t> from_ms;
    };
    const Row rows[] = {
        {"1,000 Hz with jitter", busy_reports(3'000'000, 1000, 40, 9000), kReportsResolutionUs, {}},
        {"1,000 Hz, steps back", stepping_back(busy_reports(3'000'000, 1000, 40, 9000)),
         kReportsResolutionUs, {}},
        {"8,000 Hz from before 0, steps back", stepping_back(busy_reports(-50'000, 125, 6, 12000)),
         kReportsResolutionUs, {}},
        {"8,000 Hz from the stretch's start", busy_reports(1'200'000, 125, 6, 12000),
         kReportsResolutionUs, 1000},
        {"a log, every 2 ms", busy_reports(0, 2000, 0, 8000), kLogResolutionUs, {}},
        {"a log, steps back, from the stretch's start",
         stepping_back(busy_reports(500'000, 1000, 0, 8000)), kLogResolutionUs, 400},
    };
    for (const Row& row : rows) {
        const Stream stream{row.motions, row.resolution_us};
        const MotionFigures figures = compute_movement(stream, 10, SpeedPlot{true, row.from_ms});
        const auto [least, greatest] = std::minmax_element(
            row.motions.begin(), row.motions.end(),
            [](const Report& a, const Report& b) { return a.time_us < b.time_us; });
        const TimeSpan span{row.from_ms ? *row.from_ms * 1000 : std::min<std::int64_t>(least->time_us, 0),
                            greatest->time_us};
        EXPECT_EQ(figures.plot_span.first_us, span.first_us) << row.what;
        EXPECT_EQ(figures.plot_span.last_us, span.last_us) << row.what;
        const std::vector<SpeedSample> every = speeds_at_reports(stream, 10);
        ASSERT_GT(every.size(), 6000u) << row.what;  // handed on to the columns several times
        std::vector<SpeedBand> bands(kPlotColumns);
        for (const SpeedSample& sample : every) {
            SpeedBand& band = bands[column_of(sample.time_us, span, kPlotColumns)];
            band.least = std::min(band.least, sample.counts_per_s);
            band.greatest = std::max(band.greatest, sample.counts_per_s);
        }
        ASSERT_EQ(figures.speed_bands.size(), bands.size()) << row.what;
        for (std::size_t column = 0; column < bands.size(); ++column) {
            EXPECT_EQ(figures.speed_bands[column].least, bands[column].least) << row.what << ", " << column;
            EXPECT_EQ(figures.speed_bands[column].greatest, bands[column].greatest)
                << row.what << ", " << column;
        }
    }
}

// A sum that passes 64 bits is dropped even where later counts would bring
// it back; one that comes near the ends without passing them is kept.
TEST(ReportsFigures, AxisSumsNearTheEndsOf64Bits) {
    struct Row {
        const char* what;
        std::vector<std::int64_t> dx;
        std::optional<std::int64_t> sum;
    };
    const Row rows[] = {
        {"past the greatest and back", {INT64_MAX, 1, -1}, std::nullopt},
        {"to the greatest, never past", {INT64_MAX, -1, 1}, INT64_MAX},
        {"past the least and back", {INT64_MIN, -1, 1}, std::nullopt},
        {"to the least, never past", {INT64_MIN, 1, -1}, INT64_MIN},
        {"the two ends", {INT64_MIN, INT64_MAX}, -1},
    };
    for (const Row& row : rows) {
        std::vector<Report> motions;
        for (std::size_t i = 0; i < row.dx.size(); ++i) {
            motions.push_back({static_cast<std::int64_t>(i) * 1000, row.dx[i], 3});
        }
        const Figures f = compute_figures(testing::reports_input(motions));
        EXPECT_EQ(f.vx.sum, row.sum) << row.what;
        EXPECT_EQ(f.vy.sum, std::int64_t{3} * static_cast<std::int64_t>(row.dx.size())) << row.what;
    }
}

}  // namespace
}  // namespace mousewav
