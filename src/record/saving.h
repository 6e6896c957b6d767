// Writing a recording: checked before recording starts, so that nothing
// captured is lost to a name that is taken, and written through a
// temporary file that is on the disk before it takes the name.
#pragma once

#include <cstdint>
#include <string>

#include "record/recording.h"

namespace mousewav::record {

// Empty when the recording may be written to name; otherwise why not:
// "mouse.bin exists; --force replaces it, --output names another file".
std::string output_refusal(const std::string& name, bool force);

// The bytes of the log: record_count records of 8 bytes, little-endian.
inline std::uint32_t log_size(const Recording& recording) {
    return recording.record_count * static_cast<std::uint32_t>(sizeof(MouseRecord));
}

// Writes the records as the log called name, synced to the disk, keeping
// or replacing a file of that name as force says. Empty on success,
// otherwise the message ("cannot write mouse.bin: No space left on device");
// a previous file is then as it was and no temporary file is left.
std::string save_recording(const Recording& recording, const std::string& name, bool force);

}  // namespace mousewav::record
