#include "mousestat/page/interval_plots.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>

#include "mousestat/figures/jitter.h"
#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"

namespace mousewav {
namespace {

// The axes' tick labels are of this size, the other labels of this.
constexpr double kTickFontSize = 12;
constexpr double kLabelFontSize = 10;

// Round values from low to high on the x scale, labelled whole, left out
// where a label would meet the one before or reach into keep_clear (the
// x range of a label placed apart); at most about target of them.
std::vector<Tick> round_x_ticks(const Scale& x, std::int64_t low, std::int64_t high,
                                std::uint32_t target, double clear_from = HUGE_VAL) {
    std::vector<Tick> ticks;
    if (low > high) return ticks;
    double last_right = -HUGE_VAL;
    for (const std::int64_t value : axis_ticks(low, high, target)) {
        if (value < low || value > high) continue;
        const double at = x.at(static_cast<double>(value));
        const std::string label = whole(value);
        const double half = text_width(label, kTickFontSize) / 2 + 4;
        if (at - half < last_right || at + half > clear_from) continue;
        ticks.push_back({at, label});
        last_right = at + half;
    }
    return ticks;
}

// An interval's range in the unit as the text writes a bin: "8000 µs" for
// one value, "7977-7978 µs" otherwise (no interval is below 0).
std::string bin_text(std::int64_t from_us, std::int64_t to_us, const TimeUnit& unit) {
    const std::int64_t from = std::max<std::int64_t>(from_us, 0) / unit.us;
    const std::int64_t to = to_us / unit.us - 1;
    const std::string name = std::string(" ") + unit_text(unit);
    return from >= to ? decimal(to) + name : decimal(from) + "-" + decimal(to) + name;
}

// A bar from x left to right, up to top from y.at(0), with its range for
// the tests and a reader's hover.
std::string bar(double left, double right, double top, double bottom, const char* colour,
                double opacity, const std::string& range, const std::string& title) {
    return "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
           number(right - left) + "\" height=\"" + number(bottom - top) + "\" fill=\"" + colour +
           "\" fill-opacity=\"" + number(opacity) + "\"" + range + "><title>" +
           escape_html(title) + "</title></rect>\n";
}

// Dashed lines at each input's polling period P and its multiples, where
// they fall inside the bins (from low_us to high_us) and stand apart,
// labelled "P = 125.0
// µs", "2P" ... where a label fits; the caption's sentence that says so, or
// empty where no input has a period.
std::string period_marks(const std::vector<InputView>& inputs, const Scale& x, double low_us,
                         double high_us, double top, double bottom, LabelSpace& space,
                         std::string& svg) {
    constexpr int kMostMarks = 16;
    constexpr double kLeastMarkGap = 16;  // user units between two marks
    std::string periods;
    const TimeUnit unit = interval_unit(inputs);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const PollingPeriod& polling = inputs[k].figures.polling;
        if (!has_period(polling)) continue;
        const double period_us = *polling.period_us;
        // The multiples only where they stand apart; else P alone.
        const int most = x.at(2 * period_us) - x.at(period_us) < kLeastMarkGap ? 1 : kMostMarks;
        int drawn = 0;
        for (int m = 1; m <= most; ++m) {
            const double at_us = period_us * m;
            if (at_us >= high_us) break;
            if (at_us < low_us) continue;
            const double at = x.at(at_us);
            svg += "<line x1=\"" + number(at) + "\" y1=\"" + number(top) + "\" x2=\"" + number(at) +
                   "\" y2=\"" + number(bottom) + "\" stroke=\"" + colour_of(k) +
                   "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\"/>\n";
            const std::string label =
                m == 1 ? "P = " + decimal(period_us / static_cast<double>(unit.us), 1) + " " +
                             unit_text(unit)
                       : whole(m) + "P";
            const double y = top + 12 + 11 * static_cast<double>(k);
            const std::string attributes = std::string("fill=\"") + colour_of(k) + "\"";
            // Right of the line, or left of it at the right edge.
            std::string text = place_label(space, {at + 3, y, label, Anchor::start, kLabelFontSize, attributes});
            if (text.empty()) {
                text = place_label(space, {at - 3, y, label, Anchor::end, kLabelFontSize, attributes});
            }
            svg += text;
            ++drawn;
        }
        if (drawn == 0) continue;
        periods += (periods.empty() ? "" : ", ") +
                   (inputs.size() > 1 ? shortened(inputs[k].input.name, 24) + " " : std::string()) +
                   decimal(period_us, 1) + " \u00b5s";
    }
    if (periods.empty()) return {};
    return " Dashed lines mark the polling period P and its multiples (" + periods +
           "), as the summary gives it.";
}

// What the intervals of the histogram leave out, where an input has it: "
// (steps back left out)", or nothing.
std::string left_out_text(const std::vector<InputView>& inputs) {
    const bool steps_back = std::any_of(inputs.begin(), inputs.end(), [](const InputView& input) {
        return input.figures.steps_back > 0;
    });
    const bool shared = std::any_of(inputs.begin(), inputs.end(), [](const InputView& input) {
        return input.figures.shared_stamps > 0;
    });
    if (!steps_back && !shared) return {};
    return std::string(" (") + (steps_back ? "steps back" : "") +
           (steps_back && shared ? " and " : "") + (shared ? "reports sharing a stamp" : "") +
           " left out)";
}

}  // namespace

std::optional<DeviationRule> jitter_rule(const InputView& input) {
    const MovingIntervals& moving = input.figures.moving;
    if (!input.figures.jitter || !moving.min || !moving.max) return std::nullopt;
    return DeviationRule{static_cast<std::uint64_t>(*moving.min),
                         static_cast<std::uint64_t>(*moving.max), input.figures.jitter->period_us};
}

TimeUnit interval_unit(const std::vector<InputView>& inputs) {
    std::int64_t finest_us = inputs.front().figures.resolution_us;
    for (const InputView& input : inputs) finest_us = std::min(finest_us, input.figures.resolution_us);
    return unit_of(finest_us);
}

// The shares of each input's intervals in the bins that every input shares
// (its own where they are the same), as the figures count them; the last
// bar holds every longer interval.
void histogram_plot(std::string& page, const std::vector<InputView>& inputs) {
    const IntervalHistogram& bins = inputs.front().shared_histogram;
    const TimeUnit unit = interval_unit(inputs);
    const std::string unit_name = unit_text(unit);
    const std::size_t slots = bins.counts.size() + 1;
    std::vector<std::vector<double>> shares;
    double highest = 1;
    for (const InputView& input : inputs) {
        const IntervalHistogram& histogram = input.shared_histogram;
        // The share of the intervals in the bins: steps back and shared
        // stamps are no interval of the mouse.
        const std::uint64_t intervals = histogram.binned();
        std::vector<double> own;
        for (std::size_t s = 0; s < slots; ++s) {
            const std::uint32_t count =
                s < histogram.counts.size() ? histogram.counts[s] : histogram.longer;
            own.push_back(intervals == 0 ? 0.0
                                         : 100.0 * static_cast<double>(count) /
                                               static_cast<double>(intervals));
            highest = std::max(highest, own.back());
        }
        shares.push_back(own);
    }
    const FractionTicks values = fraction_ticks(0, highest, 5);
    const Panels panels{1};
    const double top = panels.top(0);
    const double bottom = panels.bottom(0);
    const double right = kLeft + kPlotColumns;
    const Scale y{0, values.values.back(), bottom, top};
    // The x axis in microseconds: bin k holds the intervals from start + k w
    // to start + (k + 1) w - 1 in whole units of the stamps, each of which
    // stands for the lengths half a unit either side of it, and the bar
    // spans those (a log's bin of 8 ms from 7.5 to 8.5 ms); the longer
    // intervals one bin further.
    const bool one_value = one_value_bins(bins, unit);
    const auto width = static_cast<double>(bins.bin_width_us);
    const double shift = -static_cast<double>(unit.us) / 2;
    const double start = static_cast<double>(bins.start_us) + shift;
    const double end = static_cast<double>(bins.end_us()) + shift;
    const Scale x{start, end + width, kLeft, right};
    const auto edge = [&](std::size_t s) { return x.at(start + width * static_cast<double>(s)); };
    // "> 15" ms for the whole milliseconds of a log; "≥ 300" µs otherwise,
    // under the last bar; round values of the unit under the bins.
    const std::string longer = longer_label(bins, unit, "\u2265");
    const double longer_at = (edge(slots - 1) + edge(slots)) / 2;
    const Scale x_in_unit{start / static_cast<double>(unit.us), (end + width) / static_cast<double>(unit.us),
                          kLeft, right};
    std::vector<Tick> x_ticks = round_x_ticks(
        x_in_unit, std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(x_in_unit.low))),
        static_cast<std::int64_t>(std::floor(end / static_cast<double>(unit.us))), 8,
        longer_at - text_width(longer, kTickFontSize) / 2 - 4);
    x_ticks.push_back({longer_at, longer});

    LabelSpace space{kViewWidth, panels.view_height()};
    open_figure(page, "Intervals by length");
    std::string& svg = page;
    svg += svg_start("histogram of intervals", kViewWidth, panels.view_height());
    if (inputs.size() > 1) {
        std::vector<LegendEntry> entries;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            entries.push_back({inputs[k].input.name, colour_of(k)});
        }
        svg += legend(space, entries);
    }
    svg += axes(space, top, bottom, x_ticks, ticks_on(y, values), "share of intervals (%)");
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        // Each input's bars, lightly filled where several overlay, under a
        // stepped outline of its shares, so that several stay readable.
        const double opacity = inputs.size() == 1 ? 0.6 : 0.15;
        std::string d = "M";
        d += number(kLeft);
        d += ' ';
        d += number(y.at(0));
        for (std::size_t s = 0; s < slots; ++s) {
            const double bar_top = y.at(shares[k][s]);
            d += 'V';
            d += number(bar_top);
            d += 'H';
            d += number(edge(s + 1));
            if (shares[k][s] <= 0) continue;
            const std::int64_t from_us =
                bins.start_us + bins.bin_width_us * static_cast<std::int64_t>(s);
            const bool last = s + 1 == slots;
            const std::string range =
                " data-from-us=\"" + whole(from_us) + "\"" +
                (last ? std::string() : " data-to-us=\"" + whole(from_us + bins.bin_width_us) + "\"");
            const std::string what =
                last ? longer + " " + unit_name : bin_text(from_us, from_us + bins.bin_width_us, unit);
            svg += bar(edge(s), edge(s + 1), bar_top, y.at(0), colour_of(k), opacity, range,
                       what + ": " + decimal(shares[k][s], 1) + " %");
        }
        d += 'V';
        d += number(y.at(0));
        d += 'Z';
        svg += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour_of(k) +
               "\" stroke-width=\"2\"/>\n";
    }
    const std::string marks = period_marks(inputs, x, start, end, top, bottom, space, svg);
    if (inputs.size() == 1) {
        // The shares above their bars, the greatest first; inside the bar
        // where there is no room above it, left out where there is neither.
        std::vector<std::size_t> order;
        for (std::size_t s = 0; s < slots; ++s) {
            if (shares[0][s] > 0) order.push_back(s);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return shares[0][a] > shares[0][b]; });
        for (const std::size_t s : order) {
            const std::string text = decimal(shares[0][s], 1) + " %";
            const double middle = (edge(s) + edge(s + 1)) / 2;
            const double bar_top = y.at(shares[0][s]);
            std::string label = place_label(space, {middle, bar_top - 4, text, Anchor::middle, kLabelFontSize});
            if (label.empty() && bar_top + 30 < y.at(0)) {
                label = place_label(space, {middle, bar_top + 14, text, Anchor::middle, kLabelFontSize,
                                            "fill=\"#ffffff\""});
            }
            svg += label;
        }
    }
    svg += x_title(space, "interval (" + unit_name + ")", bottom);
    const std::string bin_width = whole(bins.bin_width_us / unit.us);
    close_figure(page,
                  "The share of each input's intervals" + left_out_text(inputs) + " in bins of " + bin_width + " " + unit_name +
                      " each, each bar over the lengths its bin holds" +
                      (one_value ? " (one whole " + unit_name + " a bar, centred on it)"
                                 : ", laid on the polling period so that it and its multiples "
                                   "fall inside bars") +
                      "; the last bin, " + longer + " " + unit_name +
                      ", holds every longer interval" +
                      (one_value && unit.us == kLogResolutionUs
                           ? " (the summary's intervals over 15 ms)."
                           : ", as in the summary; rests are intervals over 100 ms.") +
                      marks);
}

void jitter_plot(std::string& page, const std::vector<InputView>& inputs,
                 const std::vector<TimeAxis>& times, const std::vector<TimeBands>& bands) {
    std::vector<std::size_t> shown;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (inputs[k].figures.jitter) shown.push_back(k);
    }
    if (shown.empty()) return;
    const Panels panels{shown.size()};
    const bool several = inputs.size() > 1;
    const std::uint32_t target = shown.size() == 1 ? 6 : 4;
    LabelSpace time_space{kViewWidth, panels.view_height()};
    LabelSpace size_space{kViewWidth, panels.view_height()};
    open_figure(page, "Jitter over time");
    std::string& over_time = page;
    over_time += svg_start("jitter over time", kViewWidth, panels.view_height());
    std::string by_size = svg_start("histogram of the jitter", kViewWidth, panels.view_height());
    std::string periods;
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const std::size_t k = shown[p];
        const JitterHistogram& jitter = *inputs[k].figures.jitter;
        const double top = panels.top(p);
        const double bottom = panels.bottom(p);
        // Both axes of deviations centred on 0, reaching the bins' ends.
        const auto reach = static_cast<std::int64_t>(std::ceil(std::max(-jitter.start_us, jitter.end_us())));
        const std::vector<std::int64_t> deviations = axis_ticks(-reach, reach, target);
        const auto farthest = static_cast<double>(std::max(-deviations.front(), deviations.back()));
        const Scale y{-farthest, farthest, bottom, top};
        over_time += "<g class=\"panel\" data-input=\"" + whole(static_cast<std::int64_t>(k)) + "\">\n";
        over_time += axes(time_space, top, bottom, times[k].ticks, ticks_on(y, deviations),
                          "off P (\u00b5s)");
        if (several) over_time += panel_name(time_space, inputs[k].input.name, colour_of(k), top);
        over_time += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y.at(0)) + "\" x2=\"" +
                     number(kLeft + kPlotColumns) + "\" y2=\"" + number(y.at(0)) +
                     "\" stroke=\"#1d2330\" stroke-width=\"1\" stroke-dasharray=\"2 2\"/>\n";
        add_band_path(over_time, bands[k].deviations, y, colour_of(k), farthest, 0.9, 10);
        over_time += "</g>\n";

        const Scale x{jitter.start_us, jitter.end_us(), kLeft, kLeft + kPlotColumns};
        std::uint64_t total = std::uint64_t{jitter.below} + jitter.above;
        for (const std::uint32_t count : jitter.counts) total += count;
        double highest = 1;
        for (const std::uint32_t count : jitter.counts) {
            highest = std::max(highest, 100.0 * count / static_cast<double>(std::max<std::uint64_t>(total, 1)));
        }
        const FractionTicks shares = fraction_ticks(0, highest, target);
        const Scale share_y{0, shares.values.back(), bottom, top};
        const std::vector<Tick> x_ticks = round_x_ticks(
            x, static_cast<std::int64_t>(std::ceil(jitter.start_us)),
            static_cast<std::int64_t>(std::floor(jitter.end_us())), 8);
        by_size += axes(size_space, top, bottom, x_ticks, ticks_on(share_y, shares), "share (%)");
        if (several) by_size += panel_name(size_space, inputs[k].input.name, colour_of(k), top);
        for (std::size_t j = 0; j < jitter.counts.size(); ++j) {
            if (jitter.counts[j] == 0) continue;
            const double from = jitter.start_us + static_cast<double>(jitter.bin_width_us * static_cast<std::int64_t>(j));
            const double to = from + static_cast<double>(jitter.bin_width_us);
            const double share = 100.0 * jitter.counts[j] / static_cast<double>(total);
            by_size += bar(x.at(from), x.at(to), share_y.at(share), share_y.at(0), colour_of(k), 0.6,
                           " data-from-us=\"" + number(from) + "\" data-to-us=\"" + number(to) + "\"",
                           decimal(from, 1) + " to " + decimal(to, 1) + " \u00b5s: " +
                               decimal(share, 1) + " %");
        }
        by_size += "<line x1=\"" + number(x.at(0)) + "\" y1=\"" + number(top) + "\" x2=\"" +
                   number(x.at(0)) + "\" y2=\"" + number(bottom) +
                   "\" stroke=\"#1d2330\" stroke-width=\"1\" stroke-dasharray=\"2 2\"/>\n";
        if (jitter.below + jitter.above > 0) {
            by_size += place_label(size_space, {kLeft + kPlotColumns - 4, top + 14,
                                                "beyond the bins: " + whole(jitter.below) + " below, " +
                                                    whole(jitter.above) + " above",
                                                Anchor::end, kLabelFontSize});
        }
        periods += (periods.empty() ? "" : ", ") +
                   (several ? shortened(inputs[k].input.name, 24) + " " : std::string()) +
                   decimal(jitter.period_us, 1) + " \u00b5s";
    }
    over_time += x_title(time_space, "time (ms)", panels.bottom(shown.size() - 1));
    by_size += x_title(size_space, "off the nearest multiple of the period (\u00b5s)", panels.bottom(shown.size() - 1));
    const std::string deviation =
        "each moving interval's deviation from its nearest multiple of the polling period P (" +
        periods + "), the interval less that multiple";
    close_figure(page, "For " + deviation +
                           ": each pixel column spans the least to the greatest deviation ending "
                           "in its time, on an axis centred on 0 that reaches as far as the bins "
                           "below; a deviation beyond is drawn at the edge.");
    open_figure(page, "Jitter by size");
    page += by_size;
    close_figure(page,
               "The share of the moving intervals in bins of " + deviation +
                   ", the middle bin centred on 0. The bins reach the largest deviation of the "
                   "intervals that fit the period, the jitter's extent in the summary.");
}

}  // namespace mousewav
