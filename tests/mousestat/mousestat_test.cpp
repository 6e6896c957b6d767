// The figures of mousestat from small logs whose answers are known by hand,
// and the pieces of its forms: ranks, rates, escaping, plot geometry, CSV,
// JSON, the summary's notes and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "polling/polling.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/page/escape.h"
#include "mousestat/figures/figures.h"
#include "mousestat/page/page.h"
#include "mousestat/input.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/page/plot.h"
#include "mousestat/run.h"
#include "mousestat/forms/summary.h"
#include "mousestat/forms/text_form.h"

namespace mousewav {
namespace {

using testing::Rec;

// Checks mousestat's figures and output forms against answers worked out by hand. A test encodes a
// small list of records to bytes, fills the one shared log from them, and then runs the figures,
// or a form built on them, over that log. Most helpers read the shared log instead of taking one
// as an argument, so a test must load its records before it asks for figures, and the next load
// replaces them for everything that follows. The ranks, escaping and plot geometry are tested on
// plain values without the log.
MouseLog g_log;
Input g_input;  // a copy of g_log, as load_input gives it

// Goes through the byte form of a log, so the tests start from records that fill_log has decoded
// and not from structs written straight into g_log.
void load(const std::vector<Rec>& records) {
    testing::fill_log(g_log, testing::encode_log(records));
}

// Rebuilds g_input from the present g_log and returns a reference to that one object, so a later
// call changes what an earlier reference sees. The input owns its own copy of the log, which a
// later load leaves alone until log_input runs again.
const Input& log_input() {
    g_input.kind = InputKind::mouse_log;
    g_input.log = std::make_unique<MouseLog>(g_log);
    // g_input lives on between calls; without this the reports of the log before would stay in
    // front of the new ones.
    g_input.motions.clear();
    for (std::uint32_t i = 0; i < record_count(g_log); ++i) {
        const MouseRecord& record = g_log.records[i];
        // Reports carry microseconds and log records milliseconds. The time is widened to 64 bits
        // before it is multiplied: 7 ms becomes 7000 us.
        g_input.motions.push_back({std::int64_t{record.time_ms} * 1000, record.vx, record.vy});
    }
    return g_input;
}

// Each call works from g_log as it is now, so no figures are left over from an earlier load.
InputFigures log_figures() { return compute_input_figures(log_input()); }

// The figures of g_log with the given polling period in place of the
// estimate's.
InputFigures log_figures_with(const PollingPeriod& polling) {
    // Only the polling period is replaced. Counts, histogram and mousewav's own polling interval
    // still come from g_log, which lets a test set the two against each other.
    InputFigures figures = log_figures();
    figures.polling = polling;
    return figures;
}

// Records at the given times; vx counts up from 1, vy down from -1, so that
// a swap of the axes shows.
std::vector<Rec> at_times(const std::vector<std::uint32_t>& times) {
    std::vector<Rec> records;
    // Raised before use, so the first record is 1, -1 and no record is without movement. It is 16
    // bits wide like the movement it fills, so a list may hold at most 32,767 times.
    std::int16_t k = 0;
    for (std::uint32_t t : times) {
        ++k;
        records.push_back({t, k, static_cast<std::int16_t>(-k)});
    }
    return records;
}

// Both ends are included where the step lands on them: every(8, 8, 800) gives 100 times. The step
// must be above 0, or the loop does not end.
std::vector<std::uint32_t> every(std::uint32_t step, std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

// The first list is taken by value and extended, so the caller's stays as it was. The gap at the
// seam becomes an interval of its own: 800 followed by 1300 gives the rest of 500 ms.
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
    // 21 times, the last of them 210, the sum of 1 to 20. Every length comes up once, so a rank
    // and the interval it picks are the same number.
    std::vector<std::uint32_t> times{0};
    for (std::uint32_t d = 1; d <= 20; ++d) times.push_back(times.back() + d);
    return times;
}

// The sparse form of the expected histogram; the test spreads it over a full array, so a slot's
// milliseconds must be below kHistogramSlots.
struct Histogram {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;  // (ms, count), the rest 0
};

// The rows fill this by position, so the order of the fields is part of the table and a new field
// needs its value in each row. Two sums help when adding a row: records are intervals plus steps
// back plus 1, and moving is intervals minus rests. With steps back, 6 records are 3 intervals, 2
// steps back and the first record.
struct Expected {
    std::uint32_t records;
    std::uint32_t last_time_ms;
    std::uint32_t polling_interval_ms;
    std::uint32_t intervals;
    Histogram histogram;
    // Intervals over 15 ms, those past the last histogram slot. A rest is counted here too, so the
    // 500 ms of the second row adds 1 to both.
    std::uint32_t longer;
    std::uint32_t steps_back;
    std::uint32_t rests;
    // Taken over all intervals, rests included, and 0 where there is none, unlike the optional
    // figures below.
    std::uint32_t longest;
    std::uint32_t moving;
    // From here on the figures cover the moving intervals only, those of 0 to 100 ms, and are
    // empty where there are none.
    std::optional<double> mean;
    // The deviation over all n intervals, not n - 1, written as sqrt(n * sum of squares - sum
    // squared) / n. For 10, 10 and 1 ms that is sqrt(3 * 201 - 441) / 3, about 4.24.
    std::optional<double> stdev;
    std::optional<std::uint32_t> median;
    std::optional<std::uint32_t> p95;
    std::optional<std::uint32_t> p99;
    // 1000 times the moving intervals over their summed length: 3 intervals in 21 ms give about
    // 142.9. Where all are 0 ms the sum is 0, so the rate is empty although the mean is 0.
    std::optional<double> rate;
    std::optional<std::uint32_t> standard;
};

struct FigureRow {
    const char* what;
    std::vector<std::uint32_t> times;
    Expected expected;
};

// Compares to within a few units in the last place, since the expected values come from formulas
// that may round differently from the code under test.
void expect_optional_double(const std::optional<double>& got, const std::optional<double>& want,
                            const char* field, const char* what) {
    // Must come before the values are read: it leaves this helper when only one side has a value.
    // The calling test goes on with its other fields and rows.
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
    // The row's name goes into each message, as all rows share these lines and a bare line number
    // would not tell which log failed.
    for (const FigureRow& row : rows) {
        load(at_times(row.times));
        const LogFigures f = compute_figures(g_log);
        const Expected& e = row.expected;
        EXPECT_EQ(f.records, e.records) << row.what;
        EXPECT_EQ(f.last_time_ms, e.last_time_ms) << row.what;
        PollingHistogram polling{};
        // The figure is held both to a direct call of the estimator and to the hand value, so a
        // failure shows whether the two pieces disagree or the estimate itself has changed.
        EXPECT_EQ(f.polling_interval_ms, estimate_polling_interval(g_log, polling)) << row.what;
        EXPECT_EQ(f.polling_interval_ms, e.polling_interval_ms) << row.what;
        EXPECT_EQ(f.intervals, e.intervals) << row.what;
        // Starts at all zeros and takes the listed slots, so the loop below also catches a count
        // in a slot that the row does not name.
        std::uint32_t histogram[kHistogramSlots] = {};
        for (const auto& [ms, count] : e.histogram.slots) histogram[ms] = count;
        for (std::uint32_t d = 0; d < kHistogramSlots; ++d) {
            EXPECT_EQ(f.histogram_ms[d], histogram[d]) << row.what << ", " << d << " ms";
        }
        EXPECT_EQ(f.longer, e.longer) << row.what;
        EXPECT_EQ(f.steps_back, e.steps_back) << row.what;
        EXPECT_EQ(f.rests, e.rests) << row.what;
        EXPECT_EQ(f.longest_interval_ms, e.longest) << row.what;
        EXPECT_EQ(f.interval_ms.count, e.moving) << row.what;
        expect_optional_double(f.interval_ms.mean, e.mean, "mean", row.what);
        expect_optional_double(f.interval_ms.stdev, e.stdev, "stdev", row.what);
        EXPECT_EQ(f.interval_ms.median, e.median) << row.what;
        EXPECT_EQ(f.interval_ms.p95, e.p95) << row.what;
        EXPECT_EQ(f.interval_ms.p99, e.p99) << row.what;
        expect_optional_double(f.reports_per_second, e.rate, "rate", row.what);
        EXPECT_EQ(f.nearest_standard_hz, e.standard) << row.what;
    }
}

TEST(MousestatFigures, AxesAreSummedWithoutWrapping) {
    // Three reports near the limit of 16 bits sum to 98,299 on x, and two at the other end to
    // -65,524 on y; neither fits in 16 bits. The axes get different numbers so that a swap shows.
    load({{1, 32767, -32768}, {2, 32767, -32768}, {3, 32767, 5}, {4, -2, 7}});
    const LogFigures f = compute_figures(g_log);
    EXPECT_EQ(f.vx.sum, 3 * 32767 - 2);
    EXPECT_EQ(f.vx.min, -2);
    EXPECT_EQ(f.vx.max, 32767);
    EXPECT_EQ(f.vy.sum, 2 * -32768 + 12);
    EXPECT_EQ(f.vy.min, -32768);
    EXPECT_EQ(f.vy.max, 7);
}

TEST(MousestatFigures, LargestLogOfSteadyReports) {
    std::vector<Rec> records;
    // At 2 ms apart the stamps of a full log of 32,768 records end at 65,534, just under the limit
    // of 65,536 ms. A step of 3 ms would not fit.
    for (std::uint32_t i = 0; i < kMaxRecords; ++i) records.push_back({2 * i, 1, -1});
    load(records);
    const LogFigures f = compute_figures(g_log);
    EXPECT_EQ(f.records, kMaxRecords);
    EXPECT_EQ(f.histogram_ms[2], kMaxRecords - 1);
    EXPECT_EQ(f.reports_per_second, 500.0);
    EXPECT_EQ(f.nearest_standard_hz, 500u);
    EXPECT_EQ(f.vx.sum, std::int64_t{kMaxRecords});
    // Widened to a signed 64-bit number before the minus sign; negating an unsigned count would
    // wrap to a large positive one.
    EXPECT_EQ(f.vy.sum, -std::int64_t{kMaxRecords});
}

// The rank is percent * n / 100 rounded up, and the answer is the first value at which the running
// count reaches it.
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
    // The running counts are 50, 95, 99 and 101. The ranks round up to 51, 96 and 100, each one
    // past the end of a run, so each answer is the next value up.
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
        // nearest_rank is handed the total along with the counts, so the two must agree; here it
        // is summed from the row itself. A total of 0 gives no value.
        std::uint32_t n = 0;
        for (std::uint32_t c : row.counts) n += c;
        EXPECT_EQ(nearest_rank(row.counts.data(), static_cast<std::uint32_t>(row.counts.size()), n,
                               row.percent),
                  row.expected)
            << row.what;
    }
}

TEST(MousestatEscape, MakesTextSafeForThePage) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Each rejected byte gets its own replacement character, so a bad sequence of three bytes
    // gives three. Control characters are replaced as well, the tab included, while well-formed
    // UTF-8 passes unchanged. The literal after \xFF is split because b is a hex digit and would
    // be read as part of the escape.
    const Row rows[] = {
        {"mouse.bin", "mouse.bin"},
        {"<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xC0\xAF", fffd + fffd},              // overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},   // a surrogate
        {"\xE2\x82", fffd + fffd},              // cut short
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"tab\there\x01\x7F", "tab" + fffd + "here" + fffd + fffd},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(escape_html(row.text), row.expected) << row.text;
}

// The column is (t - first) * columns / (last - first + 1), rounded down. For 9 in 0 to 19 over 10
// columns that is 90 / 20, column 4. The + 1 puts the last time in the last column and keeps a
// span of a single time from dividing by 0. Times outside the span go to the nearest end column.
TEST(MousestatPlot, ColumnsShareTheTimeEvenly) {
    struct Row {
        std::int64_t t;
        TimeSpan span;
        std::uint32_t columns;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {0, {0, 0}, 760, 0},           {0, {0, 759}, 760, 0},         {759, {0, 759}, 760, 759},
        {65535, {0, 65535}, 760, 759}, {32767, {0, 65535}, 760, 379}, {10, {0, 19}, 10, 5},
        {9, {0, 19}, 10, 4},           {1009, {1000, 1019}, 10, 4},   {-5, {0, 19}, 10, 0},
        {25, {0, 19}, 10, 9},          {-10, {-20, -1}, 10, 5},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(column_of(row.t, row.span, row.columns), row.expected)
            << row.t << " of " << row.span.first_us << " to " << row.span.last_us;
    }
}

TEST(MousestatPlot, BandsHoldEachColumnsLeastAndGreatest) {
    // Times 0 to 9 us over 2 columns: 0-4 in the first, 5-9 in the second.
    const std::vector<Report> motions{{0, 3, -1}, {2, -7, 4}, {4, 1, 0}, {9, 20, -20}, {6, 5, 5}};
    // The span runs from the least time to the greatest, not from the first report to the last:
    // the list ends at 6 but the span at 9.
    const TimeSpan span = time_span(motions);
    EXPECT_EQ(span.first_us, 0);
    EXPECT_EQ(span.last_us, 9);
    const MovementBands bands = movement_bands(motions, span, 2);
    // Stops the test before the lines below index a vector of the wrong size.
    ASSERT_EQ(bands.dx.size(), 2u);
    EXPECT_TRUE(bands.dx[0].filled);
    EXPECT_EQ(bands.dx[0].low, -7);
    EXPECT_EQ(bands.dx[0].high, 3);
    EXPECT_EQ(bands.dy[0].low, -1);
    EXPECT_EQ(bands.dy[0].high, 4);
    EXPECT_EQ(bands.dx[1].low, 5);
    EXPECT_EQ(bands.dx[1].high, 20);
    EXPECT_EQ(bands.dy[1].low, -20);
    EXPECT_EQ(bands.dy[1].high, 5);
    // Intervals 2, 2, 5 (to 9), then a step back from 9 to 6.
    const std::vector<ColumnBand> intervals = interval_bands(motions, span, 2);
    // An interval belongs to the column in which it ends. Those ending at 2 and 4 are in the
    // first, and the one from 4 to 9 is in the second although it starts in the first. The first
    // report has none before it, and the step back adds nothing.
    EXPECT_EQ(intervals[0].low, 2);
    EXPECT_EQ(intervals[0].high, 2);
    EXPECT_TRUE(intervals[1].filled);
    EXPECT_EQ(intervals[1].low, 5);
    EXPECT_EQ(intervals[1].high, 5);
    const std::vector<Report> far_apart{{0, 1, 1}, {100, 1, 1}};
    const MovementBands sparse = movement_bands(far_apart, time_span(far_apart), 10);
    EXPECT_TRUE(sparse.dx[0].filled);
    // Columns without a report must stay unfilled, or the plot would show movement in the gap.
    // Time 100 of 0 to 100 falls in column 9 of 10.
    for (std::size_t c = 1; c < 9; ++c) EXPECT_FALSE(sparse.dx[c].filled) << c;
    EXPECT_TRUE(sparse.dx[9].filled);
}

// The steps in these rows are 1, 2 or 5 times a power of ten, and the ends round outwards: with a
// step of 20, -41 starts the axis at -60. The target is not exceeded: 0 to 2556 with 5 ticks takes
// steps of 1000, as 500 would need 7. An empty range is widened to 0 to 1.
TEST(MousestatPlot, RoundTicksCoverTheRange) {
    struct Row {
        std::int64_t low;
        std::int64_t high;
        std::uint32_t target;
        std::vector<std::int64_t> expected;
    };
    const Row rows[] = {
        {0, 1, 5, {0, 1}},
        {0, 0, 5, {0, 1}},
        {-40, 40, 6, {-40, -20, 0, 20, 40}},
        {-41, 40, 6, {-60, -40, -20, 0, 20, 40}},
        {0, 20, 5, {0, 5, 10, 15, 20}},
        {0, 2556, 5, {0, 1000, 2000, 3000}},
        {0, 65536, 8, {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000}},
        {-5, -1, 5, {-5, -4, -3, -2, -1}},
        {-32768, 32767, 6, {-40000, -20000, 0, 20000, 40000}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(axis_ticks(row.low, row.high, row.target), row.expected)
            << row.low << " to " << row.high;
    }
}

// The whole text is compared, header and final line break included. The first row's interval is
// empty, not 0, which would mean an equal stamp. A step back shows as a negative number here,
// although the figures count it apart from the intervals.
TEST(MousestatForms, CsvHasOneRowPerRecord) {
    load({{3, 1, -2}, {5, -300, 400}, {4, 0, 0}, {4, 32767, -32768}});
    EXPECT_EQ(format_csv(g_log),
              "index,time_ms,vx,vy,interval_ms\n"
              "0,3,1,-2,\n"
              "1,5,-300,400,2\n"
              "2,4,0,0,-1\n"
              "3,4,32767,-32768,0\n");
}

TEST(MousestatForms, JsonHasTheNamedKeysAndNullForUnknowns) {
    load({{7, -5, 9}});
    const auto single = nlohmann::json::parse(format_json(log_figures(), "a \"b\".bin"));
    EXPECT_EQ(single["file"], "a \"b\".bin");
    EXPECT_EQ(single["records"], 1);
    EXPECT_EQ(single["last_time_ms"], 7);
    // One record has no interval, yet mousewav's figure is 7: its estimate counts the time from 0
    // to the first record.
    EXPECT_EQ(single["polling_interval_ms"], 7);
    EXPECT_EQ(single["histogram_ms"], nlohmann::json(std::vector<int>(16, 0)));
    EXPECT_EQ(single["longest_interval_ms"], 0);
    for (const char* key : {"mean", "stdev", "median", "p95", "p99"}) {
        EXPECT_TRUE(single["interval_ms"][key].is_null()) << key;
    }
    EXPECT_TRUE(single["reports_per_second"].is_null());
    EXPECT_TRUE(single["nearest_standard_hz"].is_null());
    // The outer brackets keep the macro from splitting its argument at the commas within the
    // braces.
    EXPECT_EQ(single["vx"], (nlohmann::json{{"sum", -5}, {"min", -5}, {"max", -5}}));
    EXPECT_EQ(single["vy"], (nlohmann::json{{"sum", 9}, {"min", 9}, {"max", 9}}));

    load(at_times({0, 3, 6, 11, 16}));
    // A JSON string must be valid UTF-8, so the stray byte in the name has to be replaced before
    // the text is written.
    const auto ties = nlohmann::json::parse(format_json(log_figures(), "x\xFF.bin"));
    EXPECT_EQ(ties["file"], "x\xEF\xBF\xBD.bin");
    EXPECT_EQ(ties["histogram_ms"][3], 2);
    EXPECT_EQ(ties["histogram_ms"][5], 2);
    // The mean here is exactly 4, and must still be written as a floating-point number so that
    // readers see one type.
    EXPECT_TRUE(ties["interval_ms"]["mean"].is_number_float());
    EXPECT_EQ(ties["interval_ms"]["median"], 3);
    EXPECT_EQ(ties["reports_per_second"], 250.0);
    EXPECT_EQ(ties["nearest_standard_hz"], 250);
    // The keys a log always had, then its kind and the polling period.
    const std::vector<std::string> keys{"file", "records", "last_time_ms", "polling_interval_ms",
                                        "histogram_ms", "longer", "steps_back", "rests",
                                        "longest_interval_ms", "interval_ms",
                                        "reports_per_second", "nearest_standard_hz", "vx", "vy",
                                        "kind", "polling"};
    std::vector<std::string> got;
    for (const auto& item : ties.items()) got.push_back(item.key());
    // Both lists are sorted, so the test fixes which keys there are, none missing and none extra,
    // but not their order.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = keys;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(ties["kind"], "mouse_log");
    for (const char* key : {"period_us", "rate_hz", "fit", "nearest_standard_hz", "intervals",
                            "verdict"}) {
        EXPECT_TRUE(ties["polling"].contains(key)) << key;
    }
}

TEST(MousestatForms, TextSaysWhatTheFiguresHide) {
    load(at_times(eight_per_millisecond()));
    const std::string fast = format_text(log_figures(), "fast.bin");
    EXPECT_NE(fast.find("700 of the 799 intervals (87.6 %) are 0 ms: two reports within one "
                        "millisecond tick, which a mouse faster than 1,000 Hz and jitter at "
                        "1,000 Hz both give; the reports file of the recording tells them apart."),
              std::string::npos)
        << fast;
    EXPECT_NE(fast.find("counts each of them as 1 ms"), std::string::npos);
    EXPECT_EQ(fast.find("Warning"), std::string::npos);
    // The fullest slot gets the bar's full width; 700 is the greatest count, so its bar is
    // kTextBarWidth marks long.
    EXPECT_NE(fast.find("     0 ms  700   87.6 %  " + std::string(kTextBarWidth, '#') + "\n"),
              std::string::npos)
        << fast;
    EXPECT_NE(fast.find("\nintervals by length (799 in all; the last bar: over 15 ms)\n"),
              std::string::npos)
        << fast;

    // A rate off every standard one is the hand's pace, not a fault.
    load(at_times(every(9, 9, 900)));
    const std::string slow = format_text(log_figures(), "slow.bin");
    EXPECT_NE(slow.find("\n  reports per second while moving (the hand's pace)  111.111\n"),
              std::string::npos)
        << slow;
    EXPECT_EQ(slow.find("Warning"), std::string::npos) << slow;
    EXPECT_EQ(slow.find("are 0 ms"), std::string::npos);
    EXPECT_NE(slow.find("\n  intervals over 15 ms "), std::string::npos);
    EXPECT_NE(slow.find("\n  rests (intervals over 100 ms) "), std::string::npos);

    // The only interval is a rest, so there is nothing to average.
    load(at_times({0, 200}));
    const std::string rests = format_text(log_figures(), "rests.bin");
    const std::size_t mean = rests.find("\n  interval mean  ");
    // The position is used in sums below; going on without a match would search from a meaningless
    // place.
    ASSERT_NE(mean, std::string::npos) << rests;
    // Steps over the 16 characters up to the end of the label and then any blanks, so the check
    // does not depend on the width of the column.
    EXPECT_EQ(rests.substr(rests.find_first_not_of(' ', mean + 16), 8), "unknown\n") << rests;
    EXPECT_NE(rests.find("There is no interval of 0 to 100 ms"), std::string::npos);
}

TEST(MousestatForms, TextSaysWhereMousewavsFigureAndThePeriodDiffer) {
    struct Row {
        const char* what;
        std::vector<std::uint32_t> times;
        PollingPeriod polling;
        std::string note;  // in the notes, or empty where they agree
    };
    // Builds a measured period whose rate follows from it: 8000 us gives 125 Hz. The fit and the
    // interval count are fixed fillers that the checked notes do not mention.
    const auto measured = [](double period_us, std::optional<std::uint32_t> standard) {
        return PollingPeriod{PeriodVerdict::measured, period_us, 1e6 / period_us, 0.99, 500,
                             standard};
    };
    // 200 intervals of 2 ms, then one of 1 ms and six of 3 ms. The most frequent is 2 ms, while
    // the period handed in is 1000 us, so the two figures differ and the note must appear.
    std::vector<std::uint32_t> skipping = every(2, 0, 400);  // a 1,000 Hz mouse moved slowly
    for (std::uint32_t t = 401; t < 420; t += 3) skipping.push_back(t);
    const Row rows[] = {
        {"they agree", every(8, 8, 800), measured(8000.0, 125), ""},
        {"polls skipped", skipping, measured(1000.0, 1000),
         "mousewav's polling interval, 2 ms, is the most frequent interval of 1 to 15 ms, two "
         "records in one millisecond counted as 1 ms, while the polling period, 1000.0 us, is "
         "the longest period of which nearly every moving interval is a whole multiple. A mouse "
         "reports only in the polls where it moved, so moved by hand it skips polls"},
        {"faster than 1,000 Hz", eight_per_millisecond(), measured(125.0, 8000),
         "A period under 1 ms cannot show in whole milliseconds, so mousewav shows 1 ms at the "
         "least."},
        {"the log cannot tell", eight_per_millisecond(),
         PollingPeriod{PeriodVerdict::log_cannot_tell, {}, {}, 0, 799, {}},
         "mousewav's polling interval, 1 ms, is the most frequent interval of 1 to 15 ms, two "
         "records in one millisecond counted as 1 ms; it is not a measured polling period."},
    };
    for (const Row& row : rows) {
        load(at_times(row.times));
        std::string notes;
        for (const std::string& note : summary_notes(log_figures_with(row.polling))) {
            notes += note + "\n";
        }
        // An empty string is found in any text, so the rows without a note need the opposite
        // check: the sentence must not start at all.
        if (row.note.empty()) {
            EXPECT_EQ(notes.find("mousewav's polling interval,"), std::string::npos) << notes;
        } else {
            EXPECT_NE(notes.find(row.note), std::string::npos) << row.what << "\n" << notes;
        }
    }
    load(at_times(eight_per_millisecond()));
    const std::string text = format_text(
        log_figures_with(PollingPeriod{PeriodVerdict::log_cannot_tell, {}, {}, 0, 799, {}}),
        "fast.bin");
    // A search from the back limited to position 0 matches only at the very start, so this also
    // fixes the title and the line that follows it.
    EXPECT_EQ(text.rfind("mouse log fast.bin\n\n  polling rate  ", 0), 0u) << text;
    EXPECT_NE(text.find("unknown: the log's milliseconds cannot tell (see below)"),
              std::string::npos);
    EXPECT_NE(text.find("The whole milliseconds of this log cannot tell the polling period: its "
                        "0 ms intervals are two reports within one millisecond tick, which a "
                        "mouse faster than 1,000 Hz that does not report in every poll and "
                        "jitter across the edges of milliseconds at 1,000 Hz both give. The "
                        "reports file that mouserec writes beside the log"),
              std::string::npos)
        << text;
    // 7, 8 and 9 ms from a 125 Hz mouse with jitter.
    std::vector<std::uint32_t> spread{0};
    // 299 intervals that cycle through 8, 9 and 7 ms. None is 0 ms, so the same verdict as above
    // must be explained by the spread and not by two reports in one tick.
    for (std::uint32_t k = 1; k < 300; ++k) spread.push_back(spread.back() + 7 + k % 3);
    load(at_times(spread));
    const std::string floored = format_text(
        log_figures_with(PollingPeriod{PeriodVerdict::log_cannot_tell, {}, {}, 0, 299, {}}),
        "spread.bin");
    EXPECT_NE(floored.find("cannot tell the polling period: its intervals spread over "
                           "neighbouring whole milliseconds, as a period with jitter"),
              std::string::npos)
        << floored;
    EXPECT_EQ(floored.find("faster than 1,000 Hz"), std::string::npos) << floored;
}

TEST(MousestatForms, PageEscapesTheNameAndStaysSmall) {
    std::vector<Rec> records;
    for (std::uint32_t i = 0; i < kMaxRecords; ++i) {
        // The remainders run through -30 to 30 and -8 to 8, so both plots have movement either way
        // in every stretch of time.
        records.push_back({2 * i, static_cast<std::int16_t>(i % 61 - 30),
                           static_cast<std::int16_t>(i % 17 - 8)});
    }
    load(records);
    // Both arguments rebuild g_input, in an order the language leaves open. That does no harm, as
    // both build it from the same g_log.
    const std::string page = format_html(log_input(), log_figures(), "<b>&\"'.bin");
    // The log is as long as one can be, so the limit, about 6 bytes a record, holds only if the
    // plots draw columns and cells and not each report.
    EXPECT_LT(page.size(), 200'000u);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;&#39;.bin"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // The first web address in the body must be the SVG namespace, which names a format and is not
    // fetched.
    EXPECT_EQ(page.find("http://", page.find("<body")), page.find("http://www.w3.org/2000/svg"));
    std::size_t svgs = 0;
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        ++svgs;
    }
    EXPECT_EQ(svgs, 5u);
}

TEST(MousestatForms, PagesOfTinyLogsHaveFiniteCoordinates) {
    // Each log strains a scale in its own way: a span of a single time, no movement at all, equal
    // stamps, one long gap, a step back, and the greatest stamp with the extremes of 16 bits. A
    // width of 0 used as a divisor would show up as nan or inf.
    const std::vector<std::vector<Rec>> logs = {
        {{7, -5, 9}},
        {{0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 1, 1}, {60000, 2, 2}},
        {{100, 1, 1}, {5, 2, 2}},
        {{65535, -32768, 32767}},
    };
    for (const std::vector<Rec>& records : logs) {
        load(records);
        const std::string page = format_html(log_input(), log_figures(), "tiny.bin");
        const std::size_t body = page.find("<body>");
        // The letters are searched for anywhere in the body, so a word in its text that contains
        // them would fail the test too.
        for (const char* bad : {"nan", "inf"}) {
            EXPECT_EQ(page.find(bad, body), std::string::npos)
                << bad << " in the page of a log of " << records.size() << " records";
        }
    }
}

TEST(MousestatMessages, NameTheFile) {
    struct Row {
        LoadError error;
        const char* expected;
    };
    // Every row is given the same system reason, but only the failures to open and to read print
    // it; the others state a limit of the format.
    const Row rows[] = {
        {LoadError::open_failed, "mousestat: cannot open x.bin: No such file or directory\n"},
        {LoadError::too_large, "mousestat: x.bin: more than 262,144 bytes (32,768 records)\n"},
        {LoadError::no_records, "mousestat: x.bin: no whole record (a record is 8 bytes)\n"},
        {LoadError::read_failed, "mousestat: cannot read x.bin: No such file or directory\n"},
        {LoadError::time_stamp_too_large, "mousestat: x.bin: a time stamp of 65,536 ms or more\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(load_error_message(row.error, "x.bin", "No such file or directory"), row.expected);
    }
    testing::Bytes bytes = testing::encode_log({{1, 2, 3}});
    testing::fill_log(g_log, bytes);
    EXPECT_EQ(partial_record_message(g_log, "x.bin"), "");
    bytes.push_back(9);
    // The log has to be filled again after each change to the bytes, as the message is made from
    // g_log. 9 bytes are one record and 1 left over, which takes the singular.
    testing::fill_log(g_log, bytes);
    EXPECT_EQ(partial_record_message(g_log, "x.bin"),
              "mousestat: x.bin: the last 1 byte is not a whole record and is ignored\n");
    // Brings the total to 15 bytes, one record and 7 left over, the most there can be: with one
    // more they would make a second record.
    bytes.insert(bytes.end(), 6, 0);
    testing::fill_log(g_log, bytes);
    EXPECT_EQ(partial_record_message(g_log, "x.bin"),
              "mousestat: x.bin: the last 7 bytes are not a whole record and are ignored\n");
}

}  // namespace
}  // namespace mousewav
