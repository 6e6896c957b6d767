// One row per record or report for a spreadsheet: index, time stamp,
// movement, and the interval from the row before (empty on the first row,
// negative for a step back), in ticks of the stamps: a log's in
// milliseconds, a reports file's in microseconds. Lines end with LF on
// every system.
#pragma once

#include <string>

#include "mousestat/input.h"

namespace mousewav {

inline constexpr char kCsvHeader[] = "index,time_ms,vx,vy,interval_ms\n";
inline constexpr char kReportsCsvHeader[] = "index,time_us,dx,dy,interval_us\n";

std::string format_csv(const Input& input);

}  // namespace mousewav
