// The geometry of the page's plots, apart from their drawing: which pixel
// column a time falls in, the minimum and maximum of each column, round
// tick values for an axis, and the path of the mouse on a grid of cells. A
// long recording is drawn per pixel column or per cell, so the page's size
// does not grow with it.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "mouse_log/reports_file.h"
#include "mousestat/figures/time_columns.h"
#include "mousestat/stream.h"

namespace mousewav {

// The least and greatest value that fell in one column; empty when none did.
struct ColumnBand {
    bool filled;
    std::int64_t low;
    std::int64_t high;
};

// value rounded to the nearest whole number, halves away from 0, as
// std::llround gives it, without a call for each of the page's many values.
inline std::int64_t nearest_whole(double value) {
    // Below 2^62 the part after the point is exact.
    if (!(std::fabs(value) < 0x1p62)) return std::llround(value);
    auto whole = static_cast<std::int64_t>(value);  // toward 0
    const double fraction = value - static_cast<double>(whole);
    if (fraction >= 0.5) {
        ++whole;
    } else if (fraction <= -0.5) {
        --whole;
    }
    return whole;
}

// Adds value to its column's band.
inline void add_to_band(ColumnBand& band, std::int64_t value) {
    if (!band.filled) {
        band = ColumnBand{true, value, value};
        return;
    }
    band.low = std::min(band.low, value);
    band.high = std::max(band.high, value);
}

// A value that goes to a band as it is.
struct AsItIs {
    std::int64_t operator()(std::int64_t value) const { return value; }
};

// Fills bands from values that mostly come column by column, as a stream's
// do: the least and greatest value of the column at hand are kept aside,
// without a flag so that adding one takes no branch, and added to their
// column's band when the values move to another column and at finish().
// Values of another kind (a speed in a double) go to the band as
// shown(value), worked out for those two alone: shown must keep the order
// of any two values, as scaling and rounding do, so that the band is the
// one of every value shown.
template <typename Value = std::int64_t, typename Shown = AsItIs>
class BandFiller {
public:
    explicit BandFiller(std::vector<ColumnBand>& bands, Shown shown = {})
        : bands_(bands), shown_(shown) {}

    // The column of the values from now on.
    void move_to(std::uint32_t column) {
        if (column != at_) {
            finish();
            at_ = column;
        }
    }

    // A value of the column at hand.
    void add(Value value) {
        low_ = std::min(low_, value);
        high_ = std::max(high_, value);
    }

    void add(std::uint32_t column, Value value) {
        move_to(column);
        add(value);
    }

    // Adds the values kept aside to their column's band.
    void finish() {
        if (low_ <= high_) {  // else none was added
            add_to_band(bands_[at_], shown_(low_));
            add_to_band(bands_[at_], shown_(high_));
        }
        low_ = std::numeric_limits<Value>::max();
        high_ = std::numeric_limits<Value>::lowest();
    }

private:
    std::vector<ColumnBand>& bands_;
    Shown shown_;
    std::uint32_t at_ = 0;
    Value low_ = std::numeric_limits<Value>::max();
    Value high_ = std::numeric_limits<Value>::lowest();
};

// The least and greatest cumulative position of the reports, the start 0, 0
// included, and the last one, where the path ends.
struct PathExtent {
    double min_x;
    double max_x;
    double min_y;
    double max_y;
    double end_x;
    double end_y;
};

// Which intervals the jitter plot draws, and from what: each moving
// interval of least to most microseconds, as its deviation from period_us in
// tenths of a microsecond.
struct DeviationRule {
    std::uint64_t least;
    std::uint64_t most;
    double period_us;
};

// The bands of the plots over time, from one walk over the reports: each
// report's dx and dy in the column of its time, and each interval t[i] -
// t[i-1] in microseconds (steps back left out) in the column of t[i], and
// where a rule is given its deviation; and on the way the path's extent.
struct TimeBands {
    std::vector<ColumnBand> dx;
    std::vector<ColumnBand> dy;
    std::vector<ColumnBand> intervals;
    std::vector<ColumnBand> deviations;  // empty without a rule
    PathExtent extent;
};
TimeBands time_bands(const ReportsAsKept& motions, const TimeSpan& span, std::uint32_t columns,
                     const std::optional<DeviationRule>& rule = {});

// Round ticks of an axis that shows at least low to high: multiples of a
// step of 1, 2 or 5 times a power of ten, the first at or below low, the
// last at or above high, at most about target + 1 of them. low <= high.
std::vector<std::int64_t> axis_ticks(std::int64_t low, std::int64_t high, std::uint32_t target);

// The same for an axis of fractions (a step may be 0.01), with the decimals
// that its labels need.
struct FractionTicks {
    std::vector<double> values;
    int decimals;
};
// The farthest value an axis reaches either way, about 1.1e15: its ticks,
// also scaled to whole units of a fraction, stay far inside 64 bits, and a
// value further out (counts near the ends of 64 bits) is drawn at its edge.
inline constexpr std::int64_t kFarthestAxisValue = std::int64_t{1} << 50;

FractionTicks fraction_ticks(double low, double high, std::uint32_t target);

// The cells a path visits on a square grid of side cells, counts_per_cell
// counts to a cell, its start (position 0, 0) at cell (origin_x, origin_y);
// x to the right and y down. Consecutive positions are joined. extent is
// the path's, as time_bands finds it for the same motions: where it lies
// on the grid, so does every position, which are then found without a
// test for each.
struct PathGrid {
    std::uint32_t side;
    std::vector<std::uint8_t> visited;  // row by row, 1 where visited
};
PathGrid path_grid(const ReportsAsKept& motions, const PathExtent& extent, std::uint32_t side,
                   double counts_per_cell, double origin_x, double origin_y);

// The grid of cells twice as large: each visited when any of its four was.
PathGrid coarser(const PathGrid& grid);


}  // namespace mousewav
