/*
 * Builds the English text that a person recording sees: the live status line, the final summary,
 * the stop reason and the hint for converting the log. summary_text works from a finished
 * Recording and adds one line per fact to a single string through add_line, with stop_reason_text
 * and conversion_hint supplying two of the pieces. Device and file names go through printable
 * before they are shown, while figures are formatted in small fixed buffers. The one state kept
 * between calls is the caller's LiveRate, which update_live_rate must receive again at each update
 * so that status_text can be given a current rate.
 */
#include "mouserec/recording_summary.h"

#include <cinttypes>
#include <cstdio>

#include "cli/display.h"
#include "mouse_log/mouse_log.h"

namespace mousewav::record {
namespace {

// One line: "label:" padded to the same column for every line, or
// followed by one space.
void add_line(std::string& text, SummaryLayout layout, const char* label, const std::string& value) {
    // Only the label goes through the fixed buffer; the value is appended to the string, so a long
    // path is never cut. Aligned values start after 19 characters, which holds for labels of up to
    // 18: "reports/s moving:" has 17.
    char line[64];
    std::snprintf(line, sizeof line, layout == SummaryLayout::aligned ? "%-18s " : "%s ", label);
    text += line;
    text += value;
    text += '\n';
}

// The largest 64-bit value has 20 digits, so 24 bytes hold it with its terminator.
std::string number(std::uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    return digits;
}

// Rounds to milliseconds: 1234567 becomes "1.235 s".
std::string seconds_text(std::int64_t microseconds) {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.3f s", static_cast<double>(microseconds) / 1e6);
    return digits;
}

// Where a name's folder ends; Windows takes both.
constexpr char kFolderSeparators[] = "/\\";

std::string rate_text(double per_second) {
    // Zero or less means that no rate could be measured, which is not the same as a slow mouse, so
    // words replace the figure.
    if (per_second <= 0.0) return "unknown (no two reports close enough)";
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.1f", per_second);
    return digits;
}

}  // namespace

std::string stop_reason_text(StopReason reason, const RecordingLimits& limits) {
    // There is no default label, so a compiler that warns about switches can point out a new
    // reason without a text; a value outside the enumeration falls through to "unknown". limits
    // matters only for the seconds case.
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
        case StopReason::report_limit:
            return "the reports file is full (2,097,152 reports)";
        case StopReason::end_of_input:
            return "end of the input";
        case StopReason::device_gone:
            return "the device went away";
        case StopReason::input_failed:
            return "reading the input failed";
    }
    return "unknown";
}

std::string conversion_hint(const std::string& output_name) {
    // The last separator of either kind counts: "logs\mouse.bin" and "logs/mouse.bin" both give
    // "mouse.bin". Without a separator the whole name is the file.
    const std::size_t slash = output_name.find_last_of(kFolderSeparators);
    const std::string file = slash == std::string::npos ? output_name : output_name.substr(slash + 1);
    const std::string shown = printable(output_name);
    // An exact comparison, upper and lower case included. A wrong file name is dealt with first,
    // because running in the log's folder would not help until it is renamed.
    if (file != kMouseLogName) {
        return "to convert it: mousewav reads only \"" + std::string(kMouseLogName) +
               "\" of the folder it runs in; rename or copy " + shown + " to \"" + kMouseLogName +
               "\" there first";
    }
    if (slash != std::string::npos) {
        return "to convert it: run mousewav in the folder of " + shown + "; it reads only \"" +
               kMouseLogName + "\" of the folder it runs in";
    }
    return {};
}

std::string summary_text(const Recording& recording, const std::string& device_name,
                         const std::string& output_name, const std::string& reports_name,
                         SummaryLayout layout) {
    const RecordingCounts& counts = recording.counts;
    std::string text;
    // Captures text and layout by reference, so each call adds to the same string in the same
    // layout.
    const auto line = [&](const char* label, const std::string& value) {
        add_line(text, layout, label, value);
    };
    line("device:", printable(device_name));
    line("records written:", number(recording.record_count) + " of " + number(kMaxRecords));
    line("duration:", seconds_text(duration_us(recording)));
    line("reports/s moving:", rate_text(reports_per_second_moving(counts)));
    // The merged figure appears only when merging was on; otherwise it would be a zero that says
    // nothing.
    line("reports:", number(counts.reports) + ", " + number(counts.motion_reports) + " with movement" +
                         (recording.limits.merge
                              ? ", " + number(counts.merged) + " merged into the record before"
                              : std::string()));
    line("dropped gaps:", number(counts.dropped_gaps));
    line("clamped:", counted(counts.clamped_reports, "report", "reports") + ", " +
                         counted(counts.clamped_records, "merged record", "merged records"));
    line("skipped:", number(counts.skipped) + " without movement, " + number(counts.absolute) + " absolute");
    line("steps back:", number(counts.steps_back));
    line("batched:", counted(counts.batched, "report", "reports") + " sharing a time stamp");
    line("stopped:", stop_reason_text(recording.stop, recording.limits));
    line("file written:", printable(output_name));
    // The name is empty when no reports file was asked for, and also when run_mouserec had to give
    // it up for lack of memory.
    if (!reports_name.empty()) line("reports file:", printable(reports_name));
    if (counts.dropped_gaps > 0) {
        text += "warning: the system lost reports in " + counted(counts.dropped_gaps, "place", "places") +
                "; the log misses reports there\n";
    }
    const std::string hint = conversion_hint(output_name);
    if (!hint.empty()) text += hint + "\n";
    return text;
}

double update_live_rate(LiveRate& rate, std::uint64_t reports, std::int64_t now_us) {
    // A rate needs an earlier update, a clock that moved on (the divisor) and a count that did not
    // fall, since the unsigned difference would wrap. Otherwise the previous rate stands. From
    // 1000 reports at 2,000,000 us to 1250 at 2,250,000 us, 250 * 1e6 / 250,000 gives 1000 per
    // second.
    if (rate.time_us != 0 && now_us > rate.time_us && reports >= rate.reports) {
        rate.per_second = static_cast<double>(reports - rate.reports) * 1e6 /
                          static_cast<double>(now_us - rate.time_us);
    }
    // The baseline moves even when no rate was computed, so the next call measures from this
    // update.
    rate.reports = reports;
    rate.time_us = now_us;
    return rate.per_second;
}

std::string status_text(const std::string& device_name, const StatusFacts& facts,
                        const char* stop_hint) {
    // Neither the name nor the figures are used before the first movement, so a caller may still
    // pass an empty device name here.
    if (!facts.moved) return "move the mouse you want to record; " + std::string(stop_hint);
    char figures[80];
    std::snprintf(figures, sizeof figures, ", %.1f s, %.0f/s, ",
                  static_cast<double>(facts.elapsed_ms) / 1e3, facts.reports_per_second);
    return printable(device_name) + ": " + counted(facts.reports, "report", "reports") + figures +
           counted(facts.records_left, "record", "records") + " left; " + stop_hint;
}

}  // namespace mousewav::record
