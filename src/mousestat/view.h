// One input as every form of mousestat shows it, made once by the run: what
// the input holds (cut to the stretch), its figures and its movement, and
// for the page its intervals in the bins that every input on it shares.
// The text, the JSON, the CSV and the page are all drawn from these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/display.h"
#include "mousestat/figures/figures.h"
#include "mousestat/figures/histogram.h"
#include "mousestat/figures/movement.h"
#include "mousestat/input.h"
#include "mousestat/stretch.h"

namespace mousewav {

struct InputView {
    Input input;
    Figures figures;
    MotionFigures movement;
    // The figures' histogram where every input has the same bins; else the
    // intervals counted in the bins of the finest stamps for the greatest
    // 99th percentile of them all, as the page overlays them.
    IntervalHistogram shared_histogram;
};

// The name of the file the view's polling figures come from.
inline const std::string& polling_source(const InputView& view) {
    return view.figures.polling_source.empty() ? view.input.name : view.figures.polling_source;
}

// How the text writes micro and plus-minus: "µs" and "±" where standard
// output takes UTF-8 (platform::output_takes_utf8), "us" and "+/-" where it
// may not.
struct TextSymbols {
    const char* us;
    const char* plus_minus;
};
inline constexpr TextSymbols kUtf8Symbols{"\u00b5s", "\u00b1"};
inline constexpr TextSymbols kPlainSymbols{"us", "+/-"};

// What the forms show besides the inputs.
struct FormOptions {
    std::optional<std::uint32_t> cpi;  // lengths and speeds in metres with it
    Stretch stretch;
    TextSymbols symbols = kPlainSymbols;  // of the text; the run gives the page UTF-8
    std::size_t text_width = kTextWidth;  // the columns the text is wrapped to
    // A log's times in microseconds rather than its milliseconds, as in a
    // comparison beside a reports file, so that a row has one unit.
    bool log_times_in_us = false;
};

// The views of the inputs, with speeds over window_ms; the speed plot's
// columns only where plot says it is drawn (for the page), its from_ms the
// start of the stretch that the forms are given (FormOptions::stretch).
std::vector<InputView> view_inputs(std::vector<Input> inputs, std::uint32_t window_ms,
                                   const SpeedPlot& plot = SpeedPlot{true, {}});

}  // namespace mousewav
