#include "mousestat/figures/time_columns.h"

#include <algorithm>
#include <climits>

namespace mousewav {

TimeSpan time_span(std::span<const Report> motions) {
    TimeSpan span{motions.front().time_us, motions.front().time_us};
    for (const Report& motion : motions) {
        span.first_us = std::min(span.first_us, motion.time_us);
        span.last_us = std::max(span.last_us, motion.time_us);
    }
    return span;
}

ColumnTimes column_times(std::uint32_t column, const TimeSpan& span, std::uint32_t columns) {
    const std::int64_t width = interval_between(span.first_us, span.last_us);
    // Where the span has two times or more, and column_of counts in whole
    // numbers whose products stay inside 64 bits; else none.
    if (width <= 0 || width >= (std::int64_t{1} << 40) || columns > (1u << 20)) return {0, 0};
    const std::int64_t count = columns;
    // The times first + u, 0 < u < width, with u * columns / (width + 1) ==
    // column are those with ceil(column (width + 1) / columns) <= u <
    // ceil((column + 1) (width + 1) / columns); the first column also takes
    // the times before the span, the last those after it. Each bound is kept
    // at most last, where column_of takes the last column, so that no sum
    // passes 64 bits.
    const auto least = [&](std::int64_t at) {
        return span.first_us + std::min((at * (width + 1) + count - 1) / count, width);
    };
    return {column == 0 ? INT64_MIN : least(column),
            column + 1 == columns ? INT64_MAX : least(std::int64_t{column} + 1)};
}

std::uint32_t ColumnCursor::find(std::int64_t t) {
    column_ = column_of(t, span_, columns_);
    const ColumnTimes times = column_times(column_, span_, columns_);
    from_ = times.from_us;
    to_ = times.to_us;
    return column_;
}

}  // namespace mousewav
