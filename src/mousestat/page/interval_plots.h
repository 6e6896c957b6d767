// The page's plots of the intervals by length: the histogram of the
// intervals, each bar over its bin's real range with the polling period's
// marks, and for a reports file with a period its jitter, each moving
// interval's deviation from its nearest multiple of the period over time and
// in the bins of the figures' jitter histogram, on an axis centred on 0.
#pragma once

#include <string>
#include <vector>

#include "mousestat/page/plot.h"
#include "mousestat/page/svg.h"
#include "mousestat/stream.h"
#include "mousestat/view.h"

namespace mousewav {

// The unit of the interval axis and of the histogram: that of the finest
// stamps shown, microseconds with a reports file, else milliseconds.
TimeUnit interval_unit(const std::vector<InputView>& inputs);

// Appends to page the histogram of the intervals, overlaid as shares in the
// bins every input shares.
void histogram_plot(std::string& page, const std::vector<InputView>& inputs);

// Appends to page the jitter of the inputs that have a jitter histogram,
// each over its own time axis (times, one per input) with its deviations
// (in bands, as jitter_rule has them drawn), and in its bins; nothing where
// none has.
void jitter_plot(std::string& page, const std::vector<InputView>& inputs,
                 const std::vector<TimeAxis>& times, const std::vector<TimeBands>& bands);

// The rule of the deviations that the jitter plot draws of input, where it
// has a jitter histogram and moving intervals.
std::optional<DeviationRule> jitter_rule(const InputView& input);

}  // namespace mousewav
