// The pixel columns of the page's plots over time, which the figures fill
// too: which column a time falls in, over the times a stream spans. A long
// recording is drawn per pixel column, so the page's size does not grow
// with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "mouse_log/reports_file.h"
#include "mousestat/stream.h"

namespace mousewav {

inline constexpr std::uint32_t kPlotColumns = 760;  // pixel columns of a plot's area

// The times that the columns share, first_us to last_us included.
struct TimeSpan {
    std::int64_t first_us;
    std::int64_t last_us;
};

// The column of time t when first to last share columns columns evenly:
// (t - first) * columns / (last - first + 1), from 0 to columns - 1, and
// clamped to them for a time outside.
inline std::uint32_t column_of(std::int64_t t, const TimeSpan& span, std::uint32_t columns) {
    if (t <= span.first_us) return 0;
    if (t >= span.last_us) return columns - 1;
    const std::int64_t width = interval_between(span.first_us, span.last_us);
    if (width < (std::int64_t{1} << 40)) {
        // Exactly, in whole numbers: at most 2^40 times the columns.
        return static_cast<std::uint32_t>((t - span.first_us) * std::int64_t{columns} / (width + 1));
    }
    // Stamps far apart, as no recording has them: near enough.
    const double share = (static_cast<double>(t) - static_cast<double>(span.first_us)) /
                         (static_cast<double>(span.last_us) - static_cast<double>(span.first_us) + 1);
    return std::min(columns - 1, static_cast<std::uint32_t>(share * columns));
}

// The times that column_of puts in column of columns, from_us included to
// to_us left out, where it counts them in whole numbers (a span of two
// times or more, less than 2^40 us wide, and at most 2^20 columns); else
// none, from_us == to_us.
struct ColumnTimes {
    std::int64_t from_us;
    std::int64_t to_us;
};
ColumnTimes column_times(std::uint32_t column, const TimeSpan& span, std::uint32_t columns);

// column_of for times that mostly come in time order, as a stream's do:
// the times of the last column found are kept, and a time among them takes
// two comparisons instead of a division.
class ColumnCursor {
public:
    ColumnCursor(const TimeSpan& span, std::uint32_t columns) : span_(span), columns_(columns) {}

    std::uint32_t operator()(std::int64_t t) {
        if (t >= from_ && t < to_) return column_;
        return find(t);
    }

private:
    std::uint32_t find(std::int64_t t);

    TimeSpan span_;
    std::uint32_t columns_;
    std::uint32_t column_ = 0;
    std::int64_t from_ = 0;  // [from_, to_): times of column_; none yet
    std::int64_t to_ = 0;
};

// The least and the greatest time of motions, which holds at least one.
TimeSpan time_span(std::span<const Report> motions);

}  // namespace mousewav
