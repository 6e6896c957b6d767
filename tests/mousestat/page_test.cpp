// The page of mousestat as its run makes it, and its pieces: escaping,
// the geometry of its plots (columns, bands, ticks, the path's cells), the
// page of one log, of tiny logs, and of several inputs on shared axes.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "log_bytes.h"
#include "mousestat/figures/jitter.h"
#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"
#include "mousestat/page/page.h"
#include "mousestat/page/plot.h"
#include "mousestat/page/svg.h"
#include "test_views.h"

namespace mousewav {
namespace {

// The grid of a path, with its extent as the page finds it.
PathGrid grid_of(const std::vector<Report>& motions, std::uint32_t side, double counts_per_cell,
                 double origin_x, double origin_y) {
    const PathExtent extent =
        time_bands(ReportsAsKept{motions}, time_span(motions), kPlotColumns).extent;
    return path_grid(ReportsAsKept{motions}, extent, side, counts_per_cell, origin_x, origin_y);
}

using testing::Rec;
using testing::steady;
using testing::square;

TEST(MousestatEscape, MakesTextSafeForThePage) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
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

// The cursor finds the column column_of finds, for times in order, back
// and forth across the span, outside it, on spans narrower than the
// columns, and at the ends of 64 bits.
TEST(MousestatPlot, CursorFindsTheColumnOfEveryTime) {
    struct Row {
        TimeSpan span;
        std::uint32_t columns;
    };
    const Row rows[] = {
        {{0, 0}, 760},          {{0, 2}, 760},          {{1000, 1019}, 10},
        {{-20, -1}, 10},        {{0, 65535}, 760},      {{5, 3004}, 1},
        {{7, 761}, 760},        {{INT64_MAX - 50, INT64_MAX}, 7},  {{INT64_MAX - 2, INT64_MAX}, 760},
        {{INT64_MIN, INT64_MIN + 40}, 3},               {{INT64_MIN, INT64_MAX}, 760},
    };
    for (const Row& row : rows) {
        ColumnCursor cursor{row.span, row.columns};
        const auto check = [&](std::int64_t t) {
            EXPECT_EQ(cursor(t), column_of(t, row.span, row.columns))
                << t << " of " << row.span.first_us << " to " << row.span.last_us;
        };
        // Every time near the span's ends and a step through it, in order
        // and then back.
        std::vector<std::int64_t> times;
        const auto near = [&](std::int64_t t) {
            for (std::int64_t d = -3; d <= 3; ++d) {
                std::int64_t at = 0;
                if (!__builtin_add_overflow(t, d, &at)) times.push_back(at);
            }
        };
        near(row.span.first_us);
        const std::uint64_t width = length_between(row.span.first_us, row.span.last_us);
        const std::uint64_t step = std::max<std::uint64_t>(width / 997, 1);
        for (std::uint64_t u = 0; u <= width && u <= 4000 * step; u += step) {
            times.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(row.span.first_us) + u));
        }
        near(row.span.last_us);
        for (const std::int64_t t : times) check(t);
        for (auto t = times.rbegin(); t != times.rend(); ++t) check(*t);
        for (std::size_t i = 0; i < times.size(); ++i) check(times[(i * 7919) % times.size()]);
    }
}

TEST(MousestatPlot, BandsHoldEachColumnsLeastAndGreatest) {
    // Times 0 to 9 us over 2 columns: 0-4 in the first, 5-9 in the second,
    // and back to the first at the end.
    const std::vector<Report> motions{{0, 3, -1}, {2, -7, 4}, {4, 1, 0}, {9, 20, -20}, {6, 5, 5},
                                      {1, -9, 2}};
    const TimeSpan span = time_span(motions);
    EXPECT_EQ(span.first_us, 0);
    EXPECT_EQ(span.last_us, 9);
    const TimeBands bands = time_bands(ReportsAsKept{motions}, span, 2);
    ASSERT_EQ(bands.dx.size(), 2u);
    EXPECT_TRUE(bands.dx[0].filled);
    EXPECT_EQ(bands.dx[0].low, -9);
    EXPECT_EQ(bands.dx[0].high, 3);
    EXPECT_EQ(bands.dy[0].low, -1);
    EXPECT_EQ(bands.dy[0].high, 4);
    EXPECT_EQ(bands.dx[1].low, 5);
    EXPECT_EQ(bands.dx[1].high, 20);
    EXPECT_EQ(bands.dy[1].low, -20);
    EXPECT_EQ(bands.dy[1].high, 5);
    // Intervals 2, 2, 5 (to 9), then steps back from 9 to 6 and to 1.
    const std::vector<ColumnBand>& intervals = bands.intervals;
    EXPECT_EQ(intervals[0].low, 2);
    EXPECT_EQ(intervals[0].high, 2);
    EXPECT_TRUE(intervals[1].filled);
    EXPECT_EQ(intervals[1].low, 5);
    EXPECT_EQ(intervals[1].high, 5);
    EXPECT_TRUE(bands.deviations.empty());  // no rule, no deviations
    // With a rule, in the same walk: each moving interval's deviation from
    // the period in tenths of a microsecond, in the column where it ends.
    // Intervals 124 and 126 end in the first column, 250 (longer than the
    // most) and 127 in the second, and 600 is a step back.
    const std::vector<Report> stamps{{0, 0, 0},   {124, 0, 0}, {250, 0, 0},
                                     {500, 0, 0}, {627, 0, 0}, {600, 0, 0}};
    const TimeBands off =
        time_bands(ReportsAsKept{stamps}, time_span(stamps), 2, DeviationRule{100, 200, 125.0});
    ASSERT_EQ(off.deviations.size(), 2u);
    EXPECT_EQ(off.deviations[0].low, -10);
    EXPECT_EQ(off.deviations[0].high, 10);
    EXPECT_TRUE(off.deviations[1].filled);
    EXPECT_EQ(off.deviations[1].low, 20);
    EXPECT_EQ(off.deviations[1].high, 20);
    const std::vector<Report> far_apart{{0, 1, 1}, {100, 1, 1}};
    const TimeBands sparse = time_bands(ReportsAsKept{far_apart}, time_span(far_apart), 10);
    EXPECT_TRUE(sparse.dx[0].filled);
    for (std::size_t c = 1; c < 9; ++c) EXPECT_FALSE(sparse.dx[c].filled) << c;
    EXPECT_TRUE(sparse.dx[9].filled);
}

// The bands of a walk are those of each report put in its column one by
// one, as column_of finds it, and the extent that of each position: for
// reports in order with jitter (many to a column, and lengths whose
// deviations come up for the first time halfway through a column), with
// steps back across columns, of one time only, and near the ends of 64
// bits.
TEST(MousestatPlot, BandsAreThoseOfEachReportInItsColumn) {
    std::vector<Report> jittered;
    for (std::int64_t k = 0; k < 3000; ++k) {
        jittered.push_back({k * 1000 + (k * 37 % 81) - 40, k % 7 - 3, (k * 5) % 11 - 5});
    }
    std::vector<Report> stepping = jittered;
    for (std::size_t k = 50; k < stepping.size(); k += 97) stepping[k].time_us -= 400'000;
    const std::vector<Report> one_time{{5, 1, 2}, {5, -3, 0}, {5, 2, 2}};
    const std::vector<Report> far{{INT64_MIN, 1, -1}, {INT64_MIN + 10, 2, 2}, {0, -5, 5},
                                  {INT64_MAX - 3, 4, 0}, {INT64_MAX, -1, 1}, {-7, 3, 3}};
    const DeviationRule rule{950, 1050, 1000.5};
    for (const std::vector<Report>* motions :
         std::initializer_list<const std::vector<Report>*>{&jittered, &stepping, &one_time, &far}) {
        const TimeSpan span = time_span(*motions);
        for (const std::uint32_t columns : {1u, 7u, kPlotColumns}) {
            const TimeBands bands = time_bands(ReportsAsKept{*motions}, span, columns, rule);
            TimeBands expected{std::vector<ColumnBand>(columns), std::vector<ColumnBand>(columns),
                               std::vector<ColumnBand>(columns), std::vector<ColumnBand>(columns),
                               PathExtent{}};
            double x = 0;
            double y = 0;
            PathExtent& extent = expected.extent;
            for (std::size_t i = 0; i < motions->size(); ++i) {
                const Report& report = (*motions)[i];
                const std::size_t c = column_of(report.time_us, span, columns);
                add_to_band(expected.dx[c], report.dx);
                add_to_band(expected.dy[c], report.dy);
                x += static_cast<double>(report.dx);
                y += static_cast<double>(report.dy);
                extent = {std::min(extent.min_x, x), std::max(extent.max_x, x),
                          std::min(extent.min_y, y), std::max(extent.max_y, y), x, y};
                if (i == 0 || report.time_us < (*motions)[i - 1].time_us) continue;
                const std::uint64_t d = length_between((*motions)[i - 1].time_us, report.time_us);
                add_to_band(expected.intervals[c],
                            static_cast<std::int64_t>(std::min<std::uint64_t>(d, INT64_MAX)));
                if (d < rule.least || d > rule.most) continue;
                const std::optional<double> off =
                    moving_deviation_us((*motions)[i - 1].time_us, report.time_us, rule.period_us);
                if (off) add_to_band(expected.deviations[c], nearest_whole(*off * 10));
            }
            const auto same = [](const std::vector<ColumnBand>& a,
                                 const std::vector<ColumnBand>& b) {
                return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                  [](const ColumnBand& p, const ColumnBand& q) {
                                      return p.filled == q.filled &&
                                             (!p.filled || (p.low == q.low && p.high == q.high));
                                  });
            };
            const std::string where = std::to_string(motions->size()) + " reports, " +
                                      std::to_string(columns) + " columns";
            EXPECT_TRUE(same(bands.dx, expected.dx)) << where;
            EXPECT_TRUE(same(bands.dy, expected.dy)) << where;
            EXPECT_TRUE(same(bands.intervals, expected.intervals)) << where;
            EXPECT_TRUE(same(bands.deviations, expected.deviations)) << where;
            EXPECT_EQ(bands.extent.min_x, extent.min_x) << where;
            EXPECT_EQ(bands.extent.max_x, extent.max_x) << where;
            EXPECT_EQ(bands.extent.min_y, extent.min_y) << where;
            EXPECT_EQ(bands.extent.max_y, extent.max_y) << where;
            EXPECT_EQ(bands.extent.end_x, extent.end_x) << where;
            EXPECT_EQ(bands.extent.end_y, extent.end_y) << where;
        }
    }
}

TEST(MousestatPlot, BandsOfSpeedsRoundOnlyTheirEnds) {
    // Speeds in doubles, shown as whole numbers: each column's band is that
    // of every speed rounded, also where the speeds come back to a column.
    std::vector<ColumnBand> bands(3);
    const auto shown = [](double speed) { return nearest_whole(speed); };
    BandFiller<double, decltype(shown)> filler{bands, shown};
    const struct {
        std::uint32_t column;
        double speed;
    } speeds[] = {{0, 1.4}, {0, 2.5}, {0, 0.6}, {2, -1.5}, {2, 7.49}, {0, -0.4}, {2, 0.2}};
    for (const auto& speed : speeds) filler.add(speed.column, speed.speed);
    filler.finish();
    EXPECT_TRUE(bands[0].filled);
    EXPECT_EQ(bands[0].low, 0);   // -0.4
    EXPECT_EQ(bands[0].high, 3);  // 2.5, half away from 0
    EXPECT_FALSE(bands[1].filled);
    EXPECT_EQ(bands[2].low, -2);  // -1.5
    EXPECT_EQ(bands[2].high, 7);
}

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

TEST(MousestatPlot, PathCellsOnOneScale) {
    // The square of side 100 from the middle of a grid of 11 cells at 20
    // counts a cell: its outline, and nothing inside it.
    const std::vector<Report> motions = square();
    const PathExtent extent =
        time_bands(ReportsAsKept{motions}, time_span(motions), kPlotColumns).extent;
    EXPECT_EQ(extent.min_x, 0);
    EXPECT_EQ(extent.max_x, 100);
    EXPECT_EQ(extent.min_y, 0);
    EXPECT_EQ(extent.max_y, 100);
    EXPECT_EQ(extent.end_x, 0);  // the square closes
    EXPECT_EQ(extent.end_y, 0);
    const std::vector<Report> open_path{{0, 3, -4}, {1000, 5, 1}};
    const PathExtent open =
        time_bands(ReportsAsKept{open_path}, time_span(open_path), kPlotColumns).extent;
    EXPECT_EQ(open.end_x, 8);
    EXPECT_EQ(open.end_y, -3);
    EXPECT_EQ(open.min_y, -4);
    const PathGrid grid = grid_of(motions, 11, 20, 3.5, 3.5);
    std::string drawn;
    for (std::uint32_t row = 0; row < 11; ++row) {
        for (std::uint32_t column = 0; column < 11; ++column) {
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
    const PathGrid far = grid_of({{0, 1000, 0}}, 5, 100, 0.5, 0.5);
    EXPECT_EQ(std::vector<std::uint8_t>(far.visited.begin(), far.visited.begin() + 5),
              std::vector<std::uint8_t>(5, 1));
    // Off the grid and back, at one count a cell: the part off it drawn at
    // its edge, the line back on it cell by cell, then a neighbouring cell.
    const PathGrid back = grid_of({{0, 2, 0}, {1, 10, 0}, {2, -10, 3}, {3, -1, 1}}, 6, 1, 0.5, 0.5);
    std::string returned;
    for (std::uint8_t cell : back.visited) returned += cell != 0 ? '#' : '.';
    EXPECT_EQ(returned, "######" ".....#" "....##" "..##.." ".#...." "......");
    // Twice as coarse: 6 cells a side, each visited where one of its four was.
    const PathGrid large = coarser(grid);
    EXPECT_EQ(large.side, 6u);
    std::string coarse;
    for (std::uint8_t cell : large.visited) coarse += cell != 0 ? '#' : '.';
    EXPECT_EQ(coarse, "......" ".####." ".#..#." ".#..#." ".####." "......");
}

TEST(MousestatPlot, PathLinesInEveryDirection) {
    // One report from the middle of a grid of 9 cells, at a count a cell:
    // its line in each direction, steeper and flatter than a diagonal, the
    // cells as a line on a screen is drawn (Bresenham), ties included.
    const struct {
        std::int64_t dx;
        std::int64_t dy;
        const char* cells;  // row by row
    } lines[] = {
        {4, 1,
         "........." "........." "........." "........." "....##..."
         "......###" "........." "........." "........."},
        {1, 4,
         "........." "........." "........." "........." "....#...."
         "....#...." ".....#..." ".....#..." ".....#..."},
        {-1, 4,
         "........." "........." "........." "........." "....#...."
         "....#...." "...#....." "...#....." "...#....."},
        {-4, 3,
         "........." "........." "........." "........." "....#...."
         "...#....." ".##......" "#........" "........."},
        {-4, -1,
         "........." "........." "........." "###......" "...##...."
         "........." "........." "........." "........."},
        {-3, -4,
         ".#......." "..#......" "..#......" "...#....." "....#...."
         "........." "........." "........." "........."},
        {1, -4,
         ".....#..." ".....#..." ".....#..." "....#...." "....#...."
         "........." "........." "........." "........."},
        {4, -3,
         "........." "........#" "......##." ".....#..." "....#...."
         "........." "........." "........." "........."},
        {4, 4,
         "........." "........." "........." "........." "....#...."
         ".....#..." "......#.." ".......#." "........#"},
        {-4, 4,
         "........." "........." "........." "........." "....#...."
         "...#....." "..#......" ".#......." "#........"},
    };
    // Each on the grid, and found again cell by cell where the extent
    // given reaches off the grid, as that of another path would.
    const PathExtent off_grid{-100, 100, -100, 100, 0, 0};
    for (const auto& line : lines) {
        const std::vector<Report> motions{{0, line.dx, line.dy}};
        for (const PathGrid& grid :
             {grid_of(motions, 9, 1, 4.5, 4.5),
              path_grid(ReportsAsKept{motions}, off_grid, 9, 1, 4.5, 4.5)}) {
            std::string drawn;
            for (std::uint8_t cell : grid.visited) drawn += cell != 0 ? '#' : '.';
            EXPECT_EQ(drawn, line.cells) << line.dx << ", " << line.dy;
        }
    }
    // Every line of up to 10 cells either way, from the middle of a grid
    // of 21 cells and back by another: the same cells either way they are
    // found.
    for (std::int64_t across = -10; across <= 10; ++across) {
        for (std::int64_t down = -10; down <= 10; ++down) {
            const std::vector<Report> motions{{0, across, down}, {1, -2 * across, 1 - down}};
            EXPECT_EQ(grid_of(motions, 21, 1, 10.5, 10.5).visited,
                      path_grid(ReportsAsKept{motions}, off_grid, 21, 1, 10.5, 10.5).visited)
                << across << ", " << down;
        }
    }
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
        const FractionTicks ticks = fraction_ticks(row.low, row.high, 5);
        ASSERT_EQ(ticks.values.size(), row.values.size()) << row.high;
        for (std::size_t k = 0; k < row.values.size(); ++k) {
            EXPECT_NEAR(ticks.values[k], row.values[k], 1e-12) << row.high;
        }
        EXPECT_EQ(ticks.decimals, row.decimals) << row.high;
    }
}

TEST(MousestatPlot, FractionTicksStopAtTheFarthestValue) {
    // Speeds from counts near the ends of 64 bits: the axis ends at the
    // farthest value, its ticks in order, none past it.
    const double farthest = static_cast<double>(kFarthestAxisValue);
    for (const double high : {1.3e25, 1e300, farthest * 2, 9.3e18}) {
        const FractionTicks ticks = fraction_ticks(0, high, 5);
        ASSERT_GE(ticks.values.size(), 2u) << high;
        EXPECT_EQ(ticks.values.front(), 0) << high;
        EXPECT_GE(ticks.values.back(), farthest) << high;
        EXPECT_LE(ticks.values.back(), 2 * farthest) << high;
        EXPECT_TRUE(std::is_sorted(ticks.values.begin(), ticks.values.end())) << high;
    }
    const FractionTicks narrow = fraction_ticks(farthest - 1e-6, farthest, 5);
    EXPECT_FALSE(narrow.values.empty());
}

// A name keeps its start and its end, cut between whole UTF-8 sequences.
TEST(MousestatSvg, CoordinatesToATenthHalvesAwayFromZero) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.34, "12.3"},
        {12.0, "12"},
        {0.05, "0.1"},    // 0.5 tenths: away from 0
        {-0.05, "-0.1"},
        {0.25, "0.3"},
        {-0.25, "-0.3"},
        {0.049999999999999996, "0"},  // just under half a tenth
        {-0.049999999999999996, "0"},
        {-0.04, "0"},
        {1234567.85, "1234567.9"},
        {-99.96, "-100"},
        {1e15, "1000000000000000"},
        {-1e14 - 0.5, "-100000000000000.5"},
        {1e17, "100000000000000000"},  // tenths beyond 2^62: rounded by llround
    };
    for (const Row& row : rows) {
        EXPECT_EQ(number(row.value), row.text) << row.value;
        std::string text = "M";
        append_number(text, row.value);
        EXPECT_EQ(text, std::string("M") + row.text) << row.value;
    }
}

TEST(MousestatSvg, NamesShortenedInTheMiddle) {
    struct Row {
        std::string name;
        std::size_t chars;
        std::string expected;
    };
    const Row rows[] = {
        {"mouse.bin", 9, "mouse.bin"},
        {"mouse.bin", 8, "mous\u2026bin"},
        {"left-and-right.reports.csv", 11, "left-\u2026s.csv"},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9xyz", 5, "\u00e9\u00e9\u2026yz"},
        {"ab", 1, "\u2026"},
    };
    for (const Row& row : rows) EXPECT_EQ(shortened(row.name, row.chars), row.expected) << row.name;
}

// The one rule of every plot's labels: inside the canvas, inside a frame
// or clear of it, and apart from every label placed before.
TEST(MousestatSvg, LabelsStayOffFramesAndApart) {
    LabelSpace space{200, 100, {{30, 20, 180, 80}}, {}};
    struct Row {
        const char* what;
        Label label;
        bool placed;
    };
    const Row rows[] = {
        {"inside the frame", {100, 50, "12.5 %", Anchor::middle}, true},
        {"on the one before", {104, 52, "12.5 %", Anchor::middle}, false},
        {"across the frame's top", {100, 24, "97.9 %", Anchor::middle}, false},
        {"above the frame", {100, 14, "title", Anchor::middle}, true},
        {"off the canvas", {2, 14, "a long label", Anchor::end}, false},
        {"up the left", {18, 50, "counts", Anchor::middle, 12, {}, {}, true}, true},
    };
    for (const Row& row : rows) {
        const std::string text = place_label(space, row.label);
        EXPECT_EQ(!text.empty(), row.placed) << row.what;
    }
    EXPECT_EQ(space.taken.size(), 3u);
}

TEST(MousestatPage, EscapesTheNameAndStaysSmall) {
    std::vector<Rec> records;
    for (std::uint32_t i = 0; i < kMaxRecords; ++i) {
        records.push_back({2 * i, static_cast<std::int16_t>(i % 61 - 30),
                           static_cast<std::int16_t>(i % 17 - 8)});
    }
    const std::string page =
        format_html(testing::views_of(testing::log_input(records, "<b>&\"'.bin")), {});
    EXPECT_LT(page.size(), 200'000u);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;&#39;.bin"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http://", page.find("<body")), page.find("http://www.w3.org/2000/svg"));
    std::size_t svgs = 0;
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        ++svgs;
    }
    EXPECT_EQ(svgs, 5u);
}

// The page's headline is the text's, and the histogram marks the period
// and each multiple of it inside its bins; nothing where there is no period.
TEST(MousestatPage, HeadlineAndPeriodMarks) {
    struct Case {
        const char* name;
        std::vector<Rec> records;
        std::size_t marks;
    };
    std::vector<Rec> two_ms;   // 500 Hz, every poll but now and then a second
    std::vector<Rec> too_few;  // nothing to measure
    for (std::uint32_t i = 0, t = 0; i < 600; ++i, t += i % 7 == 0 ? 4 : 2) two_ms.push_back({t, 1, 1});
    for (std::uint32_t t = 0; t < 40; t += 2) too_few.push_back({t, 1, 1});
    const Case cases[] = {
        {"two_ms.bin", two_ms, 7},  // 2 to 14 ms in bins of 0 to 15 ms
        {"too_few.bin", too_few, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<InputView> views = testing::views_of(testing::log_input(c.records, c.name));
        const std::string page = format_html(views, {});
        const std::string headline =
            polling_headline(views[0].figures.polling, kUtf8Symbols, views[0].figures.polling_source);
        EXPECT_NE(page.find("<p class=\"headline\">" + headline + "</p>"), std::string::npos)
            << headline;
        std::size_t dashed = 0;
        for (std::size_t at = page.find("stroke-dasharray=\"4 3\""); at != std::string::npos;
             at = page.find("stroke-dasharray=\"4 3\"", at + 1)) {
            ++dashed;
        }
        EXPECT_EQ(dashed, c.marks);
        if (c.marks > 0) {
            std::string last = std::to_string(c.marks);
            last += "P</text>";
            EXPECT_NE(page.find(last), std::string::npos);
            EXPECT_NE(page.find("Dashed lines mark the polling period P and its multiples (2000.0 "
                                "\u00b5s)"),
                      std::string::npos);
        }
    }
}

// The path of a mouse moved 300 counts right, then 100 down: its extent
// named the right way round, its end right of and below its start, its
// counts on both axes; and the captions say only what applies to it.
TEST(MousestatPage, PathFromItsStartToItsEndWithItsCounts) {
    std::vector<Rec> records;
    std::uint32_t t = 0;
    for (int k = 0; k < 30; ++k) records.push_back({t += 8, 10, 0});
    for (int k = 0; k < 10; ++k) records.push_back({t += 8, 0, 10});
    const std::string page = format_html(testing::views_of(testing::log_input(records)), {});
    const std::string path = page.substr(page.find("<h2>Path</h2>"));
    EXPECT_NE(path.find(">300 across, 100 down</text>"), std::string::npos);
    EXPECT_NE(path.find(">y (counts down)</text>"), std::string::npos);
    EXPECT_NE(path.find(">x (counts to the right), from the start at 0, 0</text>"),
              std::string::npos);
    for (const char* count : {">0</text>", ">100</text>", ">200</text>", ">300</text>"}) {
        EXPECT_NE(path.find(count), std::string::npos) << count;
    }
    const auto attribute = [&path](const std::string& tag, const std::string& name) {
        const std::size_t at = path.find(name + "=\"", path.find(tag));
        return std::stod(path.substr(at + name.size() + 2));
    };
    const double start_x = attribute("<circle", "cx");
    const double start_y = attribute("<circle", "cy");
    // The end's square, 7 units across.
    const std::size_t square = path.rfind("<rect", path.find("width=\"7\" height=\"7\""));
    const double end_x = std::stod(path.substr(path.find("x=\"", square) + 3)) + 3.5;
    const double end_y = std::stod(path.substr(path.find("y=\"", square) + 3)) + 3.5;
    EXPECT_NEAR(end_x - start_x, 3 * (end_y - start_y), 6) << start_x << " " << end_x;
    EXPECT_GT(end_y - start_y, 20);
    // One count a cell, no step back, no reports sharing a stamp, each
    // pixel column of one report at most, none beyond the interval axis.
    const std::string plots = page.substr(page.find("<h2>"));
    for (const char* not_here : {"Drawn on cells", "steps back", "sharing a stamp",
                                 "least to the greatest movement", "marked at the top edge"}) {
        EXPECT_EQ(plots.find(not_here), std::string::npos) << not_here;
    }
    EXPECT_NE(plots.find("Each report is a mark at its time"), std::string::npos);
}

// The time axis reaches the greatest stamp, also where a step back puts a
// smaller one last.
TEST(MousestatPage, TimeAxisReachesTheGreatestStampAfterAStepBack) {
    std::vector<std::int64_t> times = testing::every_us(10'000, 0, 300'000);
    times.push_back(3'000);
    const std::string page =
        format_html(testing::views_of(testing::reports_input(testing::reports_at(times))), {});
    const std::size_t start = page.find("<h2>");
    ASSERT_NE(start, std::string::npos);
    const std::string first_plot = page.substr(start, page.find("</svg>", start) - start);
    EXPECT_NE(first_plot.find(">300</text>"), std::string::npos) << first_plot;
}

TEST(MousestatPage, PagesOfTinyLogsHaveFiniteCoordinates) {
    const std::vector<std::vector<Rec>> logs = {
        {{7, -5, 9}},
        {{0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 1, 1}, {60000, 2, 2}},
        {{100, 1, 1}, {5, 2, 2}},
        {{65535, -32768, 32767}},
    };
    for (const std::vector<Rec>& records : logs) {
        const std::string page =
            format_html(testing::views_of(testing::log_input(records, "tiny.bin")), {});
        const std::size_t body = page.find("<body>");
        for (const char* bad : {"nan", "inf"}) {
            EXPECT_EQ(page.find(bad, body), std::string::npos)
                << bad << " in the page of a log of " << records.size() << " records";
        }
    }
}

TEST(MousestatPage, SeveralInputsOnSharedAxes) {
    // A log of a report every 8 ms, and a reports file of 8,000 Hz.
    std::vector<Rec> slow;
    for (std::uint32_t k = 0; k < 500; ++k) slow.push_back({8 * k, 3, 1});
    const std::vector<Report> fast = steady(1'000'000, 125, 30000, 1, -1);
    std::vector<Input> inputs;
    inputs.push_back(testing::log_input(slow, "slow<1>.bin"));
    inputs.push_back(testing::reports_input(fast, {}, "fast&.csv"));
    const std::vector<InputView> views = testing::views_of(std::move(inputs));
    // The page overlays both histograms in the bins of the finer stamps
    // from the least interval, 125 us, to the greater 99th percentile, the
    // log's 8 ms: whole periods of the finer stamps, 3 x 125 us from 63 us.
    EXPECT_EQ(views[0].shared_histogram.start_us, 63);
    EXPECT_EQ(views[1].shared_histogram.bin_width_us, 375);
    EXPECT_EQ(views[1].shared_histogram.start_us, 63);
    ASSERT_EQ(views[0].shared_histogram.counts.size(), 22u);
    EXPECT_EQ(views[0].shared_histogram.counts[21], 499u);
    EXPECT_EQ(views[1].shared_histogram.counts[0], 29'999u);
    EXPECT_EQ(views[1].figures.histogram.bin_width_us, 1);  // its own, in its text and JSON
    const std::string page = format_html(views, FormOptions{800, {}});
    EXPECT_EQ(page.find("slow<1>"), std::string::npos);
    EXPECT_NE(page.find("input 1: Mouse log slow&lt;1&gt;.bin"), std::string::npos);
    EXPECT_NE(page.find("Reports file fast&amp;.csv"), std::string::npos);
    // The first two colours of the palette, the interval axis in \u00b5s for the
    // reports file, the speed in m/s at 800 CPI.
    EXPECT_NE(page.find("#0072B2"), std::string::npos);
    EXPECT_NE(page.find("#D55E00"), std::string::npos);
    EXPECT_NE(page.find(">interval (\u00b5s)<"), std::string::npos);
    EXPECT_NE(page.find(">speed (m/s)<"), std::string::npos);
    // The log's records and the file's reports on one row, in the inputs' order.
    EXPECT_NE(page.find("<th scope=\"row\">reports</th><td>500</td><td>30000</td>"),
              std::string::npos);
    std::size_t svgs = 0;
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        ++svgs;
    }
    EXPECT_EQ(svgs, 7u);  // and the jitter of the reports file, over time and by size
    for (const char* bad : {"nan", "inf"}) {
        EXPECT_EQ(page.find(bad, page.find("<body>")), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace mousewav
