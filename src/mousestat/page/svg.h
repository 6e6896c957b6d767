// The drawing pieces of the page's plots, in inline SVG: coordinates,
// scales and ticks, the frame and labels of an area, legends, the strokes of
// a band per pixel column, and a plot with its heading and caption.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mousestat/page/plot.h"

namespace mousewav {

// A plot's drawing, in SVG user units (one unit is one pixel column): the
// areas of the data from kLeft to kLeft + kPlotColumns, stacked one per
// input from kTop down, tick labels and axis titles around them.
inline constexpr double kLeft = 80;
inline constexpr double kTop = 30;
inline constexpr double kAreaHeight = 220;   // one input
inline constexpr double kPanelHeight = 130;  // each of several inputs
inline constexpr double kPanelGap = 44;      // tick labels of one panel, name of the next
inline constexpr double kBottom = 50;
inline constexpr double kViewWidth = kLeft + kPlotColumns + 20;

// The colours of the inputs: the first four of Okabe and Ito's palette for
// readers with any kind of colour blindness (Okabe & Ito, "Color Universal
// Design", 2002), its yellow and sky blue left out as too faint on white.
inline constexpr const char* kInputColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7"};

// A coordinate to a tenth of a unit, "12.3" or "12".
std::string number(double value);

std::string whole(std::int64_t value);

// The colour of the input at index input.
const char* colour_of(std::size_t input);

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

// The ticks of values on scale, labelled as whole numbers or with the
// decimals of the fraction ticks.
std::vector<Tick> ticks_on(const Scale& scale, const std::vector<std::int64_t>& values);
std::vector<Tick> ticks_on(const Scale& scale, const FractionTicks& values);

// The panels of a plot, one per input, stacked from kTop.
struct Panels {
    std::size_t count;
    double height() const { return count == 1 ? kAreaHeight : kPanelHeight; }
    double top(std::size_t k) const { return kTop + static_cast<double>(k) * (height() + kPanelGap); }
    double bottom(std::size_t k) const { return top(k) + height(); }
    double view_height() const { return bottom(count - 1) + kBottom; }
};

// The opening tag of a plot's SVG, labelled for a screen reader.
std::string svg_start(const std::string& label, double view_width, double view_height);

// The frame of the area from top to bottom, a grid line and label at each
// y tick, a label under each x tick, and the title of the y axis.
std::string axes(double top, double bottom, const std::vector<Tick>& x_ticks,
                 const std::vector<Tick>& y_ticks, const std::string& y_title);

// The title of the x axis under bottom.
std::string x_title(const std::string& title, double bottom);

// The input's name above its panel, after a square of its colour.
std::string panel_name(const std::string& name, const char* colour, double top,
                       double left = kLeft);

// A name short enough for a legend or a narrow panel: at most chars
// characters (counted as bytes; a cut never splits a UTF-8 sequence).
std::string shortened(const std::string& name, std::size_t chars);

// Legend entries in a row above the first area, right-aligned.
std::string legend(const std::vector<std::pair<std::string, const char*>>& entries);

// Adds a vertical stroke at x from top to bottom to the path data d.
void add_stroke(std::string& d, double x, double top, double bottom);

// One vertical stroke per filled column, from its low to its high value
// (each divided by divisor), at least one unit long so that a column of one
// value shows. Values above ceiling are drawn at it.
std::string band_path(const std::vector<ColumnBand>& bands, const Scale& y, const char* colour,
                      double ceiling, double opacity, double divisor = 1);

// A plot under its heading, with its caption; svg is the plot without its
// closing tag.
std::string figure(const std::string& title, const std::string& svg, const std::string& caption);

}  // namespace mousewav
