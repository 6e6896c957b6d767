// The page's plots of one to four inputs, each in inline SVG with labelled
// axes: the movement, the interval and the speed over time, stacked one
// panel per input on a shared time axis; the histograms of the intervals
// overlaid as shares; a reports file's jitter over time and by size
// (interval_plots.h); and the path of each input on one scale.
// Long recordings are drawn per pixel column or per cell.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

// The plots, each under its heading with its caption.
std::string page_plots(const std::vector<InputView>& inputs, const FormOptions& options);

}  // namespace mousewav
