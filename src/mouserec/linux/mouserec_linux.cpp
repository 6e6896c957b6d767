// mouserec on Linux: records a mouse, or a dump or pipe of its events,
// into a mouse log and the reports file beside it. The summary goes to
// standard output, every message to standard error. Exit 0 after a
// recording, 1 after a failure, 2 for a usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/display.h"
#include "mouserec/linux/devices_linux.h"
#include "mouserec/options.h"
#include "mouserec/recording.h"
#include "mouserec/reports_facts.h"
#include "mouserec/saving.h"
#include "mouserec/linux/status_linux.h"
#include "mouserec/recording_summary.h"
#include "version.h"

namespace mousewav::record {
namespace {

// The records of the recording, 256 KiB, kept here from the start; the
// reports beside them, reserved before recording starts.
Recording g_recording;
ReportTrail g_trail;
LiveStatus g_status;
PreparedOutputs g_outputs;

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, printable(message).c_str());
    return 1;
}

void warn(const std::string& message) {
    std::fprintf(stderr, "%s: warning: %s\n", kProgramName, printable(message).c_str());
}

ReportsFacts reports_facts(const Capture& capture) {
    ReportsFacts facts;
    facts.program = std::string(kProgramName) + " " + kVersion;
    if (!capture.stream) {
        facts.device = capture.device_name;
        facts.device_id = capture.device_id;
        facts.clock = "CLOCK_MONOTONIC";
        facts.started = capture.started;
    } else {
        facts.clock = kStreamClock;
    }
    return facts;
}

// The summary on standard output; a failure there loses only the summary,
// since the files are saved: the message says so.
int show_summary(const std::string& summary, const OutputNames& names) {
    const bool written = std::fputs(summary.c_str(), stdout) >= 0;
    const int error = errno;
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (written && flushed) return 0;
    const std::string saved = names.reports.empty() ? names.log : names.log + " and " + names.reports;
    std::fprintf(stderr, "%s: the recording is saved in %s, but its summary was lost: standard output "
                         "failed: %s\n",
                 kProgramName, printable(saved).c_str(), std::strerror(written ? errno : error));
    return kSummaryLostExitCode;
}

int run(int argc, const char* const* argv) {
    RecordOptions options;
    const CommandLine line = parse_record_command_line(options, DeviceOptions::offered, argc, argv);
    if (!line.proceed) {
        std::fputs(line.text.c_str(), line.exit_code == 0 ? stdout : stderr);
        return line.exit_code;
    }
    if (options.list) return list_devices();

    const OutputNames names{options.output, reports_name_of(options)};
    const OutputCheck check = check_outputs(names, options.force, options.device);
    if (check.exit_code == kUsageExitCode) {
        std::fputs(usage_error_text(kProgramName, check.message).c_str(), stderr);
        return check.exit_code;
    }
    if (check.exit_code != 0) return fail(check.message);
    const std::string unwritable = prepare_outputs(names, g_outputs);
    if (!unwritable.empty()) return fail(unwritable);

    catch_stop_signals();
    if (!names.reports.empty()) reserve_trail(g_trail);
    start_recording(g_recording, limits_of(options), names.reports.empty() ? nullptr : &g_trail);
    start_status_line(g_status);
    const Capture capture = capture_recording(g_recording, options.device, g_status);
    stop_status_line();

    if (!capture.failure.empty()) {
        abandon_outputs(g_outputs);
        return fail(capture.failure);
    }
    if (!capture.read_error.empty()) warn(capture.read_error);
    if (capture.partial_bytes > 0) {
        warn(capture.partial_bytes == 1
                 ? std::string("the input ends inside an event; its last byte is ignored")
                 : "the input ends inside an event; its last " + std::to_string(capture.partial_bytes) +
                       " bytes are ignored");
    }
    if (g_recording.record_count == 0) {
        abandon_outputs(g_outputs);
        return fail(kNothingMovedText);
    }
    const std::string reports_text =
        names.reports.empty() ? std::string() : reports_file_text(g_recording, g_trail, reports_facts(capture));
    const SaveResult saved = save_outputs(g_recording, reports_text, g_outputs, options.force);
    if (!saved.saved) return fail(saved.message);
    return show_summary(summary_text(g_recording, capture.device_name, names.log, names.reports), names);
}

}  // namespace
}  // namespace mousewav::record

int main(int argc, char** argv) { return mousewav::record::run(argc, argv); }
