// The page's plots of one to four inputs, each in inline SVG with labelled
// axes: the movement, the interval and the speed over time, stacked one
// panel per input, each over its own input's time and all on one value
// axis; the histograms of the intervals overlaid as shares; a reports
// file's jitter over time and by size (interval_plots.h); and the path of
// each input on one scale, from its start to its end. Long recordings are
// drawn per pixel column or per cell.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

// The characters that the plots take at most, near enough: a stroke in every
// pixel column of every band, and the most runs of a path.
std::size_t page_plots_chars(const std::vector<InputView>& inputs);

// Appends the plots to page, each under its heading with its caption.
void add_page_plots(std::string& page, const std::vector<InputView>& inputs,
                    const FormOptions& options);

}  // namespace mousewav
