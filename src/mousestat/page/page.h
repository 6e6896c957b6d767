// One self-contained page for one to four inputs: CSS in a <style>, the
// summary table with a column per input, and inline SVG plots with labelled
// axes: the movement, the interval and the speed over time, stacked one
// panel per input on shared axes; the histograms of the intervals overlaid
// as shares; and the path of each input on one scale. No script, nothing
// fetched; long recordings are drawn per pixel column or per cell.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mousestat/figures/figures.h"
#include "mousestat/input.h"
#include "mousestat/figures/movement.h"
#include "mousestat/stretch.h"
#include "mousestat/forms/summary.h"

namespace mousewav {

// What the page shows of one input; the pointers outlive the page's making.
struct PageInput {
    std::string name;
    InputKind kind;
    const std::vector<Report>* motions;  // at least one
    std::vector<SummaryRow> rows;        // its column of the table
    std::vector<std::string> notes;
    const MotionFigures* movement;
};

struct PageOptions {
    std::optional<std::uint32_t> cpi;  // the speed in m/s with it, counts/s without
    Stretch stretch;
    std::vector<std::string> notes;    // for every input
};

std::string format_html(const std::vector<PageInput>& inputs, const PageOptions& options);

// The page of one input with the default window, in counts.
std::string format_html(const Input& input, const InputFigures& figures, const std::string& file);

}  // namespace mousewav
