#include "mousestat/page/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"

namespace mousewav {

// A coordinate to a tenth of a unit, "12.3" or "12": written by hand, since
// the page holds thousands of them and printf's exact conversion of each
// double would take most of the run.
char* put_number(char* at, double value) {
    const std::int64_t tenths = nearest_whole(value * 10);
    const std::uint64_t magnitude =
        tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
    char* const end = at + kNumberChars;
    if (tenths < 0) *at++ = '-';
    at = std::to_chars(at, end, magnitude / 10).ptr;
    if (magnitude % 10 != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + magnitude % 10);
    }
    return at;
}

void append_number(std::string& text, double value) {
    char digits[kNumberChars];
    text.append(digits, put_number(digits, value));
}

std::string number(double value) {
    std::string text;
    append_number(text, value);
    return text;
}

std::string whole(std::int64_t value) { return std::to_string(value); }

const char* colour_of(std::size_t input) { return kInputColours[input % std::size(kInputColours)]; }

const char* unit_text(const TimeUnit& unit) { return unit.us == 1 ? "\u00b5s" : unit.name; }

namespace {

bool meets(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The characters of text, a UTF-8 sequence counted as one.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

const char* anchor_name(Anchor anchor) {
    switch (anchor) {
        case Anchor::start:
            return "start";
        case Anchor::middle:
            return "middle";
        case Anchor::end:
            return "end";
    }
    return "start";
}

}  // namespace

bool LabelSpace::fits(const Box& box) const {
    if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height) return false;
    for (const Box& frame : frames) {
        if (meets(box, frame) && !inside(box, {frame.left + 1, frame.top + 1, frame.right - 1,
                                               frame.bottom - 1})) {
            return false;
        }
    }
    return std::none_of(taken.begin(), taken.end(), [&box](const Box& other) { return meets(box, other); });
}

// Widths in ems as DejaVu Sans, the system font of most Linux desktops and
// the widest of the usual ones, draws them: narrow punctuation and i, l, t,
// wide m and w, capitals a little wider than the rest; a little over, so
// that labels judged apart are apart.
double text_width(const std::string& text, double font_size) {
    double ems = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c & 0xC0) == 0x80) continue;
        if (std::string_view(" .,:;'|!()[]ijlftr").find(static_cast<char>(c)) !=
            std::string_view::npos) {
            ems += 0.4;
        } else if (c == 'm' || c == 'w' || c == 'M' || c == 'W') {
            ems += 1.0;
        } else if (c >= 'A' && c <= 'Z') {
            ems += 0.76;
        } else {
            ems += 0.66;
        }
    }
    return ems * font_size;
}

Box box_of(const Label& label) {
    const double width = text_width(label.text, label.font_size);
    // Along the text: from its anchor; across it: the ascent above the
    // baseline, the descent below.
    const double start = label.anchor == Anchor::start    ? 0
                         : label.anchor == Anchor::middle ? -width / 2
                                                          : -width;
    const double above = 0.95 * label.font_size;
    const double below = 0.25 * label.font_size;
    if (label.upwards) {
        return {label.x - above, label.y - start - width, label.x + below, label.y - start};
    }
    return {label.x + start, label.y - above, label.x + start + width, label.y + below};
}

std::string place_label(LabelSpace& space, const Label& label) {
    const Box box = box_of(label);
    if (!space.fits(box)) return {};
    space.taken.push_back(box);
    std::string svg = "<text";
    if (label.upwards) {
        svg += " transform=\"translate(" + number(label.x) + " " + number(label.y) +
               ") rotate(-90)\"";
    } else {
        svg += " x=\"" + number(label.x) + "\" y=\"" + number(label.y) + "\"";
    }
    if (label.anchor != Anchor::start) svg += std::string(" text-anchor=\"") + anchor_name(label.anchor) + "\"";
    if (label.font_size != 12) svg += " font-size=\"" + number(label.font_size) + "\"";
    if (!label.attributes.empty()) svg += " " + label.attributes;
    svg += ">";
    if (!label.hover.empty()) svg += "<title>" + escape_html(label.hover) + "</title>";
    return svg + escape_html(label.text) + "</text>\n";
}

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

std::string axes(LabelSpace& space, double top, double bottom, const std::vector<Tick>& x_ticks,
                 const std::vector<Tick>& y_ticks, const std::string& y_title) {
    const double right = kLeft + kPlotColumns;
    space.frames.push_back({kLeft, top, right, bottom});
    std::string svg;
    svg += place_label(space, {18, (top + bottom) / 2, y_title, Anchor::middle, 13, {}, {}, true});
    for (const Tick& tick : y_ticks) {
        svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(tick.at) + "\" x2=\"" +
               number(right) + "\" y2=\"" + number(tick.at) +
               "\" stroke=\"#e3e6eb\" stroke-width=\"1\"/>\n";
        svg += place_label(space, {kLeft - 6, tick.at + 4, tick.label, Anchor::end});
    }
    for (const Tick& tick : x_ticks) {
        svg += "<line x1=\"" + number(tick.at) + "\" y1=\"" + number(bottom) + "\" x2=\"" +
               number(tick.at) + "\" y2=\"" + number(bottom + 5) +
               "\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
        svg += place_label(space, {tick.at, bottom + 19, tick.label, Anchor::middle});
    }
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
           number(kPlotColumns) + "\" height=\"" + number(bottom - top) +
           "\" class=\"frame\" fill=\"none\" stroke=\"#1d2330\" stroke-width=\"1\"/>\n";
    return svg;
}

std::string x_title(LabelSpace& space, const std::string& title, double bottom) {
    return place_label(space, {kLeft + kPlotColumns / 2.0, bottom + 40, title, Anchor::middle, 13});
}

std::string fitted(const std::string& name, double width, double font_size) {
    std::size_t chars = characters(name);
    std::string text = name;
    while (chars > 6 && text_width(text, font_size) > width) text = shortened(name, --chars);
    return text;
}

std::string panel_name(LabelSpace& space, const std::string& name, const char* colour, double top,
                       double left, double width) {
    const std::string text = fitted(name, width - 15, 12);
    space.taken.push_back({left, top - 16, left + 10, top - 6});
    return "<rect x=\"" + number(left) + "\" y=\"" + number(top - 16) +
           "\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/>\n" +
           place_label(space, {left + 15, top - 7, text, Anchor::start, 12, {},
                               text == name ? std::string() : name});
}

std::string shortened(const std::string& name, std::size_t chars) {
    if (characters(name) <= chars) return name;
    // The byte where each character begins.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80) starts.push_back(at);
    }
    const std::size_t kept = chars > 1 ? chars - 1 : 0;
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return name.substr(0, starts[head]) + "\u2026" +
           (tail == 0 ? std::string() : name.substr(starts[starts.size() - tail]));
}

std::string legend(LabelSpace& space, const std::vector<LegendEntry>& entries, double top) {
    constexpr double kSwatch = 12;
    constexpr double kAfterSwatch = 6;
    constexpr double kBetween = 18;
    std::vector<std::string> texts;
    for (const LegendEntry& entry : entries) texts.push_back(entry.name);
    const auto row_width = [&texts] {
        double width = 0;
        for (const std::string& text : texts) width += kSwatch + kAfterSwatch + text_width(text, 12) + kBetween;
        return width - kBetween;
    };
    // Shorten the longest name by a character at a time until the row fits.
    while (row_width() > kPlotColumns) {
        std::size_t longest = 0;
        for (std::size_t k = 1; k < texts.size(); ++k) {
            if (characters(texts[k]) > characters(texts[longest])) longest = k;
        }
        const std::size_t chars = characters(texts[longest]);
        if (chars <= 6) break;
        texts[longest] = shortened(entries[longest].name, chars - 1);
    }
    double x = std::max(kLeft, kLeft + kPlotColumns - row_width());
    std::string svg = "<g class=\"legend\">\n";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        svg += "<rect x=\"" + number(x) + "\" y=\"" + number(top) + "\" width=\"" + number(kSwatch) +
               "\" height=\"" + number(kSwatch) + "\" fill=\"" + entries[k].colour + "\"/>\n";
        space.taken.push_back({x, top, x + kSwatch, top + kSwatch});
        x += kSwatch + kAfterSwatch;
        svg += place_label(space, {x, top + 10, texts[k], Anchor::start, 12, {},
                                   texts[k] == entries[k].name ? std::string() : entries[k].name});
        x += text_width(texts[k], 12) + kBetween;
    }
    return svg + "</g>\n";
}

// Adds a vertical stroke at x from top to bottom to the path data d.
void add_stroke(std::string& d, double x, double top, double bottom) {
    // Written whole into a buffer and appended once: the page holds
    // thousands of strokes, and each append of a piece costs as much as
    // writing it.
    char stroke[3 + 3 * kNumberChars];
    char* at = stroke;
    *at++ = 'M';
    at = put_number(at, x);
    *at++ = ' ';
    at = put_number(at, top);
    *at++ = 'V';
    at = put_number(at, bottom);
    d.append(stroke, at);
}

// One vertical stroke per filled column, from its low to its high value
// (each divided by divisor), at least two units long so that a column of one
// value shows; a column with no filled neighbour is drawn thicker, so that
// sparse reports stay in sight. Values above ceiling are drawn at it. The
// neighbours are those of held where given (the columns that hold reports,
// where bands holds only some of them), else of bands.
void add_band_path(std::string& svg, const std::vector<ColumnBand>& bands, const Scale& y,
                   const char* colour, double ceiling, double opacity, double divisor,
                   const std::vector<ColumnBand>* held) {
    // The dense strokes are written straight into svg after their path's
    // opening, which is taken back where none follows; the sparse ones,
    // drawn after them, are few and kept aside.
    const auto open_path = [&svg] { svg += "<path d=\""; };
    const auto close_path = [&svg, colour, opacity](const char* width) {
        svg += "\" stroke=\"";
        svg += colour;
        svg += "\" stroke-width=\"";
        svg += width;
        svg += "\" stroke-opacity=\"";
        append_number(svg, opacity);
        svg += "\" fill=\"none\"/>\n";
    };
    const std::size_t before = svg.size();
    open_path();
    const std::size_t opened = svg.size();
    std::string sparse;
    const std::vector<ColumnBand>& columns = held != nullptr ? *held : bands;
    const auto filled = [&columns](std::size_t column) {
        return column < columns.size() && columns[column].filled;
    };
    for (std::size_t column = 0; column < bands.size(); ++column) {
        const ColumnBand& band = bands[column];
        if (!band.filled) continue;
        const bool alone = !(column > 0 && filled(column - 1)) && !filled(column + 1);
        const double reach = alone ? 2.0 : 1.0;  // half the least length
        const double high = static_cast<double>(band.high) / divisor;
        const double low = static_cast<double>(band.low) / divisor;
        double top = y.at(std::clamp(high, y.low, ceiling));
        double bottom = y.at(std::clamp(low, y.low, ceiling));
        if (bottom - top < 2 * reach) {
            const double middle = (top + bottom) / 2;
            top = middle - reach;
            bottom = middle + reach;
        }
        add_stroke(alone ? sparse : svg, kLeft + static_cast<double>(column) + 0.5, top, bottom);
    }
    if (svg.size() == opened) {
        svg.resize(before);
    } else {
        close_path("1");
    }
    if (!sparse.empty()) {
        open_path();
        svg += sparse;
        close_path("4");
    }
}

void open_figure(std::string& page, const std::string& title) {
    page += "<h2>";
    page += escape_html(title);
    page += "</h2>\n<figure>\n";
}

void close_figure(std::string& page, const std::string& caption) {
    page += "</svg>\n<figcaption>";
    page += escape_html(caption);
    page += "</figcaption>\n</figure>\n";
}

}  // namespace mousewav
