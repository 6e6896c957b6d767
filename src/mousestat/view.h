// One input as every form of mousestat shows it, made once by the run: what
// the input holds (cut to the stretch), its figures and its movement, and
// for the page its intervals in the bins that every input on it shares.
// The text, the JSON, the CSV and the page are all drawn from these.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

// What the forms show besides the inputs.
struct FormOptions {
    std::optional<std::uint32_t> cpi;  // lengths and speeds in metres with it
    Stretch stretch;
};

// The views of the inputs, with speeds over window_ms.
std::vector<InputView> view_inputs(std::vector<Input> inputs, std::uint32_t window_ms);

}  // namespace mousewav
