// The reports file that mouserec writes beside the log: every motion
// report of the recording in microseconds, in the format of
// mouse_log/reports_file.h. Portable: the platform layer says what it
// knows of the device and the clocks, this file writes the text.
#pragma once

#include <cstdint>
#include <string>

#include "mouserec/recording.h"

namespace mousewav::record {


// The metadata of a reports file that the recording itself does not hold;
// empty where the platform cannot know it (a dump or a pipe has no device
// name and no wall-clock start).
struct ReportsFacts {
    std::string program;    // name and version: "mouserec 1.4.0"
    std::string device;     // its name
    std::string device_id;  // bus, vendor and product; the raw input device name
    std::string clock;      // what the stamps are on
    std::string started;    // the wall-clock time of time 0, as iso8601_utc gives it
};

// The clock of a dump or pipe, whose stamps are its own.
inline constexpr char kStreamClock[] = "the input's own stamps (a dump or pipe)";

// A time in microseconds since 1970-01-01 00:00 UTC in ISO 8601, to the
// microsecond: "2026-12-24T05:10:42.123456Z".
std::string iso8601_utc(std::int64_t unix_us);

// How the stopped line names a reason: "user", "record_limit" ...
const char* stop_reason_key(StopReason reason);

// The metadata of the reports file of recording, which has started: every
// key of the format with its value, in kReportsKeys order, and the gaps kept,
// each relative to the recording's time 0.
ReportsMetadata reports_metadata(const Recording& recording, const ReportTrail& trail,
                                 const ReportsFacts& facts);

// The whole text of the reports file of recording, which has started:
// the version line, the metadata lines in kReportsKeys order, a gap_at_us
// line per gap kept, the header row and one row per report of trail,
// each time relative to the recording's time 0.
std::string reports_file_text(const Recording& recording, const ReportTrail& trail,
                              const ReportsFacts& facts);

}  // namespace mousewav::record
