#include "mouserec/recording.h"

#include <limits>

namespace mousewav::record {
namespace {

constexpr std::int64_t kMicrosecondsPerMs = 1000;
// A record's time is its report's time since time 0 rounded to the nearest
// millisecond, a half up: the first report lies on a poll, so every later
// poll lies near a whole millisecond, and rounding keeps a jitter of a few
// microseconds from splitting a steady interval across two milliseconds.
constexpr std::int64_t kHalfMs = kMicrosecondsPerMs / 2;
// From this time since time 0 on, a report rounds to 65,536 ms or later,
// which no record can hold.
constexpr std::int64_t kLogLimitUs = std::int64_t{kTimeStampLimit} * kMicrosecondsPerMs - kHalfMs;

// The record time of a report since_us (0 up to kLogLimitUs) after time 0.
std::uint32_t record_time_ms(std::int64_t since_us) {
    return static_cast<std::uint32_t>((since_us + kHalfMs) / kMicrosecondsPerMs);
}

constexpr std::int64_t kMinMove = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kMaxMove = std::numeric_limits<std::int16_t>::max();

// Sums of movements, exact unless they pass what 64 bits hold (which no
// device sends), and then held at the end of the range.
std::int64_t saturated_sum(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

bool out_of_range(std::int64_t move) { return move < kMinMove || move > kMaxMove; }

std::int16_t clamped(std::int64_t move) {
    return static_cast<std::int16_t>(move < kMinMove ? kMinMove : move > kMaxMove ? kMaxMove : move);
}

// The time since time 0, in microseconds, at which the recording ends:
// the --seconds limit where it comes first, else the log's own limit.
std::int64_t time_limit_us(const RecordingLimits& limits) {
    const std::int64_t own_limit = std::int64_t{limits.seconds} * 1'000'000;
    return limits.seconds != 0 && own_limit <= kLogLimitUs ? own_limit : kLogLimitUs;
}

StopReason limit_reason(const RecordingLimits& limits) {
    return time_limit_us(limits) < kLogLimitUs ? StopReason::seconds : StopReason::time_limit;
}

// The time since time 0 of a stamp, where the difference cannot overflow.
// Stamps come from a device or a dump and may be anything.
bool at_or_past_limit(const Recording& recording, std::int64_t time_us) {
    if (time_us < recording.start_us) return false;
    const auto since = static_cast<std::uint64_t>(time_us) - static_cast<std::uint64_t>(recording.start_us);
    return since >= static_cast<std::uint64_t>(time_limit_us(recording.limits));
}

bool log_full(const Recording& recording) { return recording.record_count == kMaxRecords; }

void append_record(Recording& recording, std::uint32_t time_ms, std::int64_t dx, std::int64_t dy) {
    recording.records[recording.record_count] = MouseRecord{time_ms, clamped(dx), clamped(dy)};
    ++recording.record_count;
    recording.merged_dx = dx;
    recording.merged_dy = dy;
    recording.last_record_clamped = false;
}

// Sums a report into the last record: the sums of the reports as they
// came stay exact in 64 bits, and the record holds them clamped. A merged
// record counts as clamped while its sum is beyond the range, so a sum
// that comes back into it counts no more.
void merge_into_last(Recording& recording, std::int64_t dx, std::int64_t dy) {
    MouseRecord& last = recording.records[recording.record_count - 1];
    recording.merged_dx = saturated_sum(recording.merged_dx, dx);
    recording.merged_dy = saturated_sum(recording.merged_dy, dy);
    last.vx = clamped(recording.merged_dx);
    last.vy = clamped(recording.merged_dy);
    ++recording.counts.merged;
    const bool now_clamped = out_of_range(recording.merged_dx) || out_of_range(recording.merged_dy);
    if (now_clamped && !recording.last_record_clamped) ++recording.counts.clamped_records;
    if (!now_clamped && recording.last_record_clamped) --recording.counts.clamped_records;
    recording.last_record_clamped = now_clamped;
}

// The device time from which a report no longer rounds to the last
// record's millisecond.
std::int64_t end_of_last_millisecond(const Recording& recording) {
    const std::int64_t last_ms = recording.records[recording.record_count - 1].time_ms;
    return recording.start_us + last_ms * kMicrosecondsPerMs + kHalfMs;
}

}  // namespace

void reserve_trail(ReportTrail& trail) {
    trail.reports.clear();
    trail.gaps_us.clear();
    trail.reports.reserve(kMaxReportRows);
    // Gaps are rare; where many come, the system loses reports anyway.
    trail.gaps_us.reserve(1024);
}

void start_recording(Recording& recording, const RecordingLimits& limits, ReportTrail* trail) {
    recording.record_count = 0;
    recording.limits = limits;
    recording.counts = RecordingCounts{};
    recording.stop = StopReason::none;
    recording.started = false;
    recording.start_us = 0;
    recording.last_us = 0;
    recording.merged_dx = 0;
    recording.merged_dy = 0;
    recording.last_record_clamped = false;
    recording.trail = trail;
}

bool add_report(Recording& recording, const Report& report) {
    if (!recording_goes_on(recording)) return false;
    RecordingCounts& counts = recording.counts;
    ++counts.reports;
    if (recording.started && at_or_past_limit(recording, report.time_us)) {
        stop_recording(recording, limit_reason(recording.limits));
        return false;
    }
    if (report.dx == 0 && report.dy == 0) {
        ++counts.skipped;
        return true;
    }
    if (!recording.started) {
        recording.started = true;
        recording.start_us = report.time_us;
        recording.last_us = report.time_us;
    }
    // A stamp earlier than the one before keeps the one before, so time
    // never steps back in the log.
    std::int64_t time_us = report.time_us;
    if (time_us < recording.last_us) {
        ++counts.steps_back;
        time_us = recording.last_us;
    }
    const std::int64_t interval = time_us - recording.last_us;
    // Below the limit checked above, so it rounds to less than 65,536.
    const std::uint32_t time_ms = record_time_ms(time_us - recording.start_us);
    const bool same_ms = recording.record_count > 0 &&
                         recording.records[recording.record_count - 1].time_ms == time_ms;
    // With --merge a full log still takes the reports of its last
    // millisecond; the first of a later one ends it, not recorded.
    if (log_full(recording) && !(recording.limits.merge && same_ms)) {
        stop_recording(recording, StopReason::record_limit);
        return false;
    }
    if (interval <= kLongestMovingIntervalUs && counts.motion_reports > 0) {
        ++counts.moving_intervals;
        counts.moving_us += interval;
    }
    recording.last_us = time_us;
    ++counts.motion_reports;
    if (out_of_range(report.dx) || out_of_range(report.dy)) ++counts.clamped_reports;
    if (recording.trail != nullptr) recording.trail->reports.push_back(report);

    if (recording.limits.merge && same_ms) {
        merge_into_last(recording, report.dx, report.dy);
    } else {
        append_record(recording, time_ms, report.dx, report.dy);
    }
    if (log_full(recording) && !recording.limits.merge) {
        stop_recording(recording, StopReason::record_limit);
        return false;
    }
    if (recording.trail != nullptr && recording.trail->reports.size() == kMaxReportRows) {
        stop_recording(recording, StopReason::report_limit);
        return false;
    }
    return true;
}

void count_dropped_gap(Recording& recording, std::int64_t time_us) {
    if (!recording_goes_on(recording)) return;
    ++recording.counts.dropped_gaps;
    ReportTrail* trail = recording.trail;
    if (trail != nullptr && trail->gaps_us.size() < kMaxGapStamps) trail->gaps_us.push_back(time_us);
}

void count_absolute_report(Recording& recording) {
    if (recording_goes_on(recording)) ++recording.counts.absolute;
}

void count_batched_reports(Recording& recording, std::uint64_t count) {
    if (recording_goes_on(recording)) recording.counts.batched += count;
}

void stop_recording(Recording& recording, StopReason reason) {
    if (recording.stop != StopReason::none) return;
    recording.stop = log_full(recording) && reason != StopReason::report_limit ? StopReason::record_limit : reason;
}

std::int64_t end_time_us(const Recording& recording) {
    if (!recording.started) return std::numeric_limits<std::int64_t>::max();
    const std::int64_t limit = time_limit_us(recording.limits);
    if (recording.start_us > std::numeric_limits<std::int64_t>::max() - limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Before the log's limit, so it cannot overflow either.
    if (log_full(recording)) return end_of_last_millisecond(recording);
    return recording.start_us + limit;
}

StopReason time_limit_at(const Recording& recording, std::int64_t now_us) {
    if (!recording.started) return StopReason::none;
    if (at_or_past_limit(recording, now_us)) return limit_reason(recording.limits);
    if (log_full(recording) && now_us >= end_of_last_millisecond(recording)) return StopReason::record_limit;
    return StopReason::none;
}

double reports_per_second_moving(const RecordingCounts& counts) {
    if (counts.moving_us <= 0) return 0.0;
    return static_cast<double>(counts.moving_intervals) * 1e6 / static_cast<double>(counts.moving_us);
}

}  // namespace mousewav::record
