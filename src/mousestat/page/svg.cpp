#include "mousestat/page/svg.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"

namespace mousewav {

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
std::string panel_name(const std::string& name, const char* colour, double top, double left) {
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
                      double ceiling, double opacity, double divisor) {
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

}  // namespace mousewav
