// mouserec's sequence, written once: what each step may refuse, and what
// is left when it does, is the same on every platform.
#include "mouserec/session.h"

#include <new>
#include <string>

#include "cli/display.h"
#include "version.h"

namespace mousewav::record {
namespace {

// The records of the recording, 256 KiB, kept here from the start; the
// reports beside them, reserved before recording starts; the temporaries,
// which must not move once made.
Recording g_recording;
ReportTrail g_trail;
PreparedOutputs g_outputs;

int fail(const std::string& message) {
    show_failure(message);
    return 1;
}

int list() {
    const DeviceList devices = list_devices();
    if (!devices.failure.empty()) return fail(devices.failure);
    if (!devices.warning.empty()) show_warning(devices.warning);
    return show_answer(devices.text) ? 0 : 1;
}

}  // namespace

ReportsFacts reports_facts(const CaptureResult& capture) {
    ReportsFacts facts;
    facts.program = std::string(kProgramName) + " " + kVersion;
    if (capture.stream) {
        facts.clock = kStreamClock;
        return facts;
    }
    facts.device = capture.device_name;
    facts.device_id = capture.device_id;
    facts.clock = capture.clock;
    facts.started = capture.started;
    return facts;
}

std::string partial_event_warning(std::size_t partial_bytes) {
    if (partial_bytes == 1) return "the input ends inside an event; its last byte is ignored";
    return "the input ends inside an event; its last " + std::to_string(partial_bytes) +
           " bytes are ignored";
}

int run_mouserec(int argc, const char* const* argv) {
    const RecorderForms forms = recorder_forms();
    RecordOptions options;
    const CommandLine line = parse_record_command_line(options, forms.devices, argc, argv, forms.help);
    if (!line.proceed) {
        if (line.exit_code == 0) {
            show_answer(line.text);
        } else {
            show_error(line.text);
        }
        return line.exit_code;
    }
    if (options.list) return list();

    std::string device_name;
    // Every name is checked and its temporary made before anything is
    // recorded, so that nothing captured is lost to a name that cannot be
    // taken.
    const OutputNames names{options.output, reports_name_of(options)};
    const OutputCheck check = check_outputs(names, options.force, options.device);
    if (check.exit_code == kUsageExitCode) {
        show_usage_error(check.message);
        return check.exit_code;
    }
    if (check.exit_code != 0) return fail(check.message);
    const std::string unwritable = prepare_outputs(names, g_outputs);
    if (!unwritable.empty()) return fail(unwritable);

    // Memory that runs out while the input is recorded is a failure of the
    // input, named as any other; nothing is kept.
    std::string reports_text;
    std::string reports_name = names.reports;
    try {
        prepare_capture();
        const bool has_reports = !names.reports.empty();
        if (has_reports) reserve_trail(g_trail);
        start_recording(g_recording, limits_of(options), has_reports ? &g_trail : nullptr);
        const CaptureResult capture = capture_recording(g_recording, options);

        if (!capture.failure.empty()) {
            abandon_outputs(g_outputs);
            return fail(capture.failure);
        }
        if (!capture.read_error.empty()) show_warning(capture.read_error);
        if (capture.partial_bytes > 0) show_warning(partial_event_warning(capture.partial_bytes));
        if (g_recording.record_count == 0) {
            abandon_outputs(g_outputs);
            return fail(kNothingMovedText);
        }
        device_name = capture.device_name;
        if (has_reports) {
            // The log is kept whole where the reports file's text cannot be
            // made: the trail is let go and the log saved alone.
            try {
                reports_text = reports_file_text(g_recording, g_trail, reports_facts(capture));
            } catch (const std::bad_alloc&) {
                g_trail = ReportTrail{};
                drop_reports(g_outputs);
                show_warning(printable(names.reports) +
                             ": not enough memory to write it; the log is saved without it");
                reports_name.clear();
            }
        }
    } catch (const std::bad_alloc&) {
        abandon_outputs(g_outputs);
        g_trail = ReportTrail{};
        return fail((options.device.empty() ? std::string("the mouse") : printable(options.device)) +
                    ": not enough memory to record it");
    }
    const SaveResult saved = save_outputs(g_recording, reports_text, g_outputs, options.force);
    if (!saved.saved) return fail(saved.message);
    if (!saved.notice.empty()) show_warning(saved.notice);
    // Standard output that carries a file carries nothing else.
    const SummaryPlace place = writes_standard_output(g_outputs) ? SummaryPlace::standard_error
                                                                 : SummaryPlace::standard_output;
    return show_summary(summary_text(g_recording, device_name, names.log, reports_name, forms.summary),
                        OutputNames{names.log, reports_name}, place);
}

}  // namespace mousewav::record
