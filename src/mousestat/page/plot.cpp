#include "mousestat/page/plot.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>

#include "mousestat/figures/jitter.h"
#include "mousestat/stream.h"

namespace mousewav {

namespace {

// The interval as interval_between gives it, which past 64 bits stops at
// their end: it keeps the order of any two lengths, so that a band of
// lengths needs it only at its ends.
struct ClampedLength {
    std::int64_t operator()(std::uint64_t length) const {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(length, INT64_MAX));
    }
};

// Each moving interval's deviation, in tenths of a microsecond, worked out
// once for each length of least to least + size() - 1; kUnknown until then.
constexpr std::int64_t kUnknown = INT64_MIN;  // no deviation is so far off

// The least and greatest of each band's values in the column at hand so
// far; each least above its greatest while there is none.
struct ColumnValues {
    std::int64_t dx_low = INT64_MAX;
    std::int64_t dx_high = INT64_MIN;
    std::int64_t dy_low = INT64_MAX;
    std::int64_t dy_high = INT64_MIN;
    std::uint64_t interval_low = UINT64_MAX;
    std::uint64_t interval_high = 0;
    std::int64_t deviation_low = INT64_MAX;
    std::int64_t deviation_high = INT64_MIN;
};

// What time_bands' walk holds as it goes: the report to walk next (a
// Report, or a log's record) and the stamp of the one before it, the times
// of the column at hand and its values so far, and the path.
template <class Motion>
struct BandWalk {
    const Motion* next;
    std::int64_t before;
    ColumnTimes column;
    ColumnValues values;
    // The path's position in doubles: a file's counts may add up beyond 64
    // bits.
    double x = 0;
    double y = 0;
    double min_x = 0;
    double max_x = 0;
    double min_y = 0;
    double max_y = 0;

    void add_motion(const Motion& motion) {
        const std::int64_t dx = dx_of(motion);
        const std::int64_t dy = dy_of(motion);
        values.dx_low = std::min(values.dx_low, dx);
        values.dx_high = std::max(values.dx_high, dx);
        values.dy_low = std::min(values.dy_low, dy);
        values.dy_high = std::max(values.dy_high, dy);
        x += static_cast<double>(dx);
        y += static_cast<double>(dy);
        // The position first: std::min(a, b) is a where the two are equal,
        // and x86's minsd and maxsd keep their second operand then, so that
        // in this order each is one instruction on the extent where it
        // lies. The two are then the same value: a sum of whole numbers
        // from 0 is never -0 or a NaN.
        min_x = std::min(x, min_x);
        max_x = std::max(x, max_x);
        min_y = std::min(y, min_y);
        max_y = std::max(y, max_y);
    }

    void add_deviation(std::int64_t tenths) {
        values.deviation_low = std::min(values.deviation_low, tenths);
        values.deviation_high = std::max(values.deviation_high, tenths);
    }

    // Adds an interval of length d, and its deviation where it is a moving
    // interval whose deviation is known: false where it is not known yet.
    bool add_interval(std::uint64_t d, std::span<const std::int64_t> tenths, std::uint64_t least) {
        values.interval_low = std::min(values.interval_low, d);
        values.interval_high = std::max(values.interval_high, d);
        const std::uint64_t slot = d - least;    // past the end below least too
        if (slot >= tenths.size()) return true;  // no moving interval
        const std::int64_t off = tenths[static_cast<std::size_t>(slot)];
        if (off == kUnknown) return false;
        add_deviation(off);
        return true;
    }
};

// Walks on from walk.next while the reports stay in the column at hand
// and go forward in time, up to end or past the first report whose moving
// interval has a deviation not known yet, whose length it gives. A
// function of its own, which calls none and keeps its values in a copy of
// its own: around a call, or where a pointer to them could be written
// through, the compiler would move them to the stack and back for every
// report.
template <class Motion>
[[gnu::noinline]] std::optional<std::uint64_t> walk_column(BandWalk<Motion>& walk,
                                                           const Motion* const end,
                                                           std::span<const std::int64_t> tenths,
                                                           std::uint64_t least) {
    BandWalk<Motion> on = walk;
    std::optional<std::uint64_t> unknown;
    for (; on.next != end; ++on.next) {
        const std::int64_t t = time_us_of(*on.next);
        // The report before lies in the column: a time at or after it is
        // at or after the column's first.
        if (t < on.before || t >= on.column.to_us) break;
        on.add_motion(*on.next);
        const std::uint64_t d = length_between(on.before, t);
        on.before = t;
        if (!on.add_interval(d, tenths, least)) [[unlikely]] {
            unknown = d;
            ++on.next;
            break;
        }
    }
    walk = on;
    return unknown;
}

}  // namespace

TimeBands time_bands(const ReportsAsKept& motions, const TimeSpan& span, std::uint32_t columns,
                     const std::optional<DeviationRule>& rule) {
    TimeBands bands{std::vector<ColumnBand>(columns), std::vector<ColumnBand>(columns),
                    std::vector<ColumnBand>(columns),
                    std::vector<ColumnBand>(rule ? columns : 0), PathExtent{}};
    BandFiller dx{bands.dx};
    BandFiller dy{bands.dy};
    BandFiller<std::uint64_t, ClampedLength> intervals{bands.intervals};
    BandFiller deviations{bands.deviations};
    std::vector<std::int64_t> tenths(rule ? static_cast<std::size_t>(rule->most - rule->least) + 1 : 0,
                                     kUnknown);
    const std::uint64_t least = rule ? rule->least : 0;
    // The deviation of a moving interval of length d, worked out and kept.
    const auto work_out = [&](auto& walk, std::uint64_t d) {
        const std::optional<double> deviation =
            moving_deviation_us(0, static_cast<std::int64_t>(d), rule->period_us);
        if (!deviation) return;
        std::int64_t& off = tenths[static_cast<std::size_t>(d - least)];
        off = nearest_whole(*deviation * 10);
        walk.add_deviation(off);
    };
    std::uint32_t at = 0;
    // The values of the column at hand go to its bands; a least above its
    // greatest is none.
    const auto keep = [&](ColumnValues& values) {
        if (values.dx_low <= values.dx_high) {  // some report, with its dx and dy
            dx.add(at, values.dx_low);
            dx.add(at, values.dx_high);
            dy.add(at, values.dy_low);
            dy.add(at, values.dy_high);
        }
        if (values.interval_low <= values.interval_high) {
            intervals.add(at, values.interval_low);
            intervals.add(at, values.interval_high);
        }
        if (values.deviation_low <= values.deviation_high) {
            deviations.add(at, values.deviation_low);
            deviations.add(at, values.deviation_high);
        }
        values = {};
    };
    // The times of no column, at first: walk_column leaves each report
    // that starts a column or steps back, and the first, to the loop here.
    motions.as_kept([&](auto kept) {
        using Motion = typename decltype(kept)::value_type;
        BandWalk<Motion> walk{kept.data(), 0, ColumnTimes{0, 0}, {}};
        const Motion* const end = kept.data() + kept.size();
        bool first = true;
        for (;;) {
            const std::optional<std::uint64_t> unknown = walk_column(walk, end, tenths, least);
            if (unknown) {
                work_out(walk, *unknown);
                continue;
            }
            if (walk.next == end) break;
            // A report that starts a column or steps back, or the first:
            // its column looked up, and the times of a new one.
            const std::int64_t t = time_us_of(*walk.next);
            const std::uint32_t column = column_of(t, span, columns);
            if (first || column != at) {
                keep(walk.values);
                at = column;
                walk.column = column_times(column, span, columns);
            }
            walk.add_motion(*walk.next++);
            const std::int64_t from = walk.before;
            walk.before = t;
            if (first || t < from) {  // a step back is no interval
                first = false;
                continue;
            }
            const std::uint64_t d = length_between(from, t);
            if (!walk.add_interval(d, tenths, least)) work_out(walk, d);
        }
        keep(walk.values);
        bands.extent = PathExtent{walk.min_x, walk.max_x, walk.min_y, walk.max_y, walk.x, walk.y};
    });
    dx.finish();
    dy.finish();
    intervals.finish();
    if (rule) deviations.finish();
    return bands;
}

std::vector<std::int64_t> axis_ticks(std::int64_t low, std::int64_t high, std::uint32_t target) {
    // The smallest round step that covers the span in target steps.
    const std::int64_t span = std::max<std::int64_t>(high - low, 1);
    std::int64_t step = 1;
    for (std::int64_t power = 1;; power *= 10) {
        const std::int64_t candidates[] = {power, 2 * power, 5 * power};
        const auto found = std::find_if(std::begin(candidates), std::end(candidates),
                                        [&](std::int64_t s) { return s * target >= span; });
        if (found != std::end(candidates)) {
            step = *found;
            break;
        }
    }
    // Floor and ceiling to multiples of step, for negative values too.
    const std::int64_t first = (low >= 0 ? low / step : -((-low + step - 1) / step)) * step;
    const std::int64_t last = (high >= 0 ? (high + step - 1) / step : -(-high / step)) * step;
    std::vector<std::int64_t> ticks;
    for (std::int64_t tick = first; tick <= last; tick += step) ticks.push_back(tick);
    if (ticks.size() < 2) ticks.push_back(first + step);  // an axis needs two ends
    return ticks;
}

FractionTicks fraction_ticks(double low, double high, std::uint32_t target) {
    // A speed no mouse makes, from counts near the ends of 64 bits, lies
    // beyond the farthest value; so would its ticks scaled to whole units.
    constexpr auto kFarthest = static_cast<double>(kFarthestAxisValue);
    low = std::clamp(low, -kFarthest, kFarthest);
    high = std::clamp(high, -kFarthest, kFarthest);
    // The ticks of the values scaled by a power of ten that makes the span
    // at least target whole units, then scaled back.
    const double span = std::max(high - low, 1e-9);
    int decimals = 0;
    double scale = 1;
    while (span * scale < target && decimals < 9 && std::max(-low, high) * scale * 10 < kFarthest) {
        scale *= 10;
        ++decimals;
    }
    const std::vector<std::int64_t> whole =
        axis_ticks(static_cast<std::int64_t>(std::floor(low * scale)),
                   static_cast<std::int64_t>(std::ceil(high * scale)), target);
    FractionTicks ticks{{}, decimals};
    for (std::int64_t value : whole) ticks.values.push_back(static_cast<double>(value) / scale);
    return ticks;
}

namespace {

// The cells of a line on the grid after its first, each given to visit as
// its offset from the first: the steps of path_grid's line, dx cells
// across (step_x a cell) and -dy down (dy <= 0; step_y a row), each found
// from the error as there. Along the longer axis every step moves (2 *
// error stays at least dy where dx >= -dy, and at most dx where -dy >= dx),
// so only the other axis asks the error; the offset moves by a cell or a
// row, without a product at each step.
template <typename Visit>
void each_line_step(std::int64_t dx, std::int64_t dy, std::ptrdiff_t step_x, std::ptrdiff_t step_y,
                    Visit visit) {
    std::int64_t error = dx + dy;
    std::ptrdiff_t at = 0;
    if (dx >= -dy) {
        for (std::int64_t steps = dx; steps > 0; --steps) {
            const std::int64_t twice = 2 * error;
            error += dy;
            at += step_x;
            if (twice <= dx) {
                error += dx;
                at += step_y;
            }
            visit(at);
        }
        return;
    }
    for (std::int64_t steps = -dy; steps > 0; --steps) {
        const std::int64_t twice = 2 * error;
        error += dx;
        at += step_y;
        if (twice >= dy) {
            error += dy;
            at += step_x;
        }
        visit(at);
    }
}

// The line of across cells to the right and down rows down between two
// cells of a grid of n cells a side: its cells after the first, as a line
// is drawn on a screen (Bresenham), each given to visit as its offset from
// the first.
template <typename Visit>
void each_joining_cell(std::int64_t across, std::int64_t down, std::int64_t n, Visit visit) {
    // Steps of one cell and one row of the grid: they fit any pointer.
    each_line_step(across > 0 ? across : -across, down > 0 ? -down : down, across > 0 ? 1 : -1,
                   static_cast<std::ptrdiff_t>(down > 0 ? n : -n), visit);
}

// The cells of every line of a few cells on a grid of n cells a side,
// found once as each_joining_cell finds them and then looked up: on a long
// recording most reports move a few cells at most, and stepping through
// their lines took more than the rest of their walk.
class ShortLines {
public:
    // Lines of -kReach to kReach - 1 cells either way.
    static constexpr std::int64_t kReach = 8;
    // The grids whose offsets fit 32 bits.
    static constexpr std::int64_t kLargestSide = std::int64_t{1} << 20;

    explicit ShortLines(std::int64_t n) {
        for (std::int64_t across = -kReach; across < kReach; ++across) {
            for (std::int64_t down = -kReach; down < kReach; ++down) {
                Line& line = lines_[index(across, down)];
                line.steps = 0;
                each_joining_cell(across, down, n, [&line](std::ptrdiff_t at) {
                    line.offsets[line.steps++] = static_cast<std::int32_t>(at);
                });
            }
        }
    }

    // Whether a line of across, down is one of them: both shifted by kReach
    // lie in 0 to 2 kReach - 1, a power of two less 1, where their bits
    // together do.
    static bool holds(std::int64_t across, std::int64_t down) {
        static_assert((2 * kReach & (2 * kReach - 1)) == 0);
        return (static_cast<std::uint64_t>(across + kReach) |
                static_cast<std::uint64_t>(down + kReach)) < 2 * kReach;
    }

    // Marks the line from cell, which holds.
    void mark(std::uint8_t* cell, std::int64_t across, std::int64_t down) const {
        const Line& line = lines_[index(across, down)];
        for (std::int32_t k = 0; k < line.steps; ++k) cell[line.offsets[k]] = 1;
    }

private:
    static std::size_t index(std::int64_t across, std::int64_t down) {
        return static_cast<std::size_t>((across + kReach) * 2 * kReach + (down + kReach));
    }

    // A line's steps: as many as its longer axis has cells, kReach at most.
    struct Line {
        std::int32_t steps;
        std::int32_t offsets[kReach];
    };
    std::array<Line, 4 * kReach * kReach> lines_;
};

// path_grid where every position lies on the grid, as the page's do, of
// at most ShortLines::kLargestSide cells a side: the cell of each is its
// whole part, and the lines between them need no clamping. A function of
// its own, which keeps its values in registers as walk_column does, and
// follows the cell at hand by a pointer.
template <class Motion>
[[gnu::noinline]] void path_on_grid(std::span<const Motion> motions, std::uint8_t* const visited,
                                    std::int64_t n, double counts_per_cell, double origin_x,
                                    double origin_y) {
    const ShortLines short_lines{n};
    double x = 0;
    double y = 0;
    auto column = static_cast<std::int64_t>(origin_x);
    auto row = static_cast<std::int64_t>(origin_y);
    std::uint8_t* cell = visited + static_cast<std::size_t>(row * n + column);
    *cell = 1;
    for (const Motion& motion : motions) {
        x += static_cast<double>(dx_of(motion));
        y += static_cast<double>(dy_of(motion));
        const auto to_column = static_cast<std::int64_t>(origin_x + x / counts_per_cell);
        const auto to_row = static_cast<std::int64_t>(origin_y + y / counts_per_cell);
        // A report within its cell, as most are where a cell holds many
        // counts, has nothing to mark.
        if (to_column == column && to_row == row) continue;
        const std::int64_t across = to_column - column;
        const std::int64_t down = to_row - row;
        if (ShortLines::holds(across, down)) {
            short_lines.mark(cell, across, down);
        } else {
            each_joining_cell(across, down, n, [cell](std::ptrdiff_t at) { cell[at] = 1; });
        }
        cell += across + down * n;
        column = to_column;
        row = to_row;
    }
}

}  // namespace

PathGrid path_grid(const ReportsAsKept& motions, const PathExtent& extent, std::uint32_t side,
                   double counts_per_cell, double origin_x, double origin_y) {
    PathGrid grid{side, std::vector<std::uint8_t>(std::size_t{side} * side, 0)};
    const auto n = static_cast<std::int64_t>(side);
    // Whether a position lies on the grid as found, unclamped: the page
    // centres each path on its grid, so nearly every position does. The
    // cell of such a position is its whole part, and a line between two of
    // them crosses only cells of the grid, which need no clamping.
    const auto on_grid = [n](double at) { return at >= 0 && at < static_cast<double>(n); };
    // Where the ends of the extent lie on the grid, every position does: a
    // position goes to the grid by a division and a sum, which as rounded
    // keep the order of the counts for a positive count a cell, and the
    // extent holds the least and greatest of the very sums walked here.
    const auto at_of = [counts_per_cell](double origin, double counts) {
        return origin + counts / counts_per_cell;
    };
    if (n <= ShortLines::kLargestSide && counts_per_cell > 0 &&
        on_grid(at_of(origin_x, extent.min_x)) && on_grid(at_of(origin_x, extent.max_x)) &&
        on_grid(at_of(origin_y, extent.min_y)) && on_grid(at_of(origin_y, extent.max_y))) {
        motions.as_kept([&](auto kept) {
            path_on_grid(kept, grid.visited.data(), n, counts_per_cell, origin_x, origin_y);
        });
        return grid;
    }
    // The cell of a position, kept within a few grids of this one, so that
    // a line to it stays short.
    const double reach = 4.0 * side;
    const auto cell_of = [reach](double at) {
        const double kept = std::clamp(at, -reach, 1.25 * reach);
        auto cell = static_cast<std::int64_t>(kept);  // toward 0, then down
        if (static_cast<double>(cell) > kept) --cell;
        return cell;
    };
    // The cells through a pointer of its own: a byte stored through the
    // vector could, for all the compiler knows, change the vector itself,
    // which would then be read again at every cell.
    std::uint8_t* const visited = grid.visited.data();
    const auto mark = [visited, n](std::int64_t column, std::int64_t row) {
        const auto cells = static_cast<std::uint64_t>(n);
        if (static_cast<std::uint64_t>(column) >= cells || static_cast<std::uint64_t>(row) >= cells) {
            column = std::clamp<std::int64_t>(column, 0, n - 1);
            row = std::clamp<std::int64_t>(row, 0, n - 1);
        }
        visited[static_cast<std::size_t>(row * n + column)] = 1;
    };
    double x = 0;
    double y = 0;
    std::int64_t column = cell_of(origin_x);
    std::int64_t row = cell_of(origin_y);
    mark(column, row);
    bool was_on_grid = on_grid(origin_x) && on_grid(origin_y);
    motions.as_kept([&](auto kept) {
        for (const auto& motion : kept) {
            x += static_cast<double>(dx_of(motion));
            y += static_cast<double>(dy_of(motion));
            const double at_x = origin_x + x / counts_per_cell;
            const double at_y = origin_y + y / counts_per_cell;
            const bool is_on_grid = on_grid(at_x) && on_grid(at_y);
            const std::int64_t to_column =
                is_on_grid ? static_cast<std::int64_t>(at_x) : cell_of(at_x);
            const std::int64_t to_row =
                is_on_grid ? static_cast<std::int64_t>(at_y) : cell_of(at_y);
            const bool unclamped = is_on_grid && was_on_grid;
            was_on_grid = is_on_grid;
            // A report within its cell, as most are where a cell holds many
            // counts, has nothing to mark.
            if (to_column == column && to_row == row) continue;
            if (unclamped) {
                std::uint8_t* const from = visited + static_cast<std::size_t>(row * n + column);
                each_joining_cell(to_column - column, to_row - row, n,
                                  [from](std::ptrdiff_t at) { from[at] = 1; });
                column = to_column;
                row = to_row;
                continue;
            }
            // The cells between, as each_joining_cell finds them, each
            // clamped to the grid.
            const std::int64_t dx = to_column > column ? to_column - column : column - to_column;
            const std::int64_t dy = to_row > row ? row - to_row : to_row - row;
            const std::int64_t step_x = column < to_column ? 1 : -1;
            const std::int64_t step_y = row < to_row ? 1 : -1;
            std::int64_t error = dx + dy;
            // Each step moves along the longer axis, and on the other where
            // the error says so: as many steps as the longer axis has cells.
            for (std::int64_t steps = std::max(dx, -dy); steps > 0; --steps) {
                const std::int64_t twice = 2 * error;
                if (twice >= dy) {
                    error += dy;
                    column += step_x;
                }
                if (twice <= dx) {
                    error += dx;
                    row += step_y;
                }
                mark(column, row);
            }
        }
    });
    return grid;
}

PathGrid coarser(const PathGrid& grid) {
    PathGrid large{(grid.side + 1) / 2, {}};
    large.visited.assign(std::size_t{large.side} * large.side, 0);
    for (std::uint32_t row = 0; row < grid.side; ++row) {
        for (std::uint32_t column = 0; column < grid.side; ++column) {
            if (grid.visited[std::size_t{row} * grid.side + column] != 0) {
                large.visited[std::size_t{row / 2} * large.side + column / 2] = 1;
            }
        }
    }
    return large;
}

}  // namespace mousewav
