// mouserec's capture interface (capture.h) on Linux, a terminal program:
// evdev devices, dumps and pipes (devices_linux.h) with a status line on
// standard error (status_linux.h). What it is asked for and the summary
// go to standard output, every message to standard error, each escaped
// here, where it is shown.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/display.h"
#include "mouserec/capture.h"
#include "mouserec/linux/devices_linux.h"
#include "mouserec/linux/status_linux.h"

namespace mousewav::record {
namespace {

LiveStatus g_status;

}  // namespace

RecorderForms recorder_forms() {
    return RecorderForms{DeviceOptions::offered, HelpLayout::columns, SummaryLayout::aligned};
}

void prepare_capture() { catch_stop_signals(); }

CaptureResult capture_recording(Recording& recording, const RecordOptions& options) {
    start_status_line(g_status);
    OpenedInputs inputs = open_inputs(options.device);
    if (!inputs.failure.empty()) {
        stop_status_line();
        CaptureResult refused;
        refused.failure = inputs.failure;
        return refused;
    }
    // Said before the wait for movement: the mouse out of reach may be
    // the one that is moved.
    if (!inputs.warning.empty()) show_warning(inputs.warning);
    const CaptureResult capture = record_inputs(inputs, recording, g_status);
    stop_status_line();
    return capture;
}

bool show_answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0;
}

void show_error(const std::string& text) { std::fputs(text.c_str(), stderr); }

void show_usage_error(const std::string& what) { show_error(usage_error_text(kProgramName, what)); }

void show_failure(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, printable(message).c_str());
}

void show_warning(const std::string& message) {
    std::fprintf(stderr, "%s: warning: %s\n", kProgramName, printable(message).c_str());
}

// A failure here loses only the summary, since the files are saved: the
// message says so.
int show_summary(const std::string& summary, const OutputNames& names, SummaryPlace place) {
    std::FILE* stream = place == SummaryPlace::standard_output ? stdout : stderr;
    const bool written = std::fputs(summary.c_str(), stream) >= 0;
    const int error = errno;
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (written && flushed) return 0;
    const std::string saved = names.reports.empty() ? names.log : names.log + " and " + names.reports;
    std::fprintf(stderr, "%s: the recording is saved in %s, but its summary was lost: standard %s "
                         "failed: %s\n",
                 kProgramName, printable(saved).c_str(),
                 place == SummaryPlace::standard_output ? "output" : "error",
                 std::strerror(written ? errno : error));
    return kSummaryLostExitCode;
}

}  // namespace mousewav::record
