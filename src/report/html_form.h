// One self-contained page: CSS in a <style>, the summary table, and three
// inline SVG plots with labelled axes: the movement of both axes over time,
// the interval over time and the histogram of intervals. No script, nothing
// fetched; long logs are drawn as a min/max band per pixel column.
#pragma once

#include <string>

#include "report/figures.h"
#include "report/input.h"

namespace mousewav {

// The page of a log draws all three plots; the page of a reports file
// shows its summary and its histogram.
std::string format_html(const Input& input, const InputFigures& figures, const std::string& file);

}  // namespace mousewav
