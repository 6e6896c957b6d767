/*
 * Converts the mouse log into two WAV files and ends the process with a message box.
 * convert_mouse_log loads the log, estimates the polling interval, writes the raw track and then
 * its moving sum, and puts both files in place together. Its stages share the global buffers, so
 * their order matters. run_conversion shows the returned outcome and derives the exit code from
 * it.
 */
#include "run/conversion_run.h"

#include "mouse_log/mouse_log.h"
#include "polling/polling.h"
#include "render/frame_track.h"
#include "render/wav_file.h"
#include "render/moving_sum.h"

namespace mousewav {
namespace {

using platform::MessageIcon;

// Everything the run works on, for the life of the process.
MouseLog g_log;
// Holds the movement first and its moving sum later, in the same storage.
FrameTrack g_track;
WavHeader g_header;
PollingHistogram g_histogram;
// The successful outcome points into this text, so it has to outlive convert_mouse_log.
ResultMessage g_message;

// Keeps the pointer without copying the text, so text must outlive the outcome, as a string
// literal does.
RunOutcome failure(const char* text, MessageIcon icon) {
    return RunOutcome{text, nullptr, icon, true};
}

RunOutcome load_failure(LoadError error) {
    switch (error) {
        case LoadError::open_failed: return failure("File Open Error", MessageIcon::error);
        case LoadError::too_large: return failure("File is very large", MessageIcon::information);
        case LoadError::no_records: return failure("File has no records", MessageIcon::error);
        case LoadError::read_failed: return failure("File Read Error", MessageIcon::error);
        case LoadError::time_stamp_too_large:
            return failure("Time stamp is over 65535 ms", MessageIcon::error);
        case LoadError::none: break;
    }
    // Reached for none, which the caller filters out, and for a value outside the enumeration.
    return failure("File Read Error", MessageIcon::error);
}

RunOutcome write_failure() { return failure("File Write Error", MessageIcon::error); }

}  // namespace

RunOutcome convert_mouse_log() {
    const LoadError error = load_mouse_log(g_log);
    if (error != LoadError::none) return load_failure(error);

    const std::uint32_t track_frames = last_time_stamp(g_log);

    const std::uint32_t interval = estimate_polling_interval(g_log, g_histogram);
    format_result_message(g_message, interval);

    // Both outputs are written whole before either is put in place, so a
    // failed write leaves both previous files as they were.
    platform::OutputFile raw{};
    platform::OutputFile summed{};
    build_frame_track(g_log, g_track);
    // The raw track has to be written before apply_moving_sum, which replaces the contents of
    // g_track.
    if (!write_wav_file(kRawOutputName, g_header, g_track, track_frames, raw)) {
        return write_failure();
    }

    const std::uint32_t sum_frames = apply_moving_sum(g_track, track_frames);
    if (!write_wav_file(kMovingSumOutputName, g_header, g_track, sum_frames, summed)) {
        // The raw file is complete but not yet in place, so dropping it keeps the previous pair
        // together.
        platform::discard_output(raw);
        return write_failure();
    }

    if (!platform::finish_output_pair(raw, summed)) return write_failure();

    return RunOutcome{g_message.text, kResultCaption, MessageIcon::information, false};
}

void run_conversion() {
    const RunOutcome outcome = convert_mouse_log();
    // The box blocks until it is closed, and its button becomes the exit code of a successful run.
    const int button = platform::show_message(outcome.text, outcome.caption, outcome.icon);
    platform::exit_process(outcome.failed ? kFailureExitCode : button);
}

}  // namespace mousewav
