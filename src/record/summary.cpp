/*
 * Words the results and progress of a recording: the closing summary, the reason it stopped and
 * the live status line. The summary grows in one string, line by aligned line, with small helpers
 * turning counts, durations and rates into text. The live rate is the only state carried between
 * calls, in a struct that the caller keeps and passes to each update.
 */
#include "record/summary.h"

#include <cinttypes>
#include <cstdio>

namespace mousewav::record {
namespace {

// One aligned line: "label:" padded to the same column for every line.
void add_line(std::string& text, const char* label, const std::string& value) {
    // Only the label goes through the fixed buffer: padded to 18 characters plus a space, it makes
    // values start at the 20th. A longer label would push its value to the right; a long value is
    // never cut.
    char line[64];
    std::snprintf(line, sizeof line, "%-18s ", label);
    text += line;
    text += value;
    text += '\n';
}

std::string number(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so 24 bytes leave room for the terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    return digits;
}

std::string seconds_text(std::int64_t microseconds) {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return digits;
}

std::string rate_text(double per_second) {
    // Zero or less stands for no measurable rate, so it is put in words instead of printed as 0.0.
    if (per_second <= 0.0) return "unknown (no two reports close enough)";
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.1f", per_second);
    return digits;
}

}  // namespace

std::string stop_reason_text(StopReason reason, const RecordingLimits& limits) {
    switch (reason) {
        case StopReason::none:
            return "still recording";
        case StopReason::user:
            return "stopped by the user";
        case StopReason::seconds:
            return "--seconds " + number(limits.seconds) + " reached";
        case StopReason::time_limit:
            return "65,536 ms reached, the longest a log can hold";
        case StopReason::record_limit:
            return "the log is full (32,768 records)";
        case StopReason::end_of_input:
            return "end of the input";
        case StopReason::device_gone:
            return "the device went away";
        case StopReason::input_failed:
            return "reading the input failed";
    }
    // Reached by a value without a case above; leaving out a default label lets a compiler warn
    // when a new reason is not handled.
    return "unknown";
}

std::string summary_text(const Recording& recording, const std::string& device_name,
                         const std::string& output_name) {
    const RecordingCounts& counts = recording.counts;
    std::string text;
    add_line(text, "device:", device_name);
    add_line(text, "records written:", number(recording.record_count) + " of " + number(kMaxRecords));
    add_line(text, "duration:", seconds_text(duration_us(recording)));
    add_line(text, "reports/s moving:", rate_text(reports_per_second_moving(counts)));
    add_line(text, "reports:", number(counts.reports) + ", " + number(counts.motion_reports) +
                                   " with movement" +
                                   (recording.limits.merge
                                        ? ", " + number(counts.merged) + " merged into the record before"
                                        : std::string()));
    add_line(text, "dropped gaps:", number(counts.dropped_gaps));
    add_line(text, "clamped:", number(counts.clamped_reports) + " reports, " +
                                   number(counts.clamped_records) + " merged records");
    add_line(text, "skipped:", number(counts.skipped) + " without movement, " +
                                   number(counts.absolute) + " absolute");
    add_line(text, "steps back:", number(counts.steps_back));
    add_line(text, "batched:", number(counts.batched) + " reports sharing a time stamp");
    add_line(text, "stopped:", stop_reason_text(recording.stop, recording.limits));
    add_line(text, "file written:", output_name);
    if (counts.dropped_gaps > 0) {
        text += "warning: the system lost reports in " + number(counts.dropped_gaps) +
                (counts.dropped_gaps == 1 ? " place" : " places") +
                "; the log misses reports there\n";
    }
    return text;
}

// The first call only stores a baseline, since a time_us of 0 means no sample yet. Later calls
// divide the growth by the time passed: 100 reports at 1,000,000 us and 225 at 1,250,000 us give
// 125 * 1e6 / 250,000 = 500 per second. If the clock has not advanced or the count fell, the old
// rate is kept, but the baseline still moves to the new sample.
double update_live_rate(LiveRate& rate, std::uint64_t reports, std::int64_t now_us) {
    if (rate.time_us != 0 && now_us > rate.time_us && reports >= rate.reports) {
        rate.per_second = static_cast<double>(reports - rate.reports) * 1e6 /
                          static_cast<double>(now_us - rate.time_us);
    }
    rate.reports = reports;
    rate.time_us = now_us;
    return rate.per_second;
}

std::string status_text(const std::string& device_name, const StatusFacts& facts,
                        const char* stop_hint) {
    if (!facts.moved) return "move the mouse you want to record; " + std::string(stop_hint);
    // device_name and stop_hint are joined outside this buffer, so their length cannot cut the
    // line short.
    char line[160];
    std::snprintf(line, sizeof line, ": %" PRIu64 " reports, %.1f s, %.0f/s, %" PRIu32
                  " records left; ", facts.reports, static_cast<double>(facts.elapsed_ms) / 1e3,
                  facts.reports_per_second, facts.records_left);
    return device_name + line + stop_hint;
}

}  // namespace mousewav::record
