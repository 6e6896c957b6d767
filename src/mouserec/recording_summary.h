// What mouserec tells the person recording: a status line while it runs
// and the summary at the end, the same text on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "mouserec/recording.h"

namespace mousewav::record {

// The failure when the recording ends before anything moved.
inline constexpr char kNothingMovedText[] = "nothing moved before the recording ended; nothing was written";

// Why the recording ended, in words: "Ctrl+C or SIGTERM", "the log is full
// (32,768 records)" ...
std::string stop_reason_text(StopReason reason, const RecordingLimits& limits);

// How the summary's lines are laid out: values in one column, for a
// terminal's fixed-width font, or "label: value" with one space, for a
// message box's proportional font.
enum class SummaryLayout { aligned, one_space };

// The summary after a recording, lines ending in "\n": device, records,
// duration, reports per second while moving, dropped gaps (with a warning
// when there are any), clamped, skipped, steps back, absolute and batched
// reports, why it stopped, the log written and the reports file (where
// reports_name is not empty), and how to convert a log that mousewav would
// not find as it is. Names are shown with control characters escaped.
std::string summary_text(const Recording& recording, const std::string& device_name,
                         const std::string& output_name, const std::string& reports_name = {},
                         SummaryLayout layout = SummaryLayout::aligned);

// Where the log called output_name is not what mousewav reads (a
// "mouse.bin" in the folder it starts in), how to convert it: one line
// without a line break; otherwise empty.
std::string conversion_hint(const std::string& output_name);

// What a live status shows: the reports so far, the device time since the
// first movement, the rate over the last moments and the records left.
struct StatusFacts {
    std::uint64_t reports;
    std::int64_t elapsed_ms;
    double reports_per_second;
    std::uint32_t records_left;
    bool moved;  // false: still waiting for the first movement
};

// The live rate of a status: reports per second between two updates.
struct LiveRate {
    std::uint64_t reports = 0;  // at the last update
    std::int64_t time_us = 0;   // of the last update; 0: none yet
    double per_second = 0.0;
};

// Takes the report count at now_us (any clock in microseconds) and returns
// the rate since the update before; 0 at the first.
double update_live_rate(LiveRate& rate, std::uint64_t reports, std::int64_t now_us);

// One status line without a line break, e.g.
// "USB Mouse: 1234 reports, 1.2 s, 1000/s, 31534 records left; Ctrl+C stops".
// stop_hint says how to stop on this platform.
std::string status_text(const std::string& device_name, const StatusFacts& facts,
                        const char* stop_hint);

}  // namespace mousewav::record
