// Writing a recording: checked before recording starts, so that nothing
// captured is lost to a name that is taken, and written through a
// temporary file that is on the disk before it takes the name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "record/recording.h"

namespace mousewav::record {

// Empty when the recording may be written to name; otherwise why not:
// "mouse.bin exists; --force replaces it, --output names another file".
std::string output_refusal(const std::string& name, bool force);

// The bytes of the log: record_count records of 8 bytes, little-endian.
inline std::uint32_t log_size(const Recording& recording) {
    return recording.record_count * static_cast<std::uint32_t>(sizeof(MouseRecord));
}

// The same in two steps, so that a folder where nothing can be written is
// found before anything is captured: prepare_output creates the temporary
// file beside name before recording starts (empty on success, else the
// message), finish_recording writes the records into it and puts it in
// place, or removes it and says why. file must not outlive name.
std::string prepare_output(const std::string& name, platform::OutputFile& file);
std::string finish_recording(const Recording& recording, platform::OutputFile& file, bool force);

// Removes a prepared output that is not to be written.
inline void abandon_output(platform::OutputFile& file) { platform::discard_output(file); }

// The log and the reports file beside it, saved as a pair.
struct OutputNames {
    std::string log;
    std::string reports;  // empty: no reports file
};

// 0: both names may be written; otherwise the exit code and the message.
struct OutputCheck {
    int exit_code = 0;
    std::string message;
};

// Checks both names before recording: an existing file is refused
// without force, and so is an output named like the input.
OutputCheck check_outputs(const OutputNames& names, bool force, const std::string& input_path);

// The temporaries of both outputs, made before recording.
struct PreparedOutputs {
    platform::OutputFile log{};
    platform::OutputFile reports{};
    bool has_reports = false;
};

// Creates the temporaries beside both names: empty, or the message.
std::string prepare_outputs(const OutputNames& names, PreparedOutputs& outputs);

struct SaveResult {
    bool saved;
    std::string message;
};

// Writes the log and the reports text into the prepared temporaries and
// puts them in place.
SaveResult save_outputs(const Recording& recording, const std::string& reports_text,
                        PreparedOutputs& outputs, bool force);

// Removes prepared outputs that are not to be written.
void abandon_outputs(PreparedOutputs& outputs);

// Writes the records as the log called name, synced to the disk, keeping
// or replacing a file of that name as force says. Empty on success,
// otherwise the message ("cannot write mouse.bin: No space left on device");
// a previous file is then as it was and no temporary file is left.
std::string save_recording(const Recording& recording, const std::string& name, bool force);

}  // namespace mousewav::record
