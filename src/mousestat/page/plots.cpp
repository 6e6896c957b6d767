#include "mousestat/page/plots.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"
#include "mousestat/page/interval_plots.h"
#include "mousestat/page/plot.h"
#include "mousestat/page/svg.h"

namespace mousewav {
namespace {

// The two axes of the movement plot, and where both cover the same counts:
// none of them an input's colour, and each drawn opaque, so that no
// colour shows that the legend does not name.
constexpr char kDxColour[] = "#56B4E9";
constexpr char kDyColour[] = "#E69F00";
constexpr char kBothColour[] = "#1d2330";
// Intervals beyond the plot's range, marked at its top edge.
constexpr char kClippedColour[] = "#000000";

// The path of one input is drawn on cells of one unit; when its outline
// would take more horizontal runs than this, the cells are made coarser,
// so the largest input stays small.
constexpr std::size_t kPathRunBudget = 4000;

// The double just above value, a finite one, as std::nextafter(value,
// HUGE_VAL) gives it, without a call into the math library: the next
// pattern of bits up for a positive value, the next down for a negative
// one, and the least above 0 for either 0.
double next_up(double value) {
    if (value == 0) return std::numeric_limits<double>::denorm_min();
    const auto bits = std::bit_cast<std::int64_t>(value);
    return std::bit_cast<double>(value > 0 ? bits + 1 : bits - 1);
}

// The time axis of one input, in ms, over the times the walk made for the
// page gave its plots over time (MotionFigures::plot_span): from the
// stretch's start, or else from 0 (or an earlier stamp), to the input's own
// last stamp, so that each input's panel spans its own recording.
TimeAxis time_axis(const InputView& input) {
    const TimeSpan span = input.movement.plot_span;
    const double first_ms = static_cast<double>(span.first_us) / 1000;
    // One microsecond past the last, as long as a double can tell it.
    const double end_ms = std::max((static_cast<double>(span.last_us) + 1) / 1000, next_up(first_ms));
    const Scale scale{first_ms, end_ms, kLeft, kLeft + kPlotColumns};
    const FractionTicks values = fraction_ticks(first_ms, end_ms, 8);
    std::vector<Tick> ticks;
    for (const Tick& tick : ticks_on(scale, values)) {
        if (tick.at >= kLeft - 0.01 && tick.at <= kLeft + kPlotColumns + 0.01) ticks.push_back(tick);
    }
    return TimeAxis{span, scale, ticks};
}

std::vector<TimeAxis> time_axes(const std::vector<InputView>& inputs) {
    std::vector<TimeAxis> axes;
    for (const InputView& input : inputs) axes.push_back(time_axis(input));
    return axes;
}

// The caption's words on the panels of several inputs.
std::string panels_text(std::size_t inputs) {
    return inputs > 1 ? " One panel per input, each over its own time, on one value axis." : "";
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

// The counts that a column's dx and dy both cover, where they meet.
std::vector<ColumnBand> both_bands(const TimeBands& bands) {
    std::vector<ColumnBand> both(bands.dx.size());
    for (std::size_t column = 0; column < both.size(); ++column) {
        const ColumnBand& dx = bands.dx[column];
        const ColumnBand& dy = bands.dy[column];
        if (!dx.filled || !dy.filled) continue;
        const std::int64_t low = std::max(dx.low, dy.low);
        const std::int64_t high = std::min(dx.high, dy.high);
        if (low <= high) both[column] = ColumnBand{true, low, high};
    }
    return both;
}

// What the columns of a time plot hold, for its caption: whether some
// column holds more than one report, and whether some column is empty.
struct ColumnsHeld {
    bool several = false;
    bool empty = false;
};

void add_held(ColumnsHeld& held, const std::vector<ColumnBand>& bands, std::size_t reports) {
    const auto filled = static_cast<std::size_t>(
        std::count_if(bands.begin(), bands.end(), [](const ColumnBand& band) { return band.filled; }));
    held.several = held.several || reports > filled;
    held.empty = held.empty || filled < bands.size();
}

void movement_plot(std::string& page, const std::vector<InputView>& inputs,
                   const std::vector<TimeAxis>& times, const std::vector<TimeBands>& bands) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    ColumnsHeld held;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        add_held(held, bands[k].dx, inputs[k].figures.reports);
        const Figures& figures = inputs[k].figures;
        low = std::min({low, figures.vx.min, figures.vy.min});
        high = std::max({high, figures.vx.max, figures.vy.max});
    }
    // A file's counts may be any 64-bit values; beyond this the axis
    // stops and they are drawn at its edge.
    low = std::max(low, -kFarthestAxisValue);
    high = std::min(high, kFarthestAxisValue);
    const std::vector<std::int64_t> values = axis_ticks(low, high, inputs.size() == 1 ? 6 : 4);
    const Panels panels{inputs.size(), inputs.size() == 1 ? kTop : kTop + kLegendRow};
    LabelSpace space{kViewWidth, panels.view_height()};
    open_figure(page, "Movement over time");
    std::string& svg = page;
    svg += svg_start("movement of both axes over time", kViewWidth, panels.view_height());
    svg += legend(space, {{"dx, horizontal", kDxColour},
                          {"dy, vertical", kDyColour},
                          {"dx and dy alike", kBothColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{static_cast<double>(values.front()), static_cast<double>(values.back()),
                      panels.bottom(k), panels.top(k)};
        svg += "<g class=\"panel\" data-input=\"" + whole(static_cast<std::int64_t>(k)) + "\">\n";
        svg += axes(space, panels.top(k), panels.bottom(k), times[k].ticks, ticks_on(y, values),
                    inputs.size() == 1 ? "movement per report (counts)" : "counts");
        if (inputs.size() > 1) svg += panel_name(space, inputs[k].input.name, colour_of(k), panels.top(k));
        add_band_path(svg, bands[k].dx, y, kDxColour, y.high, 1);
        add_band_path(svg, bands[k].dy, y, kDyColour, y.high, 1);
        add_band_path(svg, both_bands(bands[k]), y, kBothColour, y.high, 1, 1, &bands[k].dx);
        svg += "</g>\n";
    }
    svg += x_title(space, "time (ms)", panels.bottom(inputs.size() - 1));
    std::string caption =
        held.several ? "Each pixel column spans the least to the greatest movement reported in its "
                       "time"
                     : "Each report is a mark at its time";
    caption += held.empty ? "; a column without a report is empty." : ".";
    close_figure(page, caption + panels_text(inputs.size()));
}

void interval_plot(std::string& page, const std::vector<InputView>& inputs,
                   const std::vector<TimeAxis>& times, const std::vector<TimeBands>& bands) {
    const TimeUnit unit = interval_unit(inputs);
    const auto divisor = static_cast<double>(unit.us);
    const IntervalRange range = interval_range_us(inputs, unit);
    const std::vector<std::int64_t> values = axis_ticks(
        static_cast<std::int64_t>(std::floor(static_cast<double>(range.low_us) / divisor)),
        static_cast<std::int64_t>(std::ceil(static_cast<double>(range.high_us) / divisor)),
        inputs.size() == 1 ? 5 : 4);
    const double floor_value = static_cast<double>(values.front());
    const double ceiling = static_cast<double>(values.back());
    const std::string cut_off = "longer than " + whole(values.back()) + " " + unit_text(unit);
    bool clipped = false;
    bool steps_back = false;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::vector<ColumnBand>& intervals = bands[k].intervals;
        clipped = clipped || std::any_of(intervals.begin(), intervals.end(),
                                         [&](const ColumnBand& band) {
                                             return band.filled &&
                                                    static_cast<double>(band.high) / divisor > ceiling;
                                         });
        steps_back = steps_back || inputs[k].figures.steps_back > 0;
    }
    const Panels panels{inputs.size(), inputs.size() > 1 && clipped ? kTop + kLegendRow : kTop};
    LabelSpace space{kViewWidth, panels.view_height()};
    open_figure(page, "Interval over time");
    std::string& svg = page;
    svg += svg_start("interval over time", kViewWidth, panels.view_height());
    if (clipped) svg += legend(space, {{cut_off + ": marked at the top edge", kClippedColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{floor_value, ceiling, panels.bottom(k), panels.top(k)};
        svg += "<g class=\"panel\" data-input=\"" + whole(static_cast<std::int64_t>(k)) + "\">\n";
        svg += axes(space, panels.top(k), panels.bottom(k), times[k].ticks, ticks_on(y, values),
                    std::string("interval (") + unit_text(unit) + ")");
        if (inputs.size() > 1) svg += panel_name(space, inputs[k].input.name, colour_of(k), panels.top(k));
        const std::vector<ColumnBand>& intervals = bands[k].intervals;
        add_band_path(svg, intervals, y, colour_of(k), ceiling, 0.9, divisor);
        std::string marks;
        for (std::size_t column = 0; column < intervals.size(); ++column) {
            if (!intervals[column].filled ||
                static_cast<double>(intervals[column].high) / divisor <= ceiling) {
                continue;
            }
            add_stroke(marks, kLeft + static_cast<double>(column) + 0.5, panels.top(k) - 5,
                       panels.top(k) + 1);
        }
        if (!marks.empty()) {
            svg += "<path d=\"" + marks + "\" stroke=\"" + kClippedColour +
                   "\" stroke-width=\"1.5\" fill=\"none\"/>\n";
        }
        svg += "</g>\n";
    }
    svg += x_title(space, "time (ms)", panels.bottom(inputs.size() - 1));
    std::string caption = "Each pixel column spans the least to the greatest interval ending in its time";
    caption += steps_back ? "; steps back are left out." : ".";
    caption += " The axis reaches from below the least moving interval (from 0 where reports share "
               "a stamp) to above their 99th percentile, so that the jitter around the period "
               "shows and a rest does not squash the rest of the plot";
    caption += clipped ? ": an interval " + cut_off +
                             " is a black mark above the top edge. This cut-off is the plot's own; "
                             "the summary's are 100 ms for rests and, for a log, 15 ms for its "
                             "intervals over 15 ms."
                       : ".";
    close_figure(page, caption + panels_text(inputs.size()));
}

void speed_plot(std::string& page, const std::vector<InputView>& inputs,
                const std::vector<TimeAxis>& times, const FormOptions& options) {
    // Counts per second, or metres per second with the CPI.
    const double divisor =
        options.cpi ? static_cast<double>(*options.cpi) / kMetresPerInch : 1.0;
    double peak = 0;
    std::vector<std::vector<ColumnBand>> bands;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const InputView& input = inputs[k];
        // Bands of whole units of 1/1000 of the shown unit, so that a speed
        // below 1 m/s keeps its digits.
        std::vector<ColumnBand> own(kPlotColumns);
        // Only each column's least and greatest speed is scaled and rounded,
        // which keeps their order: the band is the one of every speed
        // shown. A speed is finite (a length over at least a microsecond).
        const auto shown = [divisor](double counts_per_s) {
            return nearest_whole(std::min(counts_per_s / divisor * 1000,
                                          static_cast<double>(kFarthestAxisValue) * 1000));
        };
        const std::vector<SpeedBand>& speeds = input.movement.speed_bands;
        for (std::size_t column = 0; column < speeds.size(); ++column) {
            if (!speeds[column].holds_speeds()) continue;
            own[column] = ColumnBand{true, shown(speeds[column].least), shown(speeds[column].greatest)};
        }
        bands.push_back(std::move(own));
        peak = std::max(peak, input.movement.peak_counts_per_s.value_or(0.0) / divisor);
    }
    const FractionTicks values = fraction_ticks(0, std::max(peak, 1e-3), inputs.size() == 1 ? 5 : 4);
    const std::string unit = options.cpi ? "m/s" : "counts/s";
    const Panels panels{inputs.size()};
    LabelSpace space{kViewWidth, panels.view_height()};
    open_figure(page, "Speed over time");
    std::string& svg = page;
    svg += svg_start("speed over time", kViewWidth, panels.view_height());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{values.values.front(), values.values.back(), panels.bottom(k), panels.top(k)};
        svg += "<g class=\"panel\" data-input=\"" + whole(static_cast<std::int64_t>(k)) + "\">\n";
        svg += axes(space, panels.top(k), panels.bottom(k), times[k].ticks, ticks_on(y, values),
                    "speed (" + unit + ")");
        if (inputs.size() > 1) svg += panel_name(space, inputs[k].input.name, colour_of(k), panels.top(k));
        add_band_path(svg, bands[k], y, colour_of(k), y.high, 0.9, 1000);
        svg += "</g>\n";
    }
    svg += x_title(space, "time (ms)", panels.bottom(inputs.size() - 1));
    const std::string window = whole(inputs.front().movement.window_ms);
    close_figure(page, "The length moved by the reports of the last " + window +
                           " ms over the time their intervals took, at each report that ends a "
                           "moving interval; rests are left out." +
                           (options.cpi ? " At " + whole(*options.cpi) + " CPI."
                                        : " In counts of the sensor: give --cpi N for m/s.") +
                           panels_text(inputs.size()));
}

// The visited cells of a row as horizontal runs: calls run(row, start,
// end) for each, the cells from start to end - 1 visited.
template <typename Run>
void each_run(const PathGrid& grid, Run run) {
    for (std::uint32_t row = 0; row < grid.side; ++row) {
        const std::uint8_t* const cells = grid.visited.data() + std::size_t{row} * grid.side;
        std::uint32_t column = 0;
        while (column < grid.side) {
            if (cells[column] == 0) {
                ++column;
                continue;
            }
            const std::uint32_t start = column;
            while (column < grid.side && cells[column] != 0) ++column;
            run(row, start, column);
        }
    }
}

std::size_t run_count(const PathGrid& grid) {
    std::size_t runs = 0;
    each_run(grid, [&runs](std::uint32_t, std::uint32_t, std::uint32_t) { ++runs; });
    return runs;
}

// The outline of the visited cells as horizontal runs, appended to a path's
// data d.
void add_runs(std::string& d, const PathGrid& grid, double left, double top, double cell) {
    each_run(grid, [&](std::uint32_t row, std::uint32_t start, std::uint32_t end) {
        // Written whole and appended once, as a stroke is.
        char run[3 + 3 * kNumberChars];
        char* at = run;
        *at++ = 'M';
        at = put_number(at, left + start * cell);
        *at++ = ' ';
        at = put_number(at, top + (row + 0.5) * cell);
        *at++ = 'h';
        at = put_number(at, (end - start) * cell);
        d.append(run, at);
    });
}

// The ticks of a path's axis that shows low to high counts (clamped to the
// farthest value an axis reaches), on scale, inside it.
std::vector<Tick> path_ticks(double low, double high, const Scale& scale) {
    const auto farthest = static_cast<double>(kFarthestAxisValue);
    const auto first = static_cast<std::int64_t>(std::ceil(std::clamp(low, -farthest, farthest)));
    const auto last = static_cast<std::int64_t>(std::floor(std::clamp(high, -farthest, farthest)));
    std::vector<Tick> ticks;
    for (const Tick& tick : ticks_on(scale, axis_ticks(first, std::max(first, last), 4))) {
        const double near = std::min(scale.from, scale.to) - 0.01;
        const double far = std::max(scale.from, scale.to) + 0.01;
        if (tick.at >= near && tick.at <= far) ticks.push_back(tick);
    }
    return ticks;
}

void path_plot(std::string& page, const std::vector<InputView>& inputs,
               const std::vector<TimeBands>& bands, const FormOptions& options) {
    // One square panel per input, side by side, all on one scale: the
    // largest extent of any input fills a panel. Between panels, room for
    // the counts of the next one's vertical axis.
    const auto count = static_cast<double>(inputs.size());
    const double gap = 64;
    const double side = std::min(300.0, std::floor((kPlotColumns - gap * (count - 1)) / count));
    double span = 1;
    for (const TimeBands& walked : bands) {
        const PathExtent& extent = walked.extent;
        span = std::max({span, extent.max_x - extent.min_x, extent.max_y - extent.min_y});
    }
    const double top = kTop;
    const double bottom = top + side;
    const double view_height = bottom + 84;
    LabelSpace space{kViewWidth, view_height};
    open_figure(page, "Path");
    std::string& svg = page;
    svg += svg_start("path of the mouse", kViewWidth, view_height);
    double largest_cell_counts = 1;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const double left = kLeft + static_cast<double>(k) * (side + gap);
        const PathExtent& extent = bands[k].extent;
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
        PathGrid grid = path_grid(inputs[k].input.reports_as_kept(), extent, cells, counts_per_cell,
                                  origin_x, origin_y);
        double cell = side / cells;
        while (grid.side > 16 && run_count(grid) > kPathRunBudget) {
            grid = coarser(grid);
            cell *= 2;
        }
        largest_cell_counts = std::max(largest_cell_counts, counts_per_cell * cell * cells / side);
        // Counts from the start on both axes: x to the right, y down.
        const Scale x{-origin_x * counts_per_cell, (cells - origin_x) * counts_per_cell, left,
                      left + side};
        const Scale y{-origin_y * counts_per_cell, (cells - origin_y) * counts_per_cell, top, bottom};
        space.frames.push_back({left, top, left + side, bottom});
        svg += "<g class=\"panel\" data-input=\"" + whole(static_cast<std::int64_t>(k)) + "\">\n";
        if (inputs.size() > 1) svg += panel_name(space, inputs[k].input.name, colour_of(k), top, left, side);
        for (const Tick& tick : path_ticks(x.low, x.high, x)) {
            svg += "<line x1=\"" + number(tick.at) + "\" y1=\"" + number(bottom) + "\" x2=\"" +
                   number(tick.at) + "\" y2=\"" + number(bottom + 5) +
                   "\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
            svg += place_label(space, {tick.at, bottom + 19, tick.label, Anchor::middle});
        }
        for (const Tick& tick : path_ticks(y.low, y.high, y)) {
            svg += "<line x1=\"" + number(left - 5) + "\" y1=\"" + number(tick.at) + "\" x2=\"" +
                   number(left) + "\" y2=\"" + number(tick.at) +
                   "\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
            svg += place_label(space, {left - 7, tick.at + 4, tick.label, Anchor::end});
        }
        svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
               number(side) + "\" height=\"" + number(side) +
               "\" class=\"frame\" fill=\"none\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
        svg += "<path d=\"";
        add_runs(svg, grid, left, top, cell);
        svg += "\" stroke=\"";
        svg += colour_of(k);
        svg += "\" stroke-width=\"";
        append_number(svg, cell);
        svg += "\" fill=\"none\"/>\n";
        // The start, a ring, and the end, a square, each kept inside its
        // panel.
        const double at_end_x = std::clamp(x.at(extent.end_x), left + 4, left + side - 4);
        const double at_end_y = std::clamp(y.at(extent.end_y), top + 4, bottom - 4);
        svg += "<rect x=\"" + number(at_end_x - 3.5) + "\" y=\"" + number(at_end_y - 3.5) +
               "\" width=\"7\" height=\"7\" fill=\"#1d2330\"/>\n";
        svg += "<circle cx=\"" + number(x.at(0)) + "\" cy=\"" + number(y.at(0)) +
               "\" r=\"3.5\" fill=\"#ffffff\" stroke=\"#1d2330\" stroke-width=\"1.5\"/>\n";
        // Its own extent, under its counts.
        const std::string own = decimal(extent.max_x - extent.min_x, 0) + " across, " +
                                decimal(extent.max_y - extent.min_y, 0) + " down";
        const std::string shown = fitted(own, side + gap - 8, 12);
        svg += place_label(space, {left + side / 2, bottom + 36, shown, Anchor::middle, 12, {},
                                   shown == own ? std::string() : own});
        svg += "</g>\n";
    }
    svg += place_label(space, {18, (top + bottom) / 2, "y (counts down)", Anchor::middle, 13, {}, {},
                               true});
    const double panels_width = count * side + (count - 1) * gap;
    svg += place_label(space, {kLeft + panels_width / 2, bottom + 60,
                               "x (counts to the right), from the start at 0, 0", Anchor::middle, 13});
    std::string caption =
        "Where the mouse went: the sum of its movement from the start (the ring) to the end (the "
        "square), x to the right and y down as on a screen";
    caption += inputs.size() > 1 ? "; every panel is on the same scale, its extent under it."
                                 : "; its extent under it.";
    if (std::llround(largest_cell_counts) > 1) {
        caption += " Drawn on cells of " + decimal(largest_cell_counts, 0) +
                   " counts square, each filled where the path passes.";
    }
    if (options.cpi) {
        caption += " At " + whole(*options.cpi) + " CPI, 1,000 counts are " +
                   decimal(counts_to_metres(1000, *options.cpi), 3) + " m.";
    }
    close_figure(page, caption);
}

}  // namespace

std::size_t page_plots_chars(const std::vector<InputView>& inputs) {
    // Each plot's frame, ticks, labels and caption; each bar of the
    // histograms with its hover text.
    constexpr std::size_t kPlotText = 8192;
    constexpr std::size_t kBarChars = 256;
    // At most a stroke a pixel column in each band over time: the movement's
    // three, the interval's and its marks above the top edge, the speed's
    // and the jitter's; and the path's runs ("M123.4 56.7h8.9").
    constexpr std::size_t kTimeBands = 7;
    std::size_t chars = 7 * kPlotText;
    for (const InputView& input : inputs) {
        chars += kTimeBands * kPlotColumns * kStrokeChars + kPathRunBudget * kStrokeChars +
                 (input.shared_histogram.counts.size() + 1) * kBarChars + kPlotText +
                 8 * input.input.name.size();
        if (input.figures.jitter) chars += input.figures.jitter->counts.size() * kBarChars;
    }
    return chars;
}

void add_page_plots(std::string& page, const std::vector<InputView>& inputs,
                    const FormOptions& options) {
    const std::vector<TimeAxis> times = time_axes(inputs);
    std::vector<TimeBands> bands;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        bands.push_back(time_bands(inputs[k].input.reports_as_kept(), times[k].span, kPlotColumns,
                                   jitter_rule(inputs[k])));
    }
    movement_plot(page, inputs, times, bands);
    interval_plot(page, inputs, times, bands);
    speed_plot(page, inputs, times, options);
    histogram_plot(page, inputs);
    jitter_plot(page, inputs, times, bands);
    path_plot(page, inputs, bands, options);
}

}  // namespace mousewav
