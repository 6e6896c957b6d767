// The drawing pieces of the page's plots, in inline SVG: coordinates,
// scales and ticks, the frame and labels of an area, legends, the strokes of
// a band per pixel column, and a plot with its heading and caption. Every
// label of a plot is placed through one LabelSpace, whose one rule keeps
// labels off the frames, apart from each other and inside the canvas.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mousestat/page/plot.h"
#include "mousestat/stream.h"

namespace mousewav {

// A plot's drawing, in SVG user units (one unit is one pixel column): the
// areas of the data from kLeft to kLeft + kPlotColumns, stacked one per
// input from kTop down, tick labels and axis titles around them.
inline constexpr double kLeft = 80;
inline constexpr double kTop = 30;
inline constexpr double kAreaHeight = 220;   // one input
inline constexpr double kPanelHeight = 130;  // each of several inputs
inline constexpr double kPanelGap = 44;      // tick labels of one panel, name of the next
inline constexpr double kLegendRow = 20;     // a legend's row above the names of panels
inline constexpr double kBottom = 50;
inline constexpr double kViewWidth = kLeft + kPlotColumns + 20;

// The colours of the inputs: the first four of Okabe and Ito's palette for
// readers with any kind of colour blindness (Okabe & Ito, "Color Universal
// Design", 2002), its yellow and sky blue left out as too faint on white.
inline constexpr const char* kInputColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7"};

// A coordinate to a tenth of a unit, "12.3" or "12".
std::string number(double value);
// The same appended to text.
void append_number(std::string& text, double value);
// The same written at at, which has room for kNumberChars characters;
// returns the end of what it wrote.
inline constexpr std::size_t kNumberChars = 24;  // "-" and 20 digits, ".", 1 digit
char* put_number(char* at, double value);

std::string whole(std::int64_t value);

// The colour of the input at index input.
const char* colour_of(std::size_t input);

// The page's name of a unit of time: "ms", or "\u00b5s" for microseconds.
const char* unit_text(const TimeUnit& unit);

// A rectangle in user units.
struct Box {
    double left;
    double top;
    double right;
    double bottom;
};

// The space of one plot's labels: the canvas, the frames of its areas and
// the boxes that labels already take. A label fits where its box (estimated
// from its characters, as DejaVu Sans and its kin draw them) lies inside the
// canvas, meets no box taken, and lies either inside a frame or clear of it,
// never across its edge.
struct LabelSpace {
    double width;
    double height;
    std::vector<Box> frames = {};
    std::vector<Box> taken = {};
    bool fits(const Box& box) const;
};

enum class Anchor { start, middle, end };

// A label's text at x, y (its baseline), and how it is drawn: its anchor,
// size, further attributes (fill="..."), the whole text to show on hover
// where text is shortened, and whether it reads upwards (a y axis' title).
struct Label {
    double x;
    double y;
    std::string text;
    Anchor anchor = Anchor::start;
    double font_size = 12;
    std::string attributes = {};
    std::string hover = {};
    bool upwards = false;
};

// About how wide text is drawn at font_size.
double text_width(const std::string& text, double font_size);

// The box that label takes.
Box box_of(const Label& label);

// The label's <text>, its box taken from space; empty, and nothing taken,
// where it does not fit.
std::string place_label(LabelSpace& space, const Label& label);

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

// The time axis of one input's time plots: its span, its scale across the
// columns and its ticks.
struct TimeAxis {
    TimeSpan span;
    Scale scale;
    std::vector<Tick> ticks;
};

// The ticks of values on scale, labelled as whole numbers or with the
// decimals of the fraction ticks.
std::vector<Tick> ticks_on(const Scale& scale, const std::vector<std::int64_t>& values);
std::vector<Tick> ticks_on(const Scale& scale, const FractionTicks& values);

// The panels of a plot, one per input, stacked from first_top (lower than
// kTop by kLegendRow where a legend stands above the names of panels).
struct Panels {
    std::size_t count;
    double first_top = kTop;
    double height() const { return count == 1 ? kAreaHeight : kPanelHeight; }
    double top(std::size_t k) const {
        return first_top + static_cast<double>(k) * (height() + kPanelGap);
    }
    double bottom(std::size_t k) const { return top(k) + height(); }
    double view_height() const { return bottom(count - 1) + kBottom; }
};

// The opening tag of a plot's SVG, labelled for a screen reader.
std::string svg_start(const std::string& label, double view_width, double view_height);

// The frame of the area from top to bottom, a grid line and label at each
// y tick, a label under each x tick, and the title of the y axis; the frame
// joins space's frames, and a tick label that does not fit is left out.
std::string axes(LabelSpace& space, double top, double bottom, const std::vector<Tick>& x_ticks,
                 const std::vector<Tick>& y_ticks, const std::string& y_title);

// The title of the x axis under bottom.
std::string x_title(LabelSpace& space, const std::string& title, double bottom);

// The input's name above its panel, after a square of its colour,
// shortened in the middle to fit width (the whole name on hover).
std::string panel_name(LabelSpace& space, const std::string& name, const char* colour, double top,
                       double left = kLeft, double width = kPlotColumns);

// A name of at most chars characters (UTF-8 sequences counted as one):
// its start and its end, with an ellipsis between where it is longer.
std::string shortened(const std::string& name, std::size_t chars);

// name, or the longest shortened name of it (at least a few characters)
// drawn within width at font_size.
std::string fitted(const std::string& name, double width, double font_size);

// Legend entries in one row from y top to top + 12, right-aligned within
// the area's columns; names shortened in the middle until the row fits (the
// whole name on hover).
struct LegendEntry {
    std::string name;
    const char* colour;
};
std::string legend(LabelSpace& space, const std::vector<LegendEntry>& entries,
                   double top = kTop - 20);

// Adds a vertical stroke at x from top to bottom to the path data d.
void add_stroke(std::string& d, double x, double top, double bottom);

// Appends to svg one vertical stroke per filled column, from its low to its
// high value (each divided by divisor), at least two units long so that a
// column of one value shows; a column with no filled neighbour is drawn
// thicker, so that sparse reports stay in sight. Values above ceiling are
// drawn at it. The neighbours are those of held where given (the columns
// that hold reports, where bands holds only some of them), else of bands.
void add_band_path(std::string& svg, const std::vector<ColumnBand>& bands, const Scale& y,
                   const char* colour, double ceiling, double opacity, double divisor = 1,
                   const std::vector<ColumnBand>* held = nullptr);

// A plot on the page: its heading and the figure's opening, then the plot's
// SVG from svg_start on, written straight into the page, then its closing
// tag and caption.
void open_figure(std::string& page, const std::string& title);
void close_figure(std::string& page, const std::string& caption);

// About the characters of one stroke of a band ("M80.5 12.3V45.6"), for
// reserving room for a plot.
inline constexpr std::size_t kStrokeChars = 20;

}  // namespace mousewav
