// mousestat's movement and speed from motions whose answers are known by
// hand, the stretch of a recording, the columns of several inputs, the
// path's cells and the page of several inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "mousestat/forms/columns.h"
#include "mousestat/page/page.h"
#include "mousestat/figures/movement.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/page/plot.h"
#include "mousestat/stretch.h"

namespace mousewav {
namespace {

// count reports step_us apart from first_us, each moving dx, dy.
std::vector<Report> steady(std::int64_t first_us, std::int64_t step_us, std::size_t count,
                           std::int64_t dx, std::int64_t dy) {
    // Stamps start at first_us itself, so count reports span count - 1 steps: steady(0, 1000,
    // 2000, 10, 0) ends at 1,999,000 us, not at 2 s. The expected means below depend on this.
    std::vector<Report> motions;
    for (std::size_t i = 0; i < count; ++i) {
        motions.push_back({first_us + static_cast<std::int64_t>(i) * step_us, dx, dy});
    }
    return motions;
}

// Appends b as it stands, with no sorting and no shift of its stamps, so the caller has to start b
// late enough to follow a. a is taken by value, so the caller's vector stays as it was.
std::vector<Report> joined(std::vector<Report> a, const std::vector<Report>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A square of side 100 counts, 10 counts each ms: right, down, left, up.
std::vector<Report> square() {
    std::vector<Report> motions;
    // Positive y is down, which is why the second side moves by +10 in y.
    const std::int64_t moves[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    for (std::size_t side = 0; side < 4; ++side) {
        for (std::size_t k = 0; k < 10; ++k) {
            // The number of reports so far gives the stamp, so time runs on from one side to the
            // next: 40 reports at 0 to 39,000 us.
            motions.push_back({static_cast<std::int64_t>(motions.size()) * 1000, moves[side][0],
                               moves[side][1]});
        }
    }
    return motions;
}

TEST(MousestatMovement, FromMotionsKnownByHand) {
    struct Row {
        const char* what;
        std::vector<Report> motions;
        std::uint32_t window_ms;
        // Length along the path, not from end to end: the closed square covers 400 counts although
        // both its net values are 0.
        double distance;
        // Empty where no speed can be given: for a single report, and for three reports 200 ms
        // apart, where the gaps count as rests.
        std::optional<double> peak;
        // Counts over moving time, without the counts that arrive at the first stamp or at the end
        // of a rest. With the 301 ms gap between two runs of 500 reports, that is 10,000 - 20
        // counts over 499 + 499 ms, or 10,000 counts/s. Of the batches, the whole first one drops
        // out: 4000 - 40 counts over 396 ms.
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
         joined(steady(0, 1000, 500, 10, 0), steady(800'000, 1000, 500, 0, -10)), 1000, 10000,
         10000.0, 10000.0, 5000, -5000},
        {"rest, short window",
         joined(steady(0, 1000, 500, 10, 0), steady(800'000, 1000, 500, 0, -10)), 10, 10000,
         10000.0, 10000.0, 5000, -5000},
        // The same motion from an 8,000 Hz mouse and a 1,000 Hz one.
        {"8,000 Hz", steady(0, 125, 16000, 1, 0), 10, 16000, 8000.0, 8000.0, 16000, 0},
        {"1,000 Hz", steady(0, 1000, 2000, 8, 0), 10, 16000, 8000.0, 8000.0, 16000, 0},
        // Each report after its first in one batch shares its stamp.
        {"batches of 4 every 4 ms", [] {
             std::vector<Report> motions;
             // The integer division comes first, so k = 0 to 3 gives stamp 0 and k = 4 to 7 gives
             // 4000. Four reports of 10 counts every 4 ms make 10,000 counts/s.
             for (std::int64_t k = 0; k < 400; ++k) motions.push_back({k / 4 * 4000, 10, 0});
             return motions;
         }(), 10, 4000, 10000.0, 10000.0, 4000, 0},
        {"one report", {{5000, 6, 8}}, 10, 10, std::nullopt, std::nullopt, 6, 8},
        {"rests only", {{0, 1, 0}, {200'000, 1, 0}, {400'000, 1, 0}}, 10, 3, std::nullopt,
         std::nullopt, 3, 0},
        // A step back: the reports are taken in time order for the window.
        {"step back", {{0, 1, 0}, {1000, 1, 0}, {2000, 1, 0}, {500, 1, 0}, {1500, 1, 0}}, 10, 5,
         1000.0, 1000.0, 5, 0},
    };
    for (const Row& row : rows) {
        const MotionFigures figures = compute_movement(row.motions, row.window_ms);
        EXPECT_EQ(figures.window_ms, row.window_ms) << row.what;
        EXPECT_NEAR(figures.distance_counts, row.distance, 1e-9) << row.what;
        // These two have to stop the test on a mismatch, since the optionals are dereferenced
        // below on the strength of the row alone.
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
        // The peak bounds the speed curve. Where there is no peak the bound is 0, so no sample may
        // show a speed above it.
        for (const SpeedSample& sample : figures.speeds) {
            EXPECT_LE(sample.counts_per_s, figures.peak_counts_per_s.value_or(0) + 1e-9);
        }
    }
}

TEST(MousestatMovement, SpeedFollowsTheHand) {
    // 10 counts each ms, then 20: the window sees the change within 10 ms.
    const MotionFigures figures = compute_movement(
        joined(steady(0, 1000, 100, 10, 0), steady(100'000, 1000, 100, 20, 0)), 10);
    EXPECT_NEAR(*figures.peak_counts_per_s, 20000, 1e-6);
    // The 200 reports move 1000 + 2000 counts. The first report's 10 have no time before them,
    // which leaves 2990 counts over 199 intervals of 1 ms, about 15,025 counts/s.
    EXPECT_NEAR(*figures.mean_counts_per_s, 2990.0 / 199 * 1000, 1e-6);
    for (const SpeedSample& sample : figures.speeds) {
        // The ten reports from 100,000 to 109,000 us move 20 counts each, so from there on a 10 ms
        // window holds 200 counts, the new speed alone. Between the two times it mixes both
        // speeds, and NaN marks those samples as not checked.
        const double expected = sample.time_us < 100'000   ? 10000
                                : sample.time_us >= 109'000 ? 20000
                                                            : std::nan("");
        // NaN compares unequal to everything, itself included, so the mark has to be tested with
        // isnan.
        if (!std::isnan(expected)) {
            EXPECT_NEAR(sample.counts_per_s, expected, 1e-6) << sample.time_us;
        }
    }
}

TEST(MousestatMovement, JsonInCountsAndInMetres) {
    const MotionFigures line = compute_movement(steady(0, 1000, 2000, 10, 0), 10);
    const nlohmann::json at_1000 = movement_json(line, 1000);
    EXPECT_EQ(at_1000["window_ms"], 10);
    EXPECT_EQ(at_1000["cpi"], 1000);
    // 20,000 counts at 1000 CPI are 20 inches, or 20 * 0.0254 = 0.508 m. The speeds below follow
    // in the same way: 10,000 counts/s are 10 inches/s, or 0.254 m/s.
    EXPECT_NEAR(at_1000["distance_m"].get<double>(), 0.508, 1e-12);
    EXPECT_NEAR(at_1000["peak_m_per_s"].get<double>(), 0.254, 1e-12);
    EXPECT_NEAR(at_1000["mean_m_per_s"].get<double>(), 0.254, 1e-12);
    EXPECT_EQ(at_1000["net_x_counts"], 20000);
    EXPECT_EQ(at_1000["net_y_counts"], 0);

    // ordered_json keeps the keys in the order they were put in, while plain json sorts them, so
    // the order of the output can be checked only with this type.
    const nlohmann::ordered_json counts = movement_json(line, std::nullopt);
    std::vector<std::string> keys;
    for (const auto& item : counts.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"window_ms", "distance_counts", "peak_counts_per_s",
                                              "mean_counts_per_s", "net_x_counts", "net_y_counts",
                                              "cpi", "distance_m", "peak_m_per_s",
                                              "mean_m_per_s"}));
    // Without a CPI these keys stay in the object as null, so a reader finds the same keys either
    // way.
    for (const char* key : {"cpi", "distance_m", "peak_m_per_s", "mean_m_per_s"}) {
        EXPECT_TRUE(counts[key].is_null()) << key;
    }
    // One report of 3 and 4 has a length of 5 counts but no speed. Its speeds are null even with a
    // CPI given, while the distance still converts to metres.
    const nlohmann::json still = movement_json(compute_movement({{0, 3, 4}}, 10), 400);
    EXPECT_TRUE(still["peak_counts_per_s"].is_null());
    EXPECT_TRUE(still["peak_m_per_s"].is_null());
    EXPECT_NEAR(still["distance_m"].get<double>(), 5.0 / 400 * 0.0254, 1e-15);

    // The text gives inches per second beside metres, and says how to get
    // metres without the CPI.
    bool inches = false;
    // The flag stays false if no row has this label, so the check below covers a missing row as
    // well as a wrong value.
    for (const SummaryRow& row : movement_rows(line, 1000)) {
        if (row.label == "peak speed (in/s)") inches = row.value == "10.0";
    }
    EXPECT_TRUE(inches);
    EXPECT_EQ(movement_notes(1000).size(), 0u);
    ASSERT_EQ(movement_notes(std::nullopt).size(), 1u);
    EXPECT_NE(movement_notes(std::nullopt)[0].find("--cpi N"), std::string::npos);
}

TEST(MousestatStretch, KeepsFromIncludedToExcluded) {
    struct Row {
        // An empty bound leaves that side of the stretch open.
        std::optional<std::int64_t> from_ms;
        std::optional<std::int64_t> to_ms;
        std::vector<std::uint32_t> kept_ms;  // empty: nothing is left
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, {0, 5, 10, 15, 20, 7}},
        {5, std::nullopt, {5, 10, 15, 20, 7}},
        {std::nullopt, 10, {0, 5, 7}},
        {5, 15, {5, 10, 7}},
        {6, 7, {}},
        {21, std::nullopt, {}},
        {-100, 1, {0}},
    };
    for (const Row& row : rows) {
        // A log with a step back to 7 ms at its end, and the same as a
        // reports file.
        Input log_input;
        log_input.kind = InputKind::mouse_log;
        log_input.log = std::make_unique<MouseLog>();
        const std::uint32_t times[] = {0, 5, 10, 15, 20, 7};
        for (std::uint32_t k = 0; k < 6; ++k) {
            // dx runs from 1 to 6 and dy is its negative, so the values themselves tell which
            // record survived a cut.
            const auto dx = static_cast<std::int16_t>(k + 1);
            const auto dy = static_cast<std::int16_t>(-dx);
            log_input.log->records[k] = {times[k], dx, dy};
            log_input.motions.push_back({std::int64_t{times[k]} * 1000, dx, dy});
        }
        // The length is in bytes: six whole records of 8 bytes and 3 bytes more, which
        // record_count must leave out.
        log_input.log->length = 6 * 8 + 3;  // a partial record too
        Input reports;
        reports.kind = InputKind::reports_file;
        // Copied before any cut, because cut_to_stretch changes its input in place.
        reports.motions = log_input.motions;

        const Stretch stretch{row.from_ms, row.to_ms};
        const std::string what = stretch_text(stretch);
        // The result says whether anything is left. For 6 to 7 ms nothing is, since the record at
        // 7 ms falls on the excluded end.
        EXPECT_EQ(cut_to_stretch(log_input, stretch), !row.kept_ms.empty()) << what;
        EXPECT_EQ(cut_to_stretch(reports, stretch), !row.kept_ms.empty()) << what;
        if (row.kept_ms.empty()) {
            EXPECT_EQ(log_input.motions.size(), 6u) << what;  // unchanged
            EXPECT_EQ(record_count(*log_input.log), 6u) << what;
            continue;
        }
        // The sizes are asserted first because the loop below indexes all three lists by k.
        ASSERT_EQ(record_count(*log_input.log), row.kept_ms.size()) << what;
        ASSERT_EQ(log_input.motions.size(), row.kept_ms.size()) << what;
        ASSERT_EQ(reports.motions.size(), row.kept_ms.size()) << what;
        for (std::size_t k = 0; k < row.kept_ms.size(); ++k) {
            // Records are kept by their own time and in their old order. With from = 5 the last
            // one, at 7 ms, stays behind the one at 20 ms. A log's records and its motions have to
            // be cut alike, or the two would no longer describe the same movement.
            const MouseRecord& record = log_input.log->records[k];
            EXPECT_EQ(record.time_ms, row.kept_ms[k]) << what;
            EXPECT_EQ(log_input.motions[k].time_us, std::int64_t{row.kept_ms[k]} * 1000) << what;
            EXPECT_EQ(log_input.motions[k].dx, record.vx) << what;
            EXPECT_EQ(log_input.motions[k].dy, record.vy) << what;
            EXPECT_EQ(reports.motions[k].time_us, log_input.motions[k].time_us) << what;
        }
    }
    EXPECT_EQ(stretch_text({1000, 2000}), "from 1000 ms to 2000 ms");
    EXPECT_EQ(stretch_text({std::nullopt, 2000}), "to 2000 ms");
}

TEST(MousestatColumns, AlignedUnderTheirHeadings) {
    const std::vector<Column> columns{
        {"a.bin", {{"records", "2000"}, {"only in a", "x"}}, {"a note"}, {{"0 ms", "0", 3, 75.0}}},
        {"longer name.bin", {{"records", "5"}, {"only in b", "yy"}}, {}, {{"0 ms", "0", 1, 100.0}}},
    };
    // A row found only in the second input goes right after the row it follows there, so "only in
    // b" comes before the first input's own "only in a".
    EXPECT_EQ(row_labels(columns),
              (std::vector<std::string>{"records", "only in b", "only in a"}));
    // Rows of another kind of input go after the row before them there.
    const std::vector<SummaryRow> log{{"rate", ""}, {"records", ""}, {"vx", ""}, {"steps", ""}};
    const std::vector<SummaryRow> reports{{"rate", ""}, {"reports", ""}, {"dx", ""},
                                          {"steps", ""}, {"device", ""}};
    // "reports" follows "rate" and "dx" follows "reports", so both land ahead of "records".
    // "device" follows the shared "steps" and ends up last.
    EXPECT_EQ(merged_labels({&log, &reports}),
              (std::vector<std::string>{"rate", "reports", "dx", "records", "vx", "steps",
                                        "device"}));
    // An input without a row shows "-" in its place. Notes carry the name of their input, and an
    // input with no notes adds no line.
    EXPECT_EQ(format_text_columns(columns),
              "             a.bin  longer name.bin\n"
              "  records     2000                5\n"
              "  only in b      -               yy\n"
              "  only in a      x                -\n"
              "\n"
              "a.bin: a note\n"
              "\n"
              "intervals by length: count (share of the input's intervals)\n"
              "             a.bin  longer name.bin\n"
              "  0 ms  3 (75.0 %)      1 (100.0 %)\n");
}

TEST(MousestatPlot, PathCellsOnOneScale) {
    // The square of side 100 from the middle of a grid of 11 cells at 20
    // counts a cell: its outline, and nothing inside it.
    const std::vector<Report> motions = square();
    // The extent is that of the summed positions, not of the single moves, which are at most 10
    // counts here.
    const PathExtent extent = path_extent(motions);
    EXPECT_EQ(extent.min_x, 0);
    EXPECT_EQ(extent.max_x, 100);
    EXPECT_EQ(extent.min_y, 0);
    EXPECT_EQ(extent.max_y, 100);
    // The path starts at 3.5, the middle of cell 3, and a side is 100 / 20 = 5 cells long, so it
    // reaches 8.5. The outline therefore runs over cells 3 to 8 both ways.
    const PathGrid grid = path_grid(motions, 11, 20, 3.5, 3.5);
    std::string drawn;
    for (std::uint32_t row = 0; row < 11; ++row) {
        for (std::uint32_t column = 0; column < 11; ++column) {
            // Cells are stored row by row, with row 0 at the top of the drawing.
            drawn += grid.visited[row * 11 + column] ? '#' : '.';
        }
        drawn += '\n';
    }
    EXPECT_EQ(drawn,
              "...........\n"
              "...........\n"
              "...........\n"
              "...######..\n"
              "...#....#..\n"
              "...#....#..\n"
              "...#....#..\n"
              "...#....#..\n"
              "...######..\n"
              "...........\n"
              "...........\n");
    // A jump across the grid is joined, and a position off it is drawn at
    // its edge.
    const PathGrid far = path_grid({{0, 1000, 0}}, 5, 100, 0.5, 0.5);
    EXPECT_EQ(std::vector<std::uint8_t>(far.visited.begin(), far.visited.begin() + 5),
              std::vector<std::uint8_t>(5, 1));
    // Twice as coarse: 6 cells a side, each visited where one of its four was.
    const PathGrid large = coarser(grid);
    EXPECT_EQ(large.side, 6u);
    std::string coarse;
    for (std::uint8_t cell : large.visited) coarse += cell != 0 ? '#' : '.';
    EXPECT_EQ(coarse, "......" ".####." ".#..#." ".#..#." ".####." "......");
}

TEST(MousestatPlot, FractionTicksForSpeeds) {
    struct Row {
        double low;
        double high;
        std::vector<double> values;
        int decimals;
    };
    const Row rows[] = {
        {0, 0.254, {0, 0.1, 0.2, 0.3}, 2},
        {0, 10000, {0, 2000, 4000, 6000, 8000, 10000}, 0},
        {0, 2.5, {0, 0.5, 1, 1.5, 2, 2.5}, 1},
        {8, 1999.5, {0, 500, 1000, 1500, 2000}, 0},
    };
    for (const Row& row : rows) {
        // The outer ticks enclose the range: 8 to 1999.5 gets 0 to 2000. The 5 does not fix the
        // number of ticks, as the rows expect 4, 6, 6 and 5.
        const FractionTicks ticks = fraction_ticks(row.low, row.high, 5);
        ASSERT_EQ(ticks.values.size(), row.values.size()) << row.high;
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            EXPECT_NEAR(ticks.values[k], row.values[k], 1e-12) << row.high;
        }
        EXPECT_EQ(ticks.decimals, row.decimals) << row.high;
    }
}

TEST(MousestatPage, SeveralInputsOnSharedAxes) {
    const std::vector<Report> slow = steady(0, 8000, 500, 3, 1);
    const std::vector<Report> fast = steady(1'000'000, 125, 30000, 1, -1);
    const MotionFigures slow_figures = compute_movement(slow, 10);
    const MotionFigures fast_figures = compute_movement(fast, 10);
    // The inputs hold the addresses of the motions and figures above, so those have to live until
    // the page is made.
    const std::vector<PageInput> inputs{
        {"slow<1>.bin", InputKind::mouse_log, &slow, {{"records", "500"}}, {"a note"}, &slow_figures},
        {"fast&.csv", InputKind::reports_file, &fast, {{"records", "30000"}}, {}, &fast_figures},
    };
    const std::string page = format_html(inputs, PageOptions{800, {}, {}});
    // Names go into the page escaped, so the raw "<1>" must not turn up anywhere in it, neither in
    // headings nor in notes.
    EXPECT_EQ(page.find("slow<1>"), std::string::npos);
    EXPECT_NE(page.find("slow&lt;1&gt;.bin: a note"), std::string::npos);
    EXPECT_NE(page.find("Reports file fast&amp;.csv"), std::string::npos);
    // The first two colours of the palette, the interval axis in us for the
    // reports file, the speed in m/s at 800 CPI.
    EXPECT_NE(page.find("#0072B2"), std::string::npos);
    EXPECT_NE(page.find("#D55E00"), std::string::npos);
    EXPECT_NE(page.find(">interval (us)<"), std::string::npos);
    EXPECT_NE(page.find(">speed (m/s)<"), std::string::npos);
    // One table row holds both inputs' values, in the order in which the inputs were given.
    EXPECT_NE(page.find("<td>500</td><td>30000</td>"), std::string::npos);
    std::size_t svgs = 0;
    // Searching again from at + 1 steps past the tag just found. Otherwise the loop would find the
    // same one forever.
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        ++svgs;
    }
    // Five charts for the two inputs together, as they share axes instead of getting a set each.
    EXPECT_EQ(svgs, 5u);
    for (const char* bad : {"nan", "inf"}) {
        // A coordinate that is not finite would be printed as one of these words. The search
        // starts at the body, so the head may contain such letters, but wording in the body such
        // as "info" would fail here too.
        EXPECT_EQ(page.find(bad, page.find("<body>")), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace mousewav
