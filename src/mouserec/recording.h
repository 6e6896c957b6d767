// What a recording is, whatever device it comes from: reports in, records
// of the mouse log out, and the counts that the summary gives.
//
// A report is everything a device sends between two synchronisation
// points, already summed per axis. Time 0 is the first motion report; a
// record's time_ms is the device time since then rounded to the nearest
// whole millisecond (a half up), from the reports' microsecond stamps;
// --merge merges the reports that round to one millisecond, and a report
// that rounds to 65,536 ms or later ends the recording. The recording knows
// no device and no clock of its own: the platform layer hands it reports,
// gaps and the reason it stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "mouse_log/mouse_log.h"
#include "mouse_log/reports_file.h"
#include "polling/polling_rules.h"

namespace mousewav::record {

// A report handed in (Report, of the reports file's format) holds its
// device time stamp in microseconds (any origin, the same for every report
// of a recording) and its summed movement.

// Why a recording ended. none: it goes on.
enum class StopReason {
    none,
    user,          // Ctrl+C, SIGTERM, Esc or the window closed
    seconds,       // the --seconds limit: a report at or past it is not recorded
    time_limit,    // a report that rounds to 65,536 ms or later, which no record can hold
    record_limit,  // the 32,768th record, which is recorded (with --merge, with
                   // every report of its millisecond)
    report_limit,  // the last row the reports kept beside the log can hold, which is recorded
    end_of_input,  // a dump or pipe ended
    device_gone,   // the device was unplugged
    input_failed,  // reading the device or stream failed otherwise
};

struct RecordingLimits {
    std::uint32_t seconds = 0;  // after the first motion report; 0: no limit of its own
    bool merge = false;         // reports of the same millisecond become one record
};

struct RecordingCounts {
    std::uint64_t reports = 0;          // every report handed in, motion or not
    std::uint64_t motion_reports = 0;   // recorded as a record of their own or merged
    std::uint64_t merged = 0;           // of those, merged into the record before
    std::uint64_t skipped = 0;          // no movement on either axis (buttons, wheel)
    std::uint64_t clamped_reports = 0;  // a report's own sum beyond -32,768..32,767
    std::uint64_t clamped_records = 0;  // a merged record's sum beyond it
    std::uint64_t steps_back = 0;       // stamped earlier than the motion report before
    std::uint64_t dropped_gaps = 0;     // places where the system lost reports
    std::uint64_t absolute = 0;         // skipped: absolute positions (tablets, remote desktops)
    std::uint64_t batched = 0;          // arrived in a batch sharing one time stamp
    // Reports per second while moving: intervals between consecutive motion
    // reports of at most kLongestMovingIntervalUs, their number and their sum.
    std::uint64_t moving_intervals = 0;
    std::int64_t moving_us = 0;
};

// Every motion report of a recording as the device sent it, for the
// reports file beside the log: its own stamp and its movement before
// clamping and before --merge, and where the system lost reports. The rows
// are reserved for kMaxReportRows before recording starts, so that keeping
// a report never reallocates between two reads of the device.
struct ReportTrail {
    std::vector<Report> reports;
    std::vector<std::int64_t> gaps_us;  // device stamps of the places reports were lost
};

// Gap stamps kept at most; more gaps are counted, but not placed.
inline constexpr std::size_t kMaxGapStamps = kMaxGapLines;  // as many as a reports file holds

// Clears trail and reserves its rows.
void reserve_trail(ReportTrail& trail);

// The whole state of one recording, records included: 256 KiB, so a
// program keeps it in static storage.
struct Recording {
    MouseRecord records[kMaxRecords];
    std::uint32_t record_count;
    RecordingLimits limits;
    RecordingCounts counts;
    StopReason stop;
    bool started;                // a motion report has come
    std::int64_t start_us;       // the stamp of the first motion report: time 0
    std::int64_t last_us;        // the latest stamp of a motion report so far
    std::int64_t merged_dx;      // the last record's movement before clamping
    std::int64_t merged_dy;
    bool last_record_clamped;    // counted in clamped_records now
    ReportTrail* trail;          // null: no reports kept beside the log
};

// Clears recording and starts it with limits. Every motion report that the
// log takes goes into trail too, where one is given (reserved already);
// a trail that is full stops the recording.
void start_recording(Recording& recording, const RecordingLimits& limits,
                     ReportTrail* trail = nullptr);

// Takes one report. A motion report becomes a record or is merged into the
// last one; a report without movement is counted as skipped; a report at
// or past a time limit stops the recording without being recorded. Does
// nothing once the recording has stopped. Returns true while it goes on.
bool add_report(Recording& recording, const Report& report);

// Counts a place where the system lost reports, at device time time_us.
void count_dropped_gap(Recording& recording, std::int64_t time_us);

// Counts a report skipped because it holds an absolute position.
void count_absolute_report(Recording& recording);

// Counts reports that arrived together under one time stamp.
void count_batched_reports(Recording& recording, std::uint64_t count);

// Ends the recording for reason, unless it has ended already. A full log
// (with --merge, still taking the reports of its last millisecond) ends
// for record_limit, whatever ends its last millisecond.
void stop_recording(Recording& recording, StopReason reason);

inline bool recording_goes_on(const Recording& recording) {
    return recording.stop == StopReason::none;
}

inline std::uint32_t records_left(const Recording& recording) {
    return kMaxRecords - recording.record_count;
}

// The device time at which the recording ends by its time limits
// (--seconds, or the time that rounds to 65,536 ms after time 0; with
// --merge and a full log, the time from which a report no longer rounds to
// the last record's millisecond), for a platform layer that waits
// with a timeout; the largest int64 before the first motion report.
std::int64_t end_time_us(const Recording& recording);

// The limit that a recording still going on has reached at device time
// now_us: seconds, time_limit, record_limit or none. A platform layer that
// sees no reports while the clock runs stops the recording with it.
StopReason time_limit_at(const Recording& recording, std::int64_t now_us);

// Reports per second while moving, from the counted intervals; 0 when none
// has been measured.
double reports_per_second_moving(const RecordingCounts& counts);

// The time from the first to the last motion report, in microseconds.
inline std::int64_t duration_us(const Recording& recording) {
    return recording.started ? recording.last_us - recording.start_us : 0;
}

}  // namespace mousewav::record
