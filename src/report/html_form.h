// One self-contained page: CSS in a <style>, the summary table, and three
// inline SVG plots with labelled axes: the movement of both axes over time,
// the interval over time and the histogram of intervals. No script, nothing
// fetched; long logs are drawn as a min/max band per pixel column.
#pragma once

#include <string>

#include "mouse_log/mouse_log.h"
#include "report/figures.h"

namespace mousewav {

std::string format_html(const MouseLog& log, const LogFigures& figures, const std::string& file);

}  // namespace mousewav
