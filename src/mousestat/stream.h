// What every figure, form and plot of mousestat is computed from: a stream
// of motion reports and the resolution of their stamps. A mouse log is a
// stream whose stamps are whole milliseconds (its record at t ms is a
// report at t * 1000 us); a reports file is one whose stamps are whole
// microseconds. The figures count time in ticks of the resolution, so that
// a log's are whole milliseconds, as mousewav reads them.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>

#include "mouse_log/mouse_log.h"
#include "mouse_log/reports_file.h"

namespace mousewav {

inline constexpr std::int64_t kLogResolutionUs = 1000;
inline constexpr std::int64_t kReportsResolutionUs = 1;

struct Stream {
    std::span<const Report> reports;  // in file order, times in microseconds
    std::int64_t resolution_us;       // one tick of the stamps
};

// The time in microseconds and the movement of a report, or of a log's
// record as a report: for the walks that read a log's records as they are.
inline std::int64_t time_us_of(const Report& report) { return report.time_us; }
inline std::int64_t dx_of(const Report& report) { return report.dx; }
inline std::int64_t dy_of(const Report& report) { return report.dy; }
inline std::int64_t time_us_of(const MouseRecord& record) {
    return std::int64_t{record.time_ms} * kLogResolutionUs;
}
inline std::int64_t dx_of(const MouseRecord& record) { return record.vx; }
inline std::int64_t dy_of(const MouseRecord& record) { return record.vy; }

// A log's record as a report, in microseconds.
inline Report report_of(const MouseRecord& record) {
    return Report{time_us_of(record), dx_of(record), dy_of(record)};
}

// A stream's reports in file order, as they are kept: reports, or a log's
// records, so that a log's reports need never all be kept. A walk takes
// them as kept (a walk made for either kind reads a record through
// time_us_of, dx_of and dy_of), or as reports a piece at a time.
class ReportsAsKept {
public:
    explicit ReportsAsKept(std::span<const Report> reports) : reports_(reports) {}
    explicit ReportsAsKept(std::span<const MouseRecord> records) : records_(records) {}

    // Gives them to take as they are kept, in one span of reports or of
    // records; nothing where there are none.
    template <class Take>
    void as_kept(Take take) const {
        if (!reports_.empty()) take(reports_);
        if (!records_.empty()) take(records_);
    }

    // Gives them to take as reports, a piece at a time, none of them empty:
    // kept reports in one piece, a log's records turned into reports
    // through a buffer of the walk's own (48 KB, written again for each).
    template <class Take>
    void each(Take take) const {
        if (!reports_.empty()) take(reports_);
        if (records_.empty()) return;
        constexpr std::size_t kPieceReports = 2048;
        const auto piece = std::make_unique_for_overwrite<Report[]>(kPieceReports);
        for (std::size_t at = 0; at < records_.size(); at += kPieceReports) {
            const std::size_t count = std::min(kPieceReports, records_.size() - at);
            Report* next = piece.get();
            for (const MouseRecord& record : records_.subspan(at, count)) {
                *next++ = report_of(record);
            }
            take(std::span<const Report>{piece.get(), count});
        }
    }

private:
    std::span<const Report> reports_;
    std::span<const MouseRecord> records_;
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
