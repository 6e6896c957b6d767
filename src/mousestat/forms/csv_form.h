// One row per record or report for a spreadsheet: index, time stamp,
// movement, and the interval from the row before (empty on the first row,
// negative for a step back). Lines end with LF on every system.
#pragma once

#include <string>
#include <vector>

#include "mouse_log/mouse_log.h"
#include "mousestat/input.h"

namespace mousewav {

inline constexpr char kCsvHeader[] = "index,time_ms,vx,vy,interval_ms\n";
inline constexpr char kReportsCsvHeader[] = "index,time_us,dx,dy,interval_us\n";

// A log's records, in milliseconds.
std::string format_csv(const MouseLog& log);

// A reports file's reports, in microseconds.
std::string format_csv(const std::vector<Report>& reports);

// The rows of an input of either kind.
std::string format_csv(const Input& input);

}  // namespace mousewav
