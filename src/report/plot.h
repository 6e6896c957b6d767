// The geometry of the page's plots, apart from their drawing: which pixel
// column a time stamp falls in, the minimum and maximum of each column, and
// round tick values for an axis. A long log is drawn per pixel column, so
// the page's size does not grow with the log.
#pragma once

#include <cstdint>
#include <vector>

#include "mouse_log/mouse_log.h"

namespace mousewav {

inline constexpr std::uint32_t kPlotColumns = 760;  // pixel columns of a plot's area

// The least and greatest value that fell in one column; empty when none did.
struct ColumnBand {
    bool filled;
    std::int32_t low;
    std::int32_t high;
};

// The column of time stamp t when times 0 to last_time share columns columns
// evenly: t * columns / (last_time + 1), from 0 to columns - 1.
std::uint32_t column_of(std::uint32_t t, std::uint32_t last_time, std::uint32_t columns);

// Adds value to its column's band.
void add_to_band(ColumnBand& band, std::int32_t value);

struct MovementBands {
    std::vector<ColumnBand> vx;
    std::vector<ColumnBand> vy;
};

// The greatest time stamp of the log, which is the last one unless the log
// steps back.
std::uint32_t greatest_time_stamp(const MouseLog& log);

// Each record's vx and vy in the column of its time stamp, over 0 to
// greatest_time_stamp(log).
MovementBands movement_bands(const MouseLog& log, std::uint32_t columns);

// Each interval t[i] - t[i-1] (steps back left out) in the column of t[i].
std::vector<ColumnBand> interval_bands(const MouseLog& log, std::uint32_t columns);

// Round ticks of an axis that shows at least low to high: multiples of a
// step of 1, 2 or 5 times a power of ten, the first at or below low, the
// last at or above high, at most about target + 1 of them. low <= high.
std::vector<std::int64_t> axis_ticks(std::int64_t low, std::int64_t high, std::uint32_t target);

}  // namespace mousewav
