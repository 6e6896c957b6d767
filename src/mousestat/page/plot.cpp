#include "mousestat/page/plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "mousestat/figures/jitter.h"
#include "mousestat/stream.h"

namespace mousewav {

namespace {

// time_bands, with the deviations where kWithDeviations: the walk without
// them is compiled apart, since their rare call to work out a length's
// deviation has every value of the walk kept in memory rather than in
// registers (a call may change them all), at a sixth more instructions.
template <bool kWithDeviations>
TimeBands walk_bands(const std::vector<Report>& motions, const TimeSpan& span, std::uint32_t columns,
                     const std::optional<DeviationRule>& rule) {
    TimeBands bands{std::vector<ColumnBand>(columns), std::vector<ColumnBand>(columns),
                    std::vector<ColumnBand>(columns),
                    std::vector<ColumnBand>(rule ? columns : 0), PathExtent{}};
    ColumnCursor column_at{span, columns};
    BandFiller dx{bands.dx};
    BandFiller dy{bands.dy};
    BandFiller intervals{bands.intervals};
    BandFiller deviations{bands.deviations};
    // The bands share the column of each report: it is compared once.
    std::uint32_t at = 0;
    // Each length's deviation worked out once, for lengths of least to most.
    constexpr std::int64_t kUnknown = INT64_MIN;  // no deviation is so far off
    std::vector<std::int64_t> tenths(rule ? static_cast<std::size_t>(rule->most - rule->least) + 1 : 0,
                                     kUnknown);
    // The path's position in doubles: a file's counts may add up beyond 64
    // bits.
    double x = 0;
    double y = 0;
    double min_x = 0;
    double max_x = 0;
    double min_y = 0;
    double max_y = 0;
    // The time of the report before; the first report ends no interval.
    std::int64_t before = 0;
    bool first = true;
    for (const Report& motion : motions) {
        const std::uint32_t column = column_at(motion.time_us);
        if (column != at) {
            dx.move_to(column);
            dy.move_to(column);
            intervals.move_to(column);
            if constexpr (kWithDeviations) deviations.move_to(column);
            at = column;
        }
        dx.add(motion.dx);
        dy.add(motion.dy);
        x += static_cast<double>(motion.dx);
        y += static_cast<double>(motion.dy);
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
        const std::int64_t next = motion.time_us;
        const std::int64_t from = before;
        before = next;
        if (first || next < from) {  // a step back is no interval
            first = false;
            continue;
        }
        // The interval as interval_between gives it, which past 64 bits
        // stops at their end.
        const std::uint64_t d = length_between(from, next);
        intervals.add(static_cast<std::int64_t>(std::min<std::uint64_t>(d, INT64_MAX)));
        if constexpr (!kWithDeviations) continue;
        if (d < rule->least || d > rule->most) continue;  // no moving interval
        std::int64_t& off = tenths[static_cast<std::size_t>(d - rule->least)];
        if (off == kUnknown) {
            const std::optional<double> deviation = moving_deviation_us(from, next, rule->period_us);
            if (!deviation) continue;
            off = nearest_whole(*deviation * 10);
        }
        deviations.add(off);
    }
    dx.finish();
    dy.finish();
    intervals.finish();
    if constexpr (kWithDeviations) deviations.finish();
    bands.extent = PathExtent{min_x, max_x, min_y, max_y, x, y};
    return bands;
}

}  // namespace

TimeBands time_bands(const std::vector<Report>& motions, const TimeSpan& span,
                     std::uint32_t columns, const std::optional<DeviationRule>& rule) {
    return rule ? walk_bands<true>(motions, span, columns, rule)
                : walk_bands<false>(motions, span, columns, rule);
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

// The cells of a line on the grid after its first, at cell, marked: the
// steps of path_grid's line, dx cells across (step_x a cell) and -dy down
// (dy <= 0; step_y a row), each found from the error as there. Along the
// longer axis every step moves (2 * error stays at least dy where dx >= -dy,
// and at most dx where -dy >= dx), so only the other axis asks the error;
// the cell is kept as a pointer moved by a cell or a row, without a product
// at each step. The page's largest paths spend most of their time here.
void mark_line(std::uint8_t* cell, std::int64_t dx, std::int64_t dy, std::ptrdiff_t step_x,
               std::ptrdiff_t step_y) {
    std::int64_t error = dx + dy;
    if (dx >= -dy) {
        for (std::int64_t steps = dx; steps > 0; --steps) {
            const std::int64_t twice = 2 * error;
            error += dy;
            cell += step_x;
            if (twice <= dx) {
                error += dx;
                cell += step_y;
            }
            *cell = 1;
        }
        return;
    }
    for (std::int64_t steps = -dy; steps > 0; --steps) {
        const std::int64_t twice = 2 * error;
        error += dx;
        cell += step_y;
        if (twice >= dy) {
            error += dy;
            cell += step_x;
        }
        *cell = 1;
    }
}

}  // namespace

PathGrid path_grid(const std::vector<Report>& motions, std::uint32_t side, double counts_per_cell,
                   double origin_x, double origin_y) {
    PathGrid grid{side, std::vector<std::uint8_t>(std::size_t{side} * side, 0)};
    const auto n = static_cast<std::int64_t>(side);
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
    // Whether a position lies on the grid as found, unclamped: the page
    // centres each path on its grid, so nearly every position does. The
    // cell of such a position is its whole part, and a line between two of
    // them crosses only cells of the grid, which need no clamping.
    const auto on_grid = [n](double at) { return at >= 0 && at < static_cast<double>(n); };
    bool was_on_grid = on_grid(origin_x) && on_grid(origin_y);
    for (const Report& motion : motions) {
        x += static_cast<double>(motion.dx);
        y += static_cast<double>(motion.dy);
        const double at_x = origin_x + x / counts_per_cell;
        const double at_y = origin_y + y / counts_per_cell;
        const bool is_on_grid = on_grid(at_x) && on_grid(at_y);
        const std::int64_t to_column = is_on_grid ? static_cast<std::int64_t>(at_x) : cell_of(at_x);
        const std::int64_t to_row = is_on_grid ? static_cast<std::int64_t>(at_y) : cell_of(at_y);
        const bool unclamped = is_on_grid && was_on_grid;
        was_on_grid = is_on_grid;
        // A report within its cell, as most are where a cell holds many
        // counts, has nothing to mark.
        if (to_column == column && to_row == row) continue;
        // The cells between, as a line is drawn on a screen (Bresenham).
        const std::int64_t dx = to_column > column ? to_column - column : column - to_column;
        const std::int64_t dy = to_row > row ? row - to_row : to_row - row;
        const std::int64_t step_x = column < to_column ? 1 : -1;
        const std::int64_t step_y = row < to_row ? 1 : -1;
        if (unclamped) {
            // Steps of one cell and one row of the grid: they fit any pointer.
            mark_line(visited + static_cast<std::size_t>(row * n + column), dx, dy,
                      static_cast<std::ptrdiff_t>(step_x), static_cast<std::ptrdiff_t>(step_y * n));
            column = to_column;
            row = to_row;
            continue;
        }
        std::int64_t error = dx + dy;
        // Each step moves along the longer axis, and on the other where the
        // error says so: as many steps as the longer axis has cells.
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
