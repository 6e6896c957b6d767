// What every figure, form and plot of mousestat is computed from: a stream
// of motion reports and the resolution of their stamps. A mouse log is a
// stream whose stamps are whole milliseconds (its record at t ms is a
// report at t * 1000 us); a reports file is one whose stamps are whole
// microseconds. The figures count time in ticks of the resolution, so that
// a log's are whole milliseconds, as mousewav reads them.
#pragma once

#include <climits>
#include <cstdint>
#include <span>

#include "mouse_log/reports_file.h"

namespace mousewav {

inline constexpr std::int64_t kLogResolutionUs = 1000;
inline constexpr std::int64_t kReportsResolutionUs = 1;

struct Stream {
    std::span<const Report> reports;  // in file order, times in microseconds
    std::int64_t resolution_us;       // one tick of the stamps
};

// next - before in microseconds; where that does not fit 64 bits (stamps
// that no recording has, but a file may hold), the greatest or least value,
// a rest or a step back.
inline std::int64_t interval_between(std::int64_t before, std::int64_t next) {
    std::int64_t interval = 0;
    if (__builtin_sub_overflow(next, before, &interval)) {
        return next > before ? INT64_MAX : INT64_MIN;
    }
    return interval;
}

// next - before for next >= before, in microseconds as an unsigned number,
// which any two stamps of 64 bits fit.
inline std::uint64_t length_between(std::int64_t before, std::int64_t next) {
    return static_cast<std::uint64_t>(next) - static_cast<std::uint64_t>(before);
}

// The unit the forms write a stream's times in: its tick, milliseconds for
// a log's stamps and microseconds for finer ones.
struct TimeUnit {
    std::int64_t us;   // microseconds in one unit
    const char* name;  // "ms" or "us"
};

constexpr TimeUnit unit_of(std::int64_t resolution_us) {
    return resolution_us >= kLogResolutionUs ? TimeUnit{1000, "ms"} : TimeUnit{1, "us"};
}

}  // namespace mousewav
