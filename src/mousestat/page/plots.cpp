#include "mousestat/page/plots.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"
#include "mousestat/page/interval_plots.h"
#include "mousestat/page/plot.h"
#include "mousestat/page/svg.h"

namespace mousewav {
namespace {

// The two axes of the movement plot, from the same palette.
constexpr char kDxColour[] = "#0072B2";
constexpr char kDyColour[] = "#E69F00";
// Intervals beyond the plot's range, marked at its top edge.
constexpr char kClippedColour[] = "#000000";

// The path of one input is drawn on cells of one unit; when its outline
// would take more horizontal runs than this, the cells are made coarser,
// so the largest input stays small.
constexpr std::size_t kPathRunBudget = 4000;

// The time axis of every input, in ms: the stretch asked for, or else from
// 0 (or an earlier stamp) to the latest time of all inputs.
struct TimeAxis {
    TimeSpan span;
    Scale scale;
    std::vector<Tick> ticks;
};

TimeAxis time_axis(const std::vector<InputView>& inputs, const Stretch& stretch) {
    TimeSpan span = time_span(inputs.front().input.motions);
    for (const InputView& input : inputs) {
        const TimeSpan own = time_span(input.input.motions);
        span.first_us = std::min(span.first_us, own.first_us);
        span.last_us = std::max(span.last_us, own.last_us);
    }
    // From time 0, where every recording starts, unless a stamp is earlier.
    span.first_us = std::min<std::int64_t>(span.first_us, 0);
    if (stretch.from_ms) span.first_us = *stretch.from_ms * 1000;
    if (stretch.to_ms) span.last_us = *stretch.to_ms * 1000 - 1;
    const double first_ms = static_cast<double>(span.first_us) / 1000;
    // One microsecond past the last, as long as a double can tell it.
    const double end_ms = std::max((static_cast<double>(span.last_us) + 1) / 1000,
                                   std::nextafter(first_ms, HUGE_VAL));
    const Scale scale{first_ms, end_ms, kLeft, kLeft + kPlotColumns};
    const FractionTicks values = fraction_ticks(first_ms, end_ms, 8);
    std::vector<Tick> ticks;
    for (const Tick& tick : ticks_on(scale, values)) {
        if (tick.at >= kLeft - 0.01 && tick.at <= kLeft + kPlotColumns + 0.01) ticks.push_back(tick);
    }
    return TimeAxis{span, scale, ticks};
}

// The interval plot's range from the figures, in microseconds: from the
// least moving interval of every input (0 where reports share stamps, which
// draw as 0) to their greatest 99th percentile, widened by a quarter of
// that span and two units either way (not below 0), so that a steady mouse's
// jitter around its period shows rather than a flat line on an axis from 0;
// a rest, far above, is marked at the top edge.
struct IntervalRange {
    std::int64_t low_us;
    std::int64_t high_us;
};

IntervalRange interval_range_us(const std::vector<InputView>& inputs, const TimeUnit& unit) {
    std::int64_t least = INT64_MAX;
    std::int64_t p99 = 0;
    for (const InputView& input : inputs) {
        const Figures& figures = input.figures;
        if (!figures.moving.min) continue;
        least = std::min(least, figures.shared_stamps > 0 ? 0 : *figures.moving.min * figures.resolution_us);
        p99 = std::max(p99, *figures.moving.p99 * figures.resolution_us);
    }
    if (least > p99) return {0, 2 * unit.us};
    const std::int64_t pad = (p99 - least) / 4 + 2 * unit.us;
    return {std::max<std::int64_t>(0, least - pad), p99 + pad};
}

std::string movement_plot(const std::vector<InputView>& inputs, const TimeAxis& time) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<MovementBands> bands;
    for (const InputView& input : inputs) {
        bands.push_back(movement_bands(input.input.motions, time.span, kPlotColumns));
        for (const Report& motion : input.input.motions) {
            low = std::min({low, motion.dx, motion.dy});
            high = std::max({high, motion.dx, motion.dy});
        }
    }
    // A file's counts may be any 64-bit values; beyond this the axis
    // stops and they are drawn at its edge.
    low = std::max(low, -kFarthestAxisValue);
    high = std::min(high, kFarthestAxisValue);
    const std::vector<std::int64_t> values = axis_ticks(low, high, inputs.size() == 1 ? 6 : 4);
    const Panels panels{inputs.size()};
    std::string svg = svg_start("movement of both axes over time", kViewWidth, panels.view_height());
    svg += legend({{"dx, horizontal", kDxColour}, {"dy, vertical", kDyColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{static_cast<double>(values.front()), static_cast<double>(values.back()),
                      panels.bottom(k), panels.top(k)};
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    inputs.size() == 1 ? "movement per report (counts)" : "counts");
        if (inputs.size() > 1) svg += panel_name(inputs[k].input.name, colour_of(k), panels.top(k));
        svg += band_path(bands[k].dx, y, kDxColour, y.high, 0.85);
        svg += band_path(bands[k].dy, y, kDyColour, y.high, 0.7);
    }
    svg += x_title("time (ms)", panels.bottom(inputs.size() - 1));
    return figure("Movement over time", svg,
                  "Each pixel column spans the least to the greatest movement reported in its "
                  "time; a column without a report is empty." +
                      std::string(inputs.size() > 1 ? " One panel per input, on the same axes." : ""));
}

std::string interval_plot(const std::vector<InputView>& inputs, const TimeAxis& time) {
    const TimeUnit unit = interval_unit(inputs);
    const auto divisor = static_cast<double>(unit.us);
    const IntervalRange range = interval_range_us(inputs, unit);
    const std::vector<std::int64_t> values = axis_ticks(
        static_cast<std::int64_t>(std::floor(static_cast<double>(range.low_us) / divisor)),
        static_cast<std::int64_t>(std::ceil(static_cast<double>(range.high_us) / divisor)),
        inputs.size() == 1 ? 5 : 4);
    const double floor_value = static_cast<double>(values.front());
    const double ceiling = static_cast<double>(values.back());
    const std::string unit_name = page_unit_name(unit);
    const std::string cut_off = "longer than " + whole(values.back()) + " " + unit_name;
    const Panels panels{inputs.size()};
    std::string svg = svg_start("interval over time", kViewWidth, panels.view_height());
    svg += legend({{cut_off + ": marked at the top edge", kClippedColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{floor_value, ceiling, panels.bottom(k), panels.top(k)};
        const std::vector<ColumnBand> bands =
            interval_bands(inputs[k].input.motions, time.span, kPlotColumns);
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    "interval (" + unit_name + ")");
        if (inputs.size() > 1) svg += panel_name(inputs[k].input.name, colour_of(k), panels.top(k));
        svg += band_path(bands, y, colour_of(k), ceiling, 0.9, divisor);
        std::string marks;
        for (std::size_t column = 0; column < bands.size(); ++column) {
            if (!bands[column].filled ||
                static_cast<double>(bands[column].high) / divisor <= ceiling) {
                continue;
            }
            add_stroke(marks, kLeft + static_cast<double>(column) + 0.5, panels.top(k) - 5,
                       panels.top(k) + 1);
        }
        if (!marks.empty()) {
            svg += "<path d=\"" + marks + "\" stroke=\"" + kClippedColour +
                   "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
        }
    }
    svg += x_title("time (ms)", panels.bottom(inputs.size() - 1));
    return figure("Interval over time", svg,
                  "Each pixel column spans the least to the greatest interval ending in its time; "
                  "steps back are left out. The axis reaches from below the least moving interval "
                  "(from 0 where reports share a stamp) to above their 99th percentile, so that "
                  "the jitter around the period shows and a rest does not squash the rest of the "
                  "plot: an interval " + cut_off +
                      " is a black mark above the top edge. This cut-off is the plot's own; the "
                      "summary's are 100 ms for rests and, for a log, 15 ms for its intervals "
                      "over 15 ms.");
}

std::string speed_plot(const std::vector<InputView>& inputs, const TimeAxis& time,
                       const FormOptions& options) {
    // Counts per second, or metres per second with the CPI.
    const double divisor =
        options.cpi ? static_cast<double>(*options.cpi) / kMetresPerInch : 1.0;
    double peak = 0;
    std::vector<std::vector<ColumnBand>> bands;
    for (const InputView& input : inputs) {
        // Bands of whole units of 1/1000 of the shown unit, so that a speed
        // below 1 m/s keeps its digits.
        std::vector<ColumnBand> own(kPlotColumns);
        for (const SpeedSample& sample : input.movement.speeds) {
            add_to_band(own[column_of(sample.time_us, time.span, kPlotColumns)],
                        std::llround(std::min(sample.counts_per_s / divisor * 1000,
                                                  static_cast<double>(kFarthestAxisValue) * 1000)));
        }
        bands.push_back(std::move(own));
        peak = std::max(peak, input.movement.peak_counts_per_s.value_or(0.0) / divisor);
    }
    const FractionTicks values = fraction_ticks(0, std::max(peak, 1e-3), inputs.size() == 1 ? 5 : 4);
    const std::string unit = options.cpi ? "m/s" : "counts/s";
    const Panels panels{inputs.size()};
    std::string svg = svg_start("speed over time", kViewWidth, panels.view_height());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{values.values.front(), values.values.back(), panels.bottom(k), panels.top(k)};
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    "speed (" + unit + ")");
        if (inputs.size() > 1) svg += panel_name(inputs[k].input.name, colour_of(k), panels.top(k));
        svg += band_path(bands[k], y, colour_of(k), y.high, 0.9, 1000);
    }
    svg += x_title("time (ms)", panels.bottom(inputs.size() - 1));
    const std::string window = whole(inputs.front().movement.window_ms);
    return figure("Speed over time", svg,
                  "The length moved by the reports of the last " + window +
                      " ms over the time their intervals took, at each report that ends a moving "
                      "interval; rests are left out." +
                      (options.cpi ? " At " + whole(*options.cpi) + " CPI."
                                   : " In counts of the sensor: give --cpi N for m/s."));
}

// The outline of the visited cells as horizontal runs, one path.
struct PathRuns {
    std::string d;
    std::size_t runs;
};

PathRuns path_runs(const PathGrid& grid, double left, double top, double cell) {
    PathRuns runs{{}, 0};
    for (std::uint32_t row = 0; row < grid.side; ++row) {
        std::uint32_t column = 0;
        while (column < grid.side) {
            if (!grid.visited[std::size_t{row} * grid.side + column]) {
                ++column;
                continue;
            }
            const std::uint32_t start = column;
            while (column < grid.side && grid.visited[std::size_t{row} * grid.side + column]) {
                ++column;
            }
            runs.d += 'M';
            runs.d += number(left + start * cell);
            runs.d += ' ';
            runs.d += number(top + (row + 0.5) * cell);
            runs.d += 'h';
            runs.d += number((column - start) * cell);
            ++runs.runs;
        }
    }
    return runs;
}

std::string path_plot(const std::vector<InputView>& inputs, const FormOptions& options) {
    // One square panel per input, side by side, all on one scale: the
    // largest extent of any input fills a panel.
    const auto count = static_cast<double>(inputs.size());
    const double gap = 24;
    const double side = std::min(360.0, std::floor((kPlotColumns - gap * (count - 1)) / count));
    std::vector<PathExtent> extents;
    double span = 1;
    for (const InputView& input : inputs) {
        extents.push_back(path_extent(input.input.motions));
        span = std::max({span, extents.back().max_x - extents.back().min_x,
                         extents.back().max_y - extents.back().min_y});
    }
    const double top = kTop;
    const double view_height = top + side + 40;
    std::string svg = svg_start("path of the mouse", kViewWidth, view_height);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const double left = kLeft + static_cast<double>(k) * (side + gap);
        const PathExtent& extent = extents[k];
        // Cells of one unit, or of one count where the largest extent is
        // smaller than the panel (a finer cell shows nothing more), made
        // coarser while the outline takes too many runs.
        const auto cells = static_cast<std::uint32_t>(std::min(side, std::floor(span) + 1));
        const double counts_per_cell = std::max(span / (cells - 1), 1.0);
        // The path centred in its panel.
        const double origin_x =
            (cells - 1) / 2.0 - (extent.min_x + extent.max_x) / 2 / counts_per_cell + 0.5;
        const double origin_y =
            (cells - 1) / 2.0 - (extent.min_y + extent.max_y) / 2 / counts_per_cell + 0.5;
        PathGrid grid = path_grid(inputs[k].input.motions, cells, counts_per_cell, origin_x, origin_y);
        double cell = side / cells;
        PathRuns runs = path_runs(grid, left, top, cell);
        while (runs.runs > kPathRunBudget && grid.side > 16) {
            grid = coarser(grid);
            cell *= 2;
            runs = path_runs(grid, left, top, cell);
        }
        svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
               number(side) + "\" height=\"" + number(side) +
               "\" fill=\"none\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
        if (inputs.size() > 1) {
            svg += panel_name(shortened(inputs[k].input.name, static_cast<std::size_t>(side / 8)),
                              colour_of(k), top, left);
        }
        svg += "<path d=\"" + runs.d + "\" stroke=\"" + colour_of(k) + "\" stroke-width=\"" +
               number(cell) + "\" fill=\"none\"/>\n";
        svg += "<circle cx=\"" + number(left + origin_x * side / cells) + "\" cy=\"" +
               number(top + origin_y * side / cells) +
               "\" r=\"3.5\" fill=\"#ffffff\" stroke=\"#1d2330\" stroke-width=\"1.5\"/>\n";
    }
    std::string across = decimal(span, 0) + " counts";
    if (options.cpi) across += " (" + decimal(counts_to_metres(span, *options.cpi), 3) + " m)";
    svg += "<text x=\"" + number(kLeft) + "\" y=\"" + number(top + side + 20) + "\">" +
           escape_html("each panel is " + across + " across") + "</text>\n";
    return figure("Path", svg,
                  "Where the mouse went: the sum of its movement from the start (the ring), x to "
                  "the right and y down as on a screen, drawn per cell; every panel is on the same "
                  "scale.");
}

}  // namespace

std::string page_plots(const std::vector<InputView>& inputs, const FormOptions& options) {
    const TimeAxis time = time_axis(inputs, options.stretch);
    return movement_plot(inputs, time) + interval_plot(inputs, time) +
           speed_plot(inputs, time, options) + histogram_plot(inputs) +
           jitter_plot(inputs, time.span, time.ticks) + path_plot(inputs, options);
}

}  // namespace mousewav
