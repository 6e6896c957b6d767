/*
 * Builds a self-contained HTML page about a mouse log or a reports file: a summary table, notes
 * and plots drawn as inline SVG. format_html lays out the page; the movement and interval plots
 * need a log, the histogram does not. Each plot picks axis ticks, makes a Scale from them, and
 * adds axes and shapes to an open svg element that figure closes. Coordinates are user units with
 * y growing downward, so value scales run from the bottom edge up to kTop. Names, labels and notes
 * are escaped where they enter the markup; style, colours and finished SVG go in raw.
 */
#include "report/html_form.h"

#include <algorithm>
#include <cmath>

#include "report/escape.h"
#include "report/plot.h"
#include "report/summary.h"
#include "version.h"

namespace mousewav {
namespace {

// A plot's drawing, in SVG user units (one unit is one pixel column):
// the area of the data from kLeft to kLeft + kPlotColumns and from kTop to
// kTop + kAreaHeight, tick labels and axis titles around it.
constexpr double kLeft = 80;
// The 30 units above the area hold the legend squares, y 10 to 22, and the marks of clipped
// intervals, y 24 to 30.
constexpr double kTop = 30;
constexpr double kAreaHeight = 220;
constexpr double kViewWidth = kLeft + kPlotColumns + 20;
// 30 + 220 + 50 = 300: the lower 50 units hold the tick labels, 18 below the area, and the axis
// title, 40 below it.
constexpr double kViewHeight = kTop + kAreaHeight + 50;
// These go into attributes unescaped, so they must stay plain colour values. kStyle repeats the
// values of kClippedColour and kBarColour as literals for warnings and notes.
constexpr char kVxColour[] = "#1f5fa8";
constexpr char kVyColour[] = "#d9631e";
constexpr char kIntervalColour[] = "#2a7f3f";
constexpr char kClippedColour[] = "#c0182b";
constexpr char kBarColour[] = "#5a6f8f";

constexpr char kStyle[] = R"(
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1d2330;
       background: #fff; max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin-bottom: 0.2rem; word-break: break-all; }
h2 { font-size: 1.15rem; margin: 1.8rem 0 0.3rem; }
.generated { color: #5c6370; margin-top: 0; }
table.summary { border-collapse: collapse; }
table.summary th, table.summary td { text-align: left; padding: 0.15rem 1rem 0.15rem 0;
       border-bottom: 1px solid #e3e6eb; font-weight: normal; }
table.summary td { padding-right: 2rem; }
table.summary th, table.summary td { white-space: nowrap; }
table.summary { font-size: 0.95rem; overflow-x: auto; display: block; }
table.summary td { font-variant-numeric: tabular-nums; }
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
    // Rounded once to whole tenths, then split: 12.34 gives 123 and "12.3", 12.0 gives 120 and
    // "12". The sign is taken from tenths, because the whole part of -0.5 is 0 and would lose it;
    // -0.04 rounds to 0 and prints "0".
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
    // high must differ from low, or this divides by zero. With 0 to 10 mapped onto 250 to 30, the
    // value 5 gives 250 + 5 * -220 / 10 = 140.
    double at(double value) const { return from + (value - low) * (to - from) / (high - low); }
};

std::vector<Tick> ticks_on(const Scale& scale, const std::vector<std::int64_t>& values) {
    std::vector<Tick> ticks;
    for (std::int64_t value : values) {
        ticks.push_back({scale.at(static_cast<double>(value)), whole(value)});
    }
    return ticks;
}

// Leaves the svg element open for the caller's shapes; figure adds the closing tag. label lands in
// an attribute, where a bare quote would end it.
std::string svg_start(const std::string& label) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kViewWidth) + " " +
           number(kViewHeight) + "\" role=\"img\" aria-label=\"" + escape_html(label) +
           "\" font-family=\"system-ui, sans-serif\" font-size=\"12\" fill=\"#1d2330\">\n";
}

// The frame of the area, a grid line and label at each y tick, a label
// under each x tick, and the titles of both axes.
std::string axes(const std::vector<Tick>& x_ticks, const std::vector<Tick>& y_ticks,
                 const std::string& x_title, const std::string& y_title) {
    const double right = kLeft + kPlotColumns;
    const double bottom = kTop + kAreaHeight;
    std::string svg;
    for (const Tick& tick : y_ticks) {
        svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(tick.at) + "\" x2=\"" +
               number(right) + "\" y2=\"" + number(tick.at) +
               "\" stroke=\"#e3e6eb\" stroke-width=\"1\"/>\n";
        // y sets the text's baseline, so the shift of 4 brings the middle of the 12-unit digits
        // roughly onto the grid line.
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
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTop) + "\" width=\"" +
           number(kPlotColumns) + "\" height=\"" + number(kAreaHeight) +
           "\" fill=\"none\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
    svg += "<text x=\"" + number(kLeft + kPlotColumns / 2.0) + "\" y=\"" +
           number(bottom + 40) + "\" text-anchor=\"middle\" font-size=\"13\">" +
           escape_html(x_title) + "</text>\n";
    // translate moves the origin to the middle of the area's height, 30 + 110 = 140, and the
    // rotation then turns the text about that point to read upward.
    svg += "<text transform=\"translate(18 " + number(kTop + kAreaHeight / 2) +
           ") rotate(-90)\" text-anchor=\"middle\" font-size=\"13\">" + escape_html(y_title) +
           "</text>\n";
    return svg;
}

// Legend entries in a row along the top, right-aligned; each is as wide as
// its label at about 7 units a character.
std::string legend(const std::vector<std::pair<std::string, const char*>>& entries) {
    // A label of 14 characters such as "vx, horizontal" takes 40 + 98 = 138 units; the 40 covers
    // the square, the gap after it and the space before the next entry. Both loops below must use
    // this width: the first steps left from the right edge by the total, the second steps back to
    // it while drawing.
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

// The time axis: 0 to the greatest time stamp over the columns, with ticks
// that stay on it.
struct TimeAxis {
    Scale scale;
    std::vector<Tick> ticks;
};

TimeAxis time_axis(std::uint32_t greatest) {
    // The added 1 gives the last millisecond a width of its own and keeps the range above zero
    // when greatest is 0.
    const Scale scale{0, static_cast<double>(greatest) + 1, kLeft, kLeft + kPlotColumns};
    std::vector<std::int64_t> values = axis_ticks(0, std::int64_t{greatest} + 1, 8);
    // Ticks past the end are removed, since ticks_on would place them to the right of the area.
    // For a greatest of 99 the scale ends at 100, and a tick at 100 stays.
    values.erase(std::remove_if(values.begin(), values.end(),
                                [greatest](std::int64_t v) { return v > std::int64_t{greatest} + 1; }),
                 values.end());
    return TimeAxis{scale, ticks_on(scale, values)};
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

// One vertical stroke per filled column, from its low to its high value,
// at least one unit long so that a column of one value shows. Values above
// ceiling are drawn at it.
std::string band_path(const std::vector<ColumnBand>& bands, const Scale& y, const char* colour,
                      double ceiling, double opacity) {
    std::string d;
    for (std::size_t column = 0; column < bands.size(); ++column) {
        const ColumnBand& band = bands[column];
        if (!band.filled) continue;
        // y grows downward, so the high value gives the top. Half a unit at each end makes a
        // single value one unit long. The low value is capped too, so a column wholly above the
        // ceiling still shows as a stub at the top edge, from 29.5 to 30.5 when the ceiling is the
        // axis maximum.
        const double top = y.at(std::min<double>(band.high, ceiling)) - 0.5;
        const double bottom = y.at(std::min<double>(band.low, ceiling)) + 0.5;
        // The half centres a stroke of width 1 in its column, so neighbouring strokes meet without
        // overlapping.
        add_stroke(d, kLeft + static_cast<double>(column) + 0.5, top, bottom);
    }
    if (d.empty()) return {};
    return "<path d=\"" + d + "\" stroke=\"" + colour + "\" stroke-width=\"1\" stroke-opacity=\"" +
           number(opacity) + "\" fill=\"none\"/>\n";
}

// svg must come from svg_start and still be open; it goes in as markup, while title and caption
// are escaped as text.
std::string figure(const std::string& title, const std::string& svg, const std::string& caption) {
    return "<h2>" + escape_html(title) + "</h2>\n<figure>\n" + svg + "</svg>\n<figcaption>" +
           escape_html(caption) + "</figcaption>\n</figure>\n";
}

std::string movement_plot(const MouseLog& log, const LogFigures& figures) {
    const std::uint32_t greatest = greatest_time_stamp(log);
    const TimeAxis time = time_axis(greatest);
    // Zero joins both ends of the range so that the level of no movement is in view even when all
    // movement has one sign.
    const std::int64_t low = std::min<std::int64_t>({figures.vx.min, figures.vy.min, 0});
    const std::int64_t high = std::max<std::int64_t>({figures.vx.max, figures.vy.max, 0});
    const std::vector<std::int64_t> values = axis_ticks(low, high, 6);
    // The scale runs between the outermost ticks, not between low and high, so the top and bottom
    // edges carry labels. The two ticks must differ for Scale::at to work.
    const Scale y{static_cast<double>(values.front()), static_cast<double>(values.back()),
                  kTop + kAreaHeight, kTop};
    const MovementBands bands = movement_bands(log, kPlotColumns);
    const double no_ceiling = y.high;
    std::string svg = svg_start("movement of both axes over time");
    svg += axes(time.ticks, ticks_on(y, values), "time (ms)", "movement per report (counts)");
    svg += legend({{"vx, horizontal", kVxColour}, {"vy, vertical", kVyColour}});
    svg += band_path(bands.vx, y, kVxColour, no_ceiling, 0.85);
    svg += band_path(bands.vy, y, kVyColour, no_ceiling, 0.7);
    return figure("Movement over time", svg,
                  "Each pixel column spans the least to the greatest movement reported in its "
                  "time; a column without a report is empty.");
}

std::string interval_plot(const MouseLog& log, const LogFigures& figures) {
    const std::uint32_t greatest = greatest_time_stamp(log);
    const TimeAxis time = time_axis(greatest);
    // The axis shows the usual intervals, to twice the 99th percentile and at
    // least 16 ms; a longer interval (a rest, a missed run of reports) is
    // drawn at the top edge and marked above it.
    const std::uint32_t usual = 2 * figures.interval_ms.p99.value_or(8);
    // A 99th percentile of 2 gives a usual of 4, raised to 16; with a longest interval of 300 the
    // axis shows 16. A percentile of 20 would show 40. A longest interval of 1 brings the inner
    // result down to 1, and the outer max lifts it to 2.
    const std::uint32_t shown = std::max<std::uint32_t>(
        2, std::min(figures.longest_interval_ms, std::max<std::uint32_t>(usual, 16)));
    const std::vector<std::int64_t> values = axis_ticks(0, shown, 5);
    const Scale y{static_cast<double>(values.front()), static_cast<double>(values.back()),
                  kTop + kAreaHeight, kTop};
    const std::vector<ColumnBand> bands = interval_bands(log, kPlotColumns);
    std::string svg = svg_start("interval over time");
    svg += axes(time.ticks, ticks_on(y, values), "time (ms)", "interval (ms)");
    svg += legend({{"interval from the report before", kIntervalColour},
                   {"longer than " + whole(values.back()) + " ms", kClippedColour}});
    svg += band_path(bands, y, kIntervalColour, y.high, 0.9);
    std::string marks;
    for (std::size_t column = 0; column < bands.size(); ++column) {
        // Compared with the last tick, the same value the legend quotes, so the marks and the
        // legend agree.
        if (!bands[column].filled || bands[column].high <= y.high) continue;
        add_stroke(marks, kLeft + static_cast<double>(column) + 0.5, kTop - 6, kTop);
    }
    if (!marks.empty()) {
        svg += "<path d=\"" + marks + "\" stroke=\"" + kClippedColour +
               "\" stroke-width=\"1\" fill=\"none\"/>\n";
    }
    return figure("Interval over time", svg,
                  "Each pixel column spans the least to the greatest interval ending in its time; "
                  "steps back are left out.");
}

std::string histogram_plot(const InputFigures& figures) {
    const std::vector<HistogramBar> bars = histogram_bars(figures);
    const std::string unit = histogram_unit(figures);
    // Starts at 1 so that the axis has a height even when every bar is empty.
    std::uint32_t highest = 1;
    for (const HistogramBar& bar : bars) highest = std::max(highest, bar.count);
    const std::vector<std::int64_t> values = axis_ticks(0, highest, 5);
    const Scale y{0, static_cast<double>(values.back()), kTop + kAreaHeight, kTop};
    const double slot = kPlotColumns / static_cast<double>(bars.size());
    std::vector<Tick> x_ticks;
    // Gathered apart so that bars and percentages can be added after the axes and lie over the
    // grid lines.
    std::string shapes;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        const HistogramBar& bar = bars[k];
        const double middle = kLeft + slot * (static_cast<double>(k) + 0.5);
        // The axis names the slot by its number alone.
        x_ticks.push_back({middle, bar.tick});
        if (bar.count == 0) continue;
        // Keeps a small count visible: 1 on an axis up to 1000 would reach only 249.78 and is
        // lifted to 249, one unit above the bottom edge.
        const double top = std::min(y.at(bar.count), kTop + kAreaHeight - 1);
        shapes += "<rect x=\"" + number(middle - slot / 2 + 4) + "\" y=\"" + number(top) +
                  "\" width=\"" + number(slot - 8) + "\" height=\"" +
                  number(kTop + kAreaHeight - top) + "\" fill=\"" + kBarColour + "\"/>\n";
        shapes += "<text x=\"" + number(middle) + "\" y=\"" + number(top - 4) +
                  "\" text-anchor=\"middle\" font-size=\"10\">" + decimal(bar.percent, 1) +
                  " %</text>\n";
    }
    std::string svg = svg_start("histogram of intervals");
    svg += axes(x_ticks, ticks_on(y, values), "interval (" + unit + ")", "intervals (count)");
    svg += shapes;
    return figure("Intervals by length", svg,
                  "The count of intervals of each length, labelled with its share of all of "
                  "them: " + histogram_title(figures) + ".");
}

}  // namespace

std::string format_html(const Input& input, const InputFigures& figures, const std::string& file) {
    const std::string name = escape_html(file);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>mousestat: " + name + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    page += std::string(figures.log ? "<h1>Mouse log " : "<h1>Reports file ") + name + "</h1>\n";
    page += "<p class=\"generated\">as read by mousestat " + escape_html(kVersion) + "</p>\n";
    // Two rows of the summary side by side on each line of the table.
    const std::vector<SummaryRow> rows = summary_rows(figures);
    // Rounded up so that the left column takes the odd row: 7 rows give a half of 4, the lines
    // pair 0 with 4, 1 with 5 and 2 with 6, and row 3 stands alone.
    const std::size_t half = (rows.size() + 1) / 2;
    page += "<table class=\"summary\">\n";
    for (std::size_t k = 0; k < half; ++k) {
        page += "<tr>";
        for (std::size_t at : {k, k + half}) {
            if (at >= rows.size()) continue;
            page += "<th scope=\"row\">" + escape_html(rows[at].label) + "</th><td>" +
                    escape_html(rows[at].value) + "</td>";
        }
        page += "</tr>\n";
    }
    page += "</table>\n";
    for (const std::string& note : summary_notes(figures)) {
        // Looks only at the start of the note, so the styling hangs on its wording: a note that no
        // longer begins with this exact word is shown as a plain one.
        const bool warning = note.rfind("Warning", 0) == 0;
        page += std::string("<p class=\"note") + (warning ? " warning" : "") + "\">" +
                escape_html(note) + "</p>\n";
    }
    if (figures.log) {
        // input.log is dereferenced on the strength of figures.log alone, so it must be set
        // whenever figures.log is.
        page += movement_plot(*input.log, *figures.log);
        page += interval_plot(*input.log, *figures.log);
    }
    page += histogram_plot(figures);
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace mousewav
