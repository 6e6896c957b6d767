/*
 * Reduces a log to what a plot can show. movement_bands and interval_bands walk the records once,
 * map each time stamp to a pixel column with column_of and widen that column's band with
 * add_to_band. Both scale by greatest_time_stamp, so a column means the same time in either
 * result. axis_ticks works apart from the log, on a plain range of values.
 */
#include "report/plot.h"

#include <algorithm>

namespace mousewav {

// The product and the + 1 are taken in 64 bits: in 32 bits the product could wrap, and a last_time
// of 4294967295 would make the divisor 0. With last_time 999 and 760 columns, t = 999 gives 759240
// / 1000 = 759, the last column.
std::uint32_t column_of(std::uint32_t t, std::uint32_t last_time, std::uint32_t columns) {
    return static_cast<std::uint32_t>(std::uint64_t{t} * columns / (std::uint64_t{last_time} + 1));
}

void add_to_band(ColumnBand& band, std::int32_t value) {
    if (!band.filled) {
        // The first value sets both ends. Widening from the initial zeros instead would turn the
        // values 5 and 7 into a band of 0 to 7.
        band = ColumnBand{true, value, value};
        return;
    }
    band.low = std::min(band.low, value);
    band.high = std::max(band.high, value);
}

std::uint32_t greatest_time_stamp(const MouseLog& log) {
    std::uint32_t greatest = 0;
    const std::uint32_t count = record_count(log);
    for (std::uint32_t i = 0; i < count; ++i) greatest = std::max(greatest, log.records[i].time_ms);
    return greatest;
}

MovementBands movement_bands(const MouseLog& log, std::uint32_t columns) {
    MovementBands bands{std::vector<ColumnBand>(columns), std::vector<ColumnBand>(columns)};
    // The greatest stamp, not the last, keeps every column index below columns even when the log
    // steps back.
    const std::uint32_t last = greatest_time_stamp(log);
    const std::uint32_t count = record_count(log);
    for (std::uint32_t i = 0; i < count; ++i) {
        const MouseRecord& record = log.records[i];
        const std::uint32_t column = column_of(record.time_ms, last, columns);
        add_to_band(bands.vx[column], record.vx);
        add_to_band(bands.vy[column], record.vy);
    }
    return bands;
}

std::vector<ColumnBand> interval_bands(const MouseLog& log, std::uint32_t columns) {
    std::vector<ColumnBand> bands(columns);
    const std::uint32_t last = greatest_time_stamp(log);
    const std::uint32_t count = record_count(log);
    // Starts at 1 because the first record has no predecessor; a log of one record leaves all
    // bands unfilled.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t t = log.records[i].time_ms;
        const std::uint32_t before = log.records[i - 1].time_ms;
        if (t < before) continue;  // a step back is not an interval
        add_to_band(bands[column_of(t, last, columns)], static_cast<std::int32_t>(t - before));
    }
    return bands;
}

std::vector<std::int64_t> axis_ticks(std::int64_t low, std::int64_t high, std::uint32_t target) {
    // The smallest round step that covers the span in target steps.
    const std::int64_t span = std::max<std::int64_t>(high - low, 1);
    std::int64_t step = 1;
    // Tries 1, 2, 5, 10, 20, 50 and so on. For -3 to 47 with target 5 the span is 50, so 5 is too
    // small (25) and 10 fits; the ticks then run from -10 to 50. target must be at least 1, or no
    // step would ever fit.
    for (std::int64_t power = 1;; power *= 10) {
        const std::int64_t candidates[] = {power, 2 * power, 5 * power};
        const auto found = std::find_if(std::begin(candidates), std::end(candidates),
                                        [&](std::int64_t s) { return s * target >= span; });
        if (found != std::end(candidates)) {
            step = *found;
            break;
        }
    }
    // Floor and ceiling to multiples of step, for negative values too.
    const std::int64_t first = (low >= 0 ? low / step : -((-low + step - 1) / step)) * step;
    // Integer division drops the fraction towards zero, which already is the ceiling for a
    // negative high: -7 with step 5 gives -5.
    const std::int64_t last = (high >= 0 ? (high + step - 1) / step : -(-high / step)) * step;
    std::vector<std::int64_t> ticks;
    for (std::int64_t tick = first; tick <= last; tick += step) ticks.push_back(tick);
    // Happens when low equals high on a multiple of step: 0 to 0 yields the single tick 0, and 1
    // is added.
    if (ticks.size() < 2) ticks.push_back(first + step);  // an axis needs two ends
    return ticks;
}

}  // namespace mousewav
