#include "mousestat/page/page.h"

#include <algorithm>
#include <cmath>

#include "mousestat/forms/columns.h"
#include "mousestat/page/escape.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/page/plot.h"
#include "version.h"

namespace mousewav {
namespace {

// A plot's drawing, in SVG user units (one unit is one pixel column): the
// areas of the data from kLeft to kLeft + kPlotColumns, stacked one per
// input from kTop down, tick labels and axis titles around them.
constexpr double kLeft = 80;
constexpr double kTop = 30;
constexpr double kAreaHeight = 220;   // one input
constexpr double kPanelHeight = 130;  // each of several inputs
constexpr double kPanelGap = 44;      // tick labels of one panel, name of the next
constexpr double kBottom = 50;
constexpr double kViewWidth = kLeft + kPlotColumns + 20;

// The colours of the inputs: the first four of Okabe and Ito's palette for
// readers with any kind of colour blindness (Okabe & Ito, "Color Universal
// Design", 2002), its yellow and sky blue left out as too faint on white.
constexpr const char* kInputColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7"};
// The two axes of the movement plot, from the same palette.
constexpr char kDxColour[] = "#0072B2";
constexpr char kDyColour[] = "#E69F00";
// Intervals beyond the plot's range, marked at its top edge.
constexpr char kClippedColour[] = "#000000";

// The path of one input is drawn on cells of one unit; when its outline
// would take more horizontal runs than this, the cells are made coarser,
// so the largest input stays small.
constexpr std::size_t kPathRunBudget = 4000;

constexpr char kStyle[] = R"(
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1d2330;
       background: #fff; max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin-bottom: 0.2rem; word-break: break-all; }
h2 { font-size: 1.15rem; margin: 1.8rem 0 0.3rem; }
.generated { color: #5c6370; margin-top: 0; }
ul.inputs { list-style: none; padding: 0; }
ul.inputs li { word-break: break-all; }
.swatch { display: inline-block; width: 0.8rem; height: 0.8rem; margin-right: 0.4rem;
       vertical-align: -0.05rem; }
table.summary { border-collapse: collapse; font-size: 0.95rem; overflow-x: auto; display: block; }
table.summary th, table.summary td { text-align: left; padding: 0.15rem 1.5rem 0.15rem 0;
       border-bottom: 1px solid #e3e6eb; font-weight: normal; white-space: nowrap; }
table.summary thead th { font-weight: 600; white-space: normal; word-break: break-all; }
table.summary td { font-variant-numeric: tabular-nums; }
table.columns td { white-space: normal; min-width: 7rem; }
p.note { background: #f3f6fa; border-left: 4px solid #5a6f8f; padding: 0.4rem 0.7rem; }
p.warning { background: #fdf1ef; border-left-color: #c0182b; }
figure { margin: 0; }
figure svg { width: 100%; height: auto; display: block; }
figcaption { color: #5c6370; font-size: 0.9rem; }
)";

// A coordinate to a tenth of a unit, "12.3" or "12": written by hand, since
// the page holds thousands of them and printf's exact conversion of each
// double would take most of the run.
std::string number(double value) {
    const auto tenths = static_cast<std::int64_t>(std::llround(value * 10));
    const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
    std::string text = tenths < 0 ? "-" : "";
    text += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + magnitude % 10);
    }
    return text;
}

std::string whole(std::int64_t value) { return std::to_string(value); }

const char* colour_of(std::size_t input) { return kInputColours[input % std::size(kInputColours)]; }

struct Tick {
    double at;  // x or y in user units
    std::string label;
};

// Maps values low to high onto from to to (either way round).
struct Scale {
    double low;
    double high;
    double from;
    double to;
    double at(double value) const { return from + (value - low) * (to - from) / (high - low); }
};

std::vector<Tick> ticks_on(const Scale& scale, const std::vector<std::int64_t>& values) {
    std::vector<Tick> ticks;
    for (std::int64_t value : values) {
        ticks.push_back({scale.at(static_cast<double>(value)), whole(value)});
    }
    return ticks;
}

std::vector<Tick> ticks_on(const Scale& scale, const FractionTicks& values) {
    std::vector<Tick> ticks;
    for (double value : values.values) {
        ticks.push_back({scale.at(value), decimal(value, values.decimals)});
    }
    return ticks;
}

// The panels of a plot, one per input, stacked from kTop.
struct Panels {
    std::size_t count;
    double height() const { return count == 1 ? kAreaHeight : kPanelHeight; }
    double top(std::size_t k) const { return kTop + static_cast<double>(k) * (height() + kPanelGap); }
    double bottom(std::size_t k) const { return top(k) + height(); }
    double view_height() const { return bottom(count - 1) + kBottom; }
};

std::string svg_start(const std::string& label, double view_width, double view_height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(view_width) + " " +
           number(view_height) + "\" role=\"img\" aria-label=\"" + escape_html(label) +
           "\" font-family=\"system-ui, sans-serif\" font-size=\"12\" fill=\"#1d2330\">\n";
}

// The frame of the area from top to bottom, a grid line and label at each
// y tick, a label under each x tick, and the title of the y axis.
std::string axes(double top, double bottom, const std::vector<Tick>& x_ticks,
                 const std::vector<Tick>& y_ticks, const std::string& y_title) {
    const double right = kLeft + kPlotColumns;
    std::string svg;
    for (const Tick& tick : y_ticks) {
        svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(tick.at) + "\" x2=\"" +
               number(right) + "\" y2=\"" + number(tick.at) +
               "\" stroke=\"#e3e6eb\" stroke-width=\"1\"/>\n";
        svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(tick.at + 4) +
               "\" text-anchor=\"end\">" + escape_html(tick.label) + "</text>\n";
    }
    for (const Tick& tick : x_ticks) {
        svg += "<line x1=\"" + number(tick.at) + "\" y1=\"" + number(bottom) + "\" x2=\"" +
               number(tick.at) + "\" y2=\"" + number(bottom + 5) +
               "\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
        svg += "<text x=\"" + number(tick.at) + "\" y=\"" + number(bottom + 18) +
               "\" text-anchor=\"middle\">" + escape_html(tick.label) + "</text>\n";
    }
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
           number(kPlotColumns) + "\" height=\"" + number(bottom - top) +
           "\" fill=\"none\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
    svg += "<text transform=\"translate(18 " + number((top + bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" + escape_html(y_title) +
           "</text>\n";
    return svg;
}

std::string x_title(const std::string& title, double bottom) {
    return "<text x=\"" + number(kLeft + kPlotColumns / 2.0) + "\" y=\"" + number(bottom + 40) +
           "\" text-anchor=\"middle\" font-size=\"13\">" + escape_html(title) + "</text>\n";
}

// The input's name above its panel, after a square of its colour.
std::string panel_name(const std::string& name, const char* colour, double top,
                       double left = kLeft) {
    return "<rect x=\"" + number(left) + "\" y=\"" + number(top - 16) +
           "\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/>\n<text x=\"" +
           number(left + 15) + "\" y=\"" + number(top - 7) + "\">" + escape_html(name) +
           "</text>\n";
}

// A name short enough for a legend or a narrow panel: at most chars
// characters (counted as bytes; a cut never splits a UTF-8 sequence).
std::string shortened(const std::string& name, std::size_t chars) {
    if (name.size() <= chars) return name;
    std::size_t cut = chars - 1;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + "\u2026";
}

// Legend entries in a row above the first area, right-aligned; each is as
// wide as its label at about 7 units a character.
std::string legend(const std::vector<std::pair<std::string, const char*>>& entries) {
    const auto width_of = [](const std::string& label) {
        return 40 + 7.0 * static_cast<double>(label.size());
    };
    double x = kLeft + kPlotColumns;
    for (const auto& entry : entries) x -= width_of(entry.first);
    std::string svg;
    for (const auto& [label, colour] : entries) {
        svg += "<rect x=\"" + number(x) + "\" y=\"" + number(kTop - 20) +
               "\" width=\"12\" height=\"12\" fill=\"" + colour + "\"/>\n";
        svg += "<text x=\"" + number(x + 18) + "\" y=\"" + number(kTop - 10) + "\">" +
               escape_html(label) + "</text>\n";
        x += width_of(label);
    }
    return svg;
}

// The time axis of every input, in ms: the stretch asked for, or else from
// 0 (or an earlier stamp) to the latest time of all inputs.
struct TimeAxis {
    TimeSpan span;
    Scale scale;
    std::vector<Tick> ticks;
};

TimeAxis time_axis(const std::vector<PageInput>& inputs, const Stretch& stretch) {
    TimeSpan span = time_span(*inputs.front().motions);
    for (const PageInput& input : inputs) {
        const TimeSpan own = time_span(*input.motions);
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

// Adds a vertical stroke at x from top to bottom to the path data d.
void add_stroke(std::string& d, double x, double top, double bottom) {
    d += 'M';
    d += number(x);
    d += ' ';
    d += number(top);
    d += 'V';
    d += number(bottom);
}

// One vertical stroke per filled column, from its low to its high value
// (each divided by divisor), at least one unit long so that a column of one
// value shows. Values above ceiling are drawn at it.
std::string band_path(const std::vector<ColumnBand>& bands, const Scale& y, const char* colour,
                      double ceiling, double opacity, double divisor = 1) {
    std::string d;
    for (std::size_t column = 0; column < bands.size(); ++column) {
        const ColumnBand& band = bands[column];
        if (!band.filled) continue;
        const double high = static_cast<double>(band.high) / divisor;
        const double low = static_cast<double>(band.low) / divisor;
        const double top = y.at(std::clamp(high, y.low, ceiling)) - 0.5;
        const double bottom = y.at(std::clamp(low, y.low, ceiling)) + 0.5;
        add_stroke(d, kLeft + static_cast<double>(column) + 0.5, top, bottom);
    }
    if (d.empty()) return {};
    return "<path d=\"" + d + "\" stroke=\"" + colour + "\" stroke-width=\"1\" stroke-opacity=\"" +
           number(opacity) + "\" fill=\"none\"/>\n";
}

std::string figure(const std::string& title, const std::string& svg, const std::string& caption) {
    return "<h2>" + escape_html(title) + "</h2>\n<figure>\n" + svg + "</svg>\n<figcaption>" +
           escape_html(caption) + "</figcaption>\n</figure>\n";
}

// The unit of the interval axis: microseconds when a reports file is shown,
// whose stamps are that fine, else milliseconds, as a log's are.
struct IntervalUnit {
    double divisor;  // microseconds to a unit
    const char* name;
};

IntervalUnit interval_unit(const std::vector<PageInput>& inputs) {
    for (const PageInput& input : inputs) {
        if (input.kind == InputKind::reports_file) return {1, "us"};
    }
    return {1000, "ms"};
}

// The interval plot's range from the data: twice the 99th percentile of
// the moving intervals of every input, at least three times their median and
// two units.
std::int64_t interval_range_us(const std::vector<IntervalRanks>& ranks, const IntervalUnit& unit) {
    std::int64_t range = 0;
    for (const IntervalRanks& own : ranks) {
        range = std::max({range, 2 * own.p99.value_or(0), 3 * own.median.value_or(0)});
    }
    return std::max(range, static_cast<std::int64_t>(2 * unit.divisor));
}

std::string movement_plot(const std::vector<PageInput>& inputs, const TimeAxis& time) {
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<MovementBands> bands;
    for (const PageInput& input : inputs) {
        bands.push_back(movement_bands(*input.motions, time.span, kPlotColumns));
        for (const Report& motion : *input.motions) {
            low = std::min({low, motion.dx, motion.dy});
            high = std::max({high, motion.dx, motion.dy});
        }
    }
    // A file's counts may be any 64-bit values; beyond this the axis
    // stops and they are drawn at its edge.
    constexpr std::int64_t kLongestAxis = std::int64_t{1} << 50;
    low = std::max(low, -kLongestAxis);
    high = std::min(high, kLongestAxis);
    const std::vector<std::int64_t> values = axis_ticks(low, high, inputs.size() == 1 ? 6 : 4);
    const Panels panels{inputs.size()};
    std::string svg = svg_start("movement of both axes over time", kViewWidth, panels.view_height());
    svg += legend({{"dx, horizontal", kDxColour}, {"dy, vertical", kDyColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{static_cast<double>(values.front()), static_cast<double>(values.back()),
                      panels.bottom(k), panels.top(k)};
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    inputs.size() == 1 ? "movement per report (counts)" : "counts");
        if (inputs.size() > 1) svg += panel_name(inputs[k].name, colour_of(k), panels.top(k));
        svg += band_path(bands[k].dx, y, kDxColour, y.high, 0.85);
        svg += band_path(bands[k].dy, y, kDyColour, y.high, 0.7);
    }
    svg += x_title("time (ms)", panels.bottom(inputs.size() - 1));
    return figure("Movement over time", svg,
                  "Each pixel column spans the least to the greatest movement reported in its "
                  "time; a column without a report is empty." +
                      std::string(inputs.size() > 1 ? " One panel per input, on the same axes." : ""));
}

std::string interval_plot(const std::vector<PageInput>& inputs,
                          const std::vector<IntervalRanks>& ranks, const TimeAxis& time) {
    const IntervalUnit unit = interval_unit(inputs);
    const std::int64_t range_us = interval_range_us(ranks, unit);
    const std::vector<std::int64_t> values =
        axis_ticks(0, static_cast<std::int64_t>(std::ceil(static_cast<double>(range_us) / unit.divisor)),
                   inputs.size() == 1 ? 5 : 4);
    const double ceiling = static_cast<double>(values.back());
    const std::string cut_off = "longer than " + whole(values.back()) + " " + unit.name;
    const Panels panels{inputs.size()};
    std::string svg = svg_start("interval over time", kViewWidth, panels.view_height());
    svg += legend({{cut_off + ": marked at the top edge", kClippedColour}});
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{0, ceiling, panels.bottom(k), panels.top(k)};
        const std::vector<ColumnBand> bands = interval_bands(*inputs[k].motions, time.span, kPlotColumns);
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    std::string("interval (") + unit.name + ")");
        if (inputs.size() > 1) svg += panel_name(inputs[k].name, colour_of(k), panels.top(k));
        svg += band_path(bands, y, colour_of(k), ceiling, 0.9, unit.divisor);
        std::string marks;
        for (std::size_t column = 0; column < bands.size(); ++column) {
            if (!bands[column].filled ||
                static_cast<double>(bands[column].high) / unit.divisor <= ceiling) {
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
                  "steps back are left out. The axis reaches twice the 99th percentile of the "
                  "moving intervals (at least three times their median), so a rest does not squash "
                  "the rest of the plot: an interval " + cut_off +
                      " is a black mark above the top edge. This cut-off is the plot's own; the "
                      "summary's are 100 ms for rests and, for a log, 15 ms for its intervals "
                      "over 15 ms.");
}

std::string speed_plot(const std::vector<PageInput>& inputs, const TimeAxis& time,
                       const PageOptions& options) {
    // Counts per second, or metres per second with the CPI.
    const double divisor =
        options.cpi ? static_cast<double>(*options.cpi) / kMetresPerInch : 1.0;
    double peak = 0;
    std::vector<std::vector<ColumnBand>> bands;
    for (const PageInput& input : inputs) {
        // Bands of whole units of 1/1000 of the shown unit, so that a speed
        // below 1 m/s keeps its digits.
        std::vector<ColumnBand> own(kPlotColumns);
        for (const SpeedSample& sample : input.movement->speeds) {
            add_to_band(own[column_of(sample.time_us, time.span, kPlotColumns)],
                        std::llround(std::min(sample.counts_per_s / divisor * 1000, 1e15)));
        }
        bands.push_back(std::move(own));
        peak = std::max(peak, input.movement->peak_counts_per_s.value_or(0.0) / divisor);
    }
    const FractionTicks values = fraction_ticks(0, std::max(peak, 1e-3), inputs.size() == 1 ? 5 : 4);
    const std::string unit = options.cpi ? "m/s" : "counts/s";
    const Panels panels{inputs.size()};
    std::string svg = svg_start("speed over time", kViewWidth, panels.view_height());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const Scale y{values.values.front(), values.values.back(), panels.bottom(k), panels.top(k)};
        svg += axes(panels.top(k), panels.bottom(k), time.ticks, ticks_on(y, values),
                    "speed (" + unit + ")");
        if (inputs.size() > 1) svg += panel_name(inputs[k].name, colour_of(k), panels.top(k));
        svg += band_path(bands[k], y, colour_of(k), y.high, 0.9, 1000);
    }
    svg += x_title("time (ms)", panels.bottom(inputs.size() - 1));
    const std::string window = whole(inputs.front().movement->window_ms);
    return figure("Speed over time", svg,
                  "The length moved by the reports of the last " + window +
                      " ms over the time their intervals took, at each report that ends a moving "
                      "interval; rests are left out." +
                      (options.cpi ? " At " + whole(*options.cpi) + " CPI."
                                   : " In counts of the sensor: give --cpi N for m/s."));
}

// The bins of the histogram, the same for every input on the page: 1 ms
// wide from 0 to 15 ms when only logs are shown (the summary's cut-off for
// the longer intervals), else the bins a reports file's summary takes, for
// the greatest 99th percentile of the inputs; the last bin holds every
// longer interval.
struct Bins {
    std::int64_t width_us;
    std::size_t count;  // bins of width_us from 0, then one of the longer ones
    IntervalUnit unit;
};

Bins page_bins(const std::vector<PageInput>& inputs, const std::vector<IntervalRanks>& ranks) {
    const IntervalUnit unit = interval_unit(inputs);
    if (unit.divisor == 1000) return Bins{1000, kHistogramSlots, unit};
    std::optional<std::int64_t> p99;
    for (const IntervalRanks& own : ranks) {
        if (own.p99) p99 = std::max(p99.value_or(0), *own.p99);
    }
    const IntervalHistogram bins = histogram_bins(p99);
    return Bins{bins.bin_width_us, bins.counts.size(), unit};
}

std::string histogram_plot(const std::vector<PageInput>& inputs,
                           const std::vector<IntervalRanks>& ranks) {
    const Bins bins = page_bins(inputs, ranks);
    const std::size_t slots = bins.count + 1;
    std::vector<std::vector<double>> shares;
    double highest = 1;
    for (const PageInput& input : inputs) {
        std::vector<std::uint64_t> counts(slots, 0);
        std::uint64_t intervals = 0;
        for (std::size_t i = 1; i < input.motions->size(); ++i) {
            const std::int64_t d =
                interval_between((*input.motions)[i - 1].time_us, (*input.motions)[i].time_us);
            // A reports file's shared stamps are no interval of the mouse;
            // a log's 0 ms is two records in one millisecond, its first bin.
            if (d < 0 || (d == 0 && input.kind == InputKind::reports_file)) continue;
            ++intervals;
            const std::int64_t bin = std::min(d / bins.width_us, static_cast<std::int64_t>(bins.count));
            ++counts[static_cast<std::size_t>(bin)];
        }
        std::vector<double> own;
        for (std::uint64_t count : counts) {
            own.push_back(intervals == 0 ? 0.0
                                         : 100.0 * static_cast<double>(count) /
                                               static_cast<double>(intervals));
            highest = std::max(highest, own.back());
        }
        shares.push_back(own);
    }
    const FractionTicks values = fraction_ticks(0, highest, 5);
    const Panels panels{1};
    const Scale y{0, values.values.back(), panels.bottom(0), panels.top(0)};
    const double slot = kPlotColumns / static_cast<double>(slots);
    const auto in_unit = [&bins](std::int64_t us) {
        return whole(static_cast<std::int64_t>(static_cast<double>(us) / bins.unit.divisor));
    };
    const auto longest_bin = static_cast<std::int64_t>(bins.count) * bins.width_us;
    // "> 15" ms for the whole milliseconds of a log; "\u2265 300" us otherwise.
    const std::string longer = bins.unit.divisor == 1000 ? "> " + in_unit(longest_bin - 1000)
                                                         : "\u2265 " + in_unit(longest_bin);
    std::vector<Tick> x_ticks;
    // At most about 12 labels, so that wide ones (microseconds) do not meet.
    const std::size_t label_every = std::max<std::size_t>(1, (slots + 11) / 12);
    for (std::size_t k = 0; k < slots; ++k) {
        if (k + 1 < slots && (k % label_every != 0 || k + label_every >= slots)) continue;
        const double middle = kLeft + slot * (static_cast<double>(k) + 0.5);
        x_ticks.push_back({middle, k + 1 < slots
                                       ? in_unit(static_cast<std::int64_t>(k) * bins.width_us)
                                       : longer});
    }
    std::string svg = svg_start("histogram of intervals", kViewWidth, panels.view_height());
    svg += axes(panels.top(0), panels.bottom(0), x_ticks, ticks_on(y, values),
                "share of intervals (%)");
    if (inputs.size() > 1) {
        std::vector<std::pair<std::string, const char*>> entries;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            entries.push_back({shortened(inputs[k].name, 24), colour_of(k)});
        }
        svg += legend(entries);
    }
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        // Each input's shares as a stepped outline over the slots, lightly
        // filled, so that several overlay and stay readable.
        std::string d = "M" + number(kLeft) + " " + number(y.at(0));
        for (std::size_t s = 0; s < slots; ++s) {
            const double top = y.at(shares[k][s]);
            d += 'V';
            d += number(top);
            d += 'H';
            d += number(kLeft + slot * static_cast<double>(s + 1));
        }
        d += 'V';
        d += number(y.at(0));
        d += 'Z';
        svg += "<path d=\"" + d + "\" fill=\"" + colour_of(k) + "\" fill-opacity=\"" +
               number(inputs.size() == 1 ? 0.6 : 0.15) + "\" stroke=\"" + colour_of(k) +
               "\" stroke-width=\"2\"/>\n";
        if (inputs.size() == 1) {
            for (std::size_t s = 0; s < slots; ++s) {
                if (shares[k][s] <= 0) continue;
                svg += "<text x=\"" + number(kLeft + slot * (static_cast<double>(s) + 0.5)) +
                       "\" y=\"" + number(y.at(shares[k][s]) - 4) +
                       "\" text-anchor=\"middle\" font-size=\"10\">" + decimal(shares[k][s], 1) +
                       " %</text>\n";
            }
        }
    }
    svg += x_title(std::string("interval (") + bins.unit.name + ")", panels.bottom(0));
    const std::string width = in_unit(bins.width_us);
    return figure("Intervals by length", svg,
                  "The share of each input's intervals (steps back and a reports file's shared "
                  "stamps left out) in bins of " + width +
                      " " + bins.unit.name + " each, named by where they begin; the last bin, " +
                      longer + " " + bins.unit.name +
                      ", holds every longer interval" +
                      (bins.unit.divisor == 1000
                           ? " (the summary's intervals over 15 ms)."
                           : ", as in a reports file's summary; rests are intervals over 100 ms."));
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

std::string path_plot(const std::vector<PageInput>& inputs, const PageOptions& options) {
    // One square panel per input, side by side, all on one scale: the
    // largest extent of any input fills a panel.
    const auto count = static_cast<double>(inputs.size());
    const double gap = 24;
    const double side = std::min(360.0, std::floor((kPlotColumns - gap * (count - 1)) / count));
    std::vector<PathExtent> extents;
    double span = 1;
    for (const PageInput& input : inputs) {
        extents.push_back(path_extent(*input.motions));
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
        PathGrid grid = path_grid(*inputs[k].motions, cells, counts_per_cell, origin_x, origin_y);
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
            svg += panel_name(shortened(inputs[k].name, static_cast<std::size_t>(side / 8)),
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

std::string heading_of(const PageInput& input) {
    return (input.kind == InputKind::reports_file ? "Reports file " : "Mouse log ") +
           escape_html(input.name);
}

std::string summary_table(const std::vector<PageInput>& inputs) {
    std::vector<const std::vector<SummaryRow>*> tables;
    for (const PageInput& input : inputs) tables.push_back(&input.rows);
    const std::vector<std::string> labels = merged_labels(tables);
    std::string table = "<table class=\"summary\">\n";
    if (inputs.size() == 1) {
        // Two rows of the summary side by side on each line of the table,
        // unless a value is too long to stand beside another row.
        const std::vector<SummaryRow>& rows = inputs[0].rows;
        const bool short_values = std::all_of(rows.begin(), rows.end(), [](const SummaryRow& row) {
            return row.value.size() <= 28;
        });
        const std::size_t half = short_values ? (rows.size() + 1) / 2 : rows.size();
        for (std::size_t k = 0; k < half; ++k) {
            table += "<tr>";
            for (std::size_t at : {k, k + half}) {
                if (at >= rows.size()) continue;
                table += "<th scope=\"row\">" + escape_html(rows[at].label) + "</th><td>" +
                         escape_html(rows[at].value) + "</td>";
            }
            table += "</tr>\n";
        }
        return table + "</table>\n";
    }
    table = "<table class=\"summary columns\">\n<thead><tr><th></th>";
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        table += std::string("<th scope=\"col\"><span class=\"swatch\" style=\"background:") +
                 colour_of(k) + "\"></span>" + escape_html(inputs[k].name) + "</th>";
    }
    table += "</tr></thead>\n";
    table += "<tbody>\n";
    for (const std::string& label : labels) {
        table += "<tr><th scope=\"row\">" + escape_html(label) + "</th>";
        for (const PageInput& input : inputs) {
            std::string value = "-";
            for (const SummaryRow& row : input.rows) {
                if (row.label == label) value = row.value;
            }
            table += "<td>" + escape_html(value) + "</td>";
        }
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

std::string note_paragraph(const std::string& note) {
    const bool warning = note.rfind("Warning", 0) == 0;
    return std::string("<p class=\"note") + (warning ? " warning" : "") + "\">" +
           escape_html(note) + "</p>\n";
}

}  // namespace

std::string format_html(const std::vector<PageInput>& inputs, const PageOptions& options) {
    std::string names;
    for (const PageInput& input : inputs) names += (names.empty() ? "" : ", ") + input.name;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>mousestat: " + escape_html(names) + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    if (inputs.size() == 1) {
        page += "<h1>" + heading_of(inputs[0]) + "</h1>\n";
    } else {
        page += "<h1>" + whole(static_cast<std::int64_t>(inputs.size())) + " recordings</h1>\n";
        page += "<ul class=\"inputs\">\n";
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            page += std::string("<li><span class=\"swatch\" style=\"background:") + colour_of(k) +
                    "\"></span>input " + whole(static_cast<std::int64_t>(k + 1)) + ": " +
                    heading_of(inputs[k]) + "</li>\n";
        }
        page += "</ul>\n";
    }
    page += "<p class=\"generated\">as read by mousestat " + escape_html(kVersion);
    if (!options.stretch.whole()) page += ", " + escape_html(stretch_text(options.stretch));
    page += "</p>\n";
    page += summary_table(inputs);
    for (const PageInput& input : inputs) {
        for (const std::string& note : input.notes) {
            page += note_paragraph(inputs.size() == 1 ? note : input.name + ": " + note);
        }
    }
    for (const std::string& note : options.notes) page += note_paragraph(note);
    const TimeAxis time = time_axis(inputs, options.stretch);
    page += movement_plot(inputs, time);
    std::vector<IntervalRanks> ranks;
    for (const PageInput& input : inputs) ranks.push_back(moving_interval_ranks(*input.motions));
    page += interval_plot(inputs, ranks, time);
    page += speed_plot(inputs, time, options);
    page += histogram_plot(inputs, ranks);
    page += path_plot(inputs, options);
    page += "</body>\n</html>\n";
    return page;
}

std::string format_html(const Input& input, const InputFigures& figures, const std::string& file) {
    const MotionFigures movement = compute_movement(input.motions, kDefaultWindowMs);
    std::vector<SummaryRow> rows = summary_rows(figures);
    const std::vector<SummaryRow> more = movement_rows(movement, std::nullopt);
    rows.insert(rows.end(), more.begin(), more.end());
    const PageInput page_input{file, input.kind, &input.motions, rows, summary_notes(figures),
                               &movement};
    return format_html({page_input}, PageOptions{std::nullopt, {}, movement_notes(std::nullopt)});
}

}  // namespace mousewav
