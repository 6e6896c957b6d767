// One row per record for a spreadsheet: index, time stamp, movement, and
// the interval from the record before (empty on the first row, negative for
// a step back). Lines end with LF on every system.
#pragma once

#include <string>

#include "mouse_log/mouse_log.h"

namespace mousewav {

inline constexpr char kCsvHeader[] = "index,time_ms,vx,vy,interval_ms\n";

std::string format_csv(const MouseLog& log);

}  // namespace mousewav
