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

std::uint32_t ColumnCursor::find(std::int64_t t) {
    column_ = column_of(t, span_, columns_);
    from_ = to_ = 0;
    const std::int64_t width = interval_between(span_.first_us, span_.last_us);
    // The times of a column, where the span has two times or more, and
    // column_of counts in whole numbers whose products stay inside 64 bits;
    // else every time is looked up.
    if (width <= 0 || width >= (std::int64_t{1} << 40) || columns_ > (1u << 20)) return column_;
    const std::int64_t columns = columns_;
    // The times first + u, 0 < u < width, with u * columns / (width + 1) ==
    // column are those with ceil(column (width + 1) / columns) <= u <
    // ceil((column + 1) (width + 1) / columns); the first column also takes
    // the times before the span, the last those after it. Each bound is kept
    // at most last, where column_of takes the last column, so that no sum
    // passes 64 bits.
    const auto least = [&](std::int64_t column) {
        return span_.first_us + std::min((column * (width + 1) + columns - 1) / columns, width);
    };
    from_ = column_ == 0 ? INT64_MIN : least(column_);
    to_ = column_ + 1 == columns_ ? INT64_MAX : least(column_ + 1);
    return column_;
}

}  // namespace mousewav
