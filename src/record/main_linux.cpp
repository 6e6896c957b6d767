// mouserec on Linux: records a mouse, or a dump or pipe of its events,
// into a mouse log. The summary goes to standard output, every message to
// standard error. Exit 0 after a recording, 1 after a failure, 2 for a
// usage error.
#include <cstdio>
#include <string>

#include "record/devices_linux.h"
#include "record/record_options.h"
#include "record/recording.h"
#include "record/saving.h"
#include "record/status_linux.h"
#include "record/summary.h"

namespace mousewav::record {
namespace {

// The records of the recording, 256 KiB, kept here from the start.
Recording g_recording;
LiveStatus g_status;
PreparedOutputs g_outputs;

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    return 1;
}

void warn(const std::string& message) {
    std::fprintf(stderr, "%s: warning: %s\n", kProgramName, message.c_str());
}

int run(int argc, const char* const* argv) {
    RecordOptions options;
    const CommandLine line = parse_record_command_line(options, DeviceOptions::offered, argc, argv);
    if (!line.proceed) {
        std::fputs(line.text.c_str(), line.exit_code == 0 ? stdout : stderr);
        return line.exit_code;
    }
    if (options.list) return list_devices();

    const OutputNames names{options.output, {}};
    const OutputCheck check = check_outputs(names, options.force, options.device);
    if (check.exit_code != 0) {
        fail(check.message);
        return check.exit_code;
    }
    const std::string unwritable = prepare_outputs(names, g_outputs);
    if (!unwritable.empty()) return fail(unwritable);

    catch_stop_signals();
    start_recording(g_recording, limits_of(options));
    start_status_line(g_status);
    const Capture capture = capture_recording(g_recording, options.device, g_status);
    stop_status_line();

    if (!capture.failure.empty()) {
        abandon_outputs(g_outputs);
        return fail(capture.failure);
    }
    if (!capture.read_error.empty()) warn(capture.read_error);
    if (capture.partial_bytes > 0) {
        warn("the input ends inside an event; its last " + std::to_string(capture.partial_bytes) +
             " bytes are ignored");
    }
    if (g_recording.record_count == 0) {
        abandon_outputs(g_outputs);
        return fail(kNothingMovedText);
    }
    const SaveResult saved = save_outputs(g_recording, {}, g_outputs, options.force);
    if (!saved.saved) return fail(saved.message);
    std::fputs(summary_text(g_recording, capture.device_name, options.output).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace mousewav::record

int main(int argc, char** argv) { return mousewav::record::run(argc, argv); }
