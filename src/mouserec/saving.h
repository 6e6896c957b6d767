// Writing a recording: every name checked before recording starts, so that
// nothing captured is lost to a name that cannot be taken; the temporary
// files made then too; at the end the log and its reports file written as
// a pair, each on the disk before it takes its name. Where a name still
// cannot be taken at the end, what was captured is kept beside it under a
// fresh name.
#pragma once

#include <cstdint>
#include <string>

#include "cli/outputs.h"
#include "mouserec/recording.h"

namespace mousewav::record {

// The bytes of the log: record_count records of 8 bytes, little-endian.
inline std::uint32_t log_size(const Recording& recording) {
    return recording.record_count * static_cast<std::uint32_t>(sizeof(MouseRecord));
}

// The files of one recording, as named on the command line.
struct OutputNames {
    std::string log;
    std::string reports;  // empty: none
};

// 0 when the outputs may be written; otherwise the exit code (1, or 2 for a
// usage error) and the message, without the program's name.
struct OutputCheck {
    int exit_code = 0;
    std::string message;
};

// Checks both names before anything is recorded: a folder or something
// else that no file may replace, an existing file without force ("mouse.bin
// exists; --force replaces it, --output names another file"), a name the
// system cannot create or whose temporary would be too long, the input
// itself (input_path, the --device path; empty for none) by file identity,
// and the two naming one file; the last two are usage errors.
OutputCheck check_outputs(const OutputNames& names, bool force, const std::string& input_path);

// The temporary files, made before recording starts.
struct PreparedOutputs {
    Output log;
    Output reports;  // unused when there is no reports file
    bool has_reports = false;
};

// Makes the temporaries beside the names (a FIFO or a character device
// needs none: it is written into at the end). Empty on success, otherwise
// the message; nothing is then left. prepared must not move afterwards.
std::string prepare_outputs(const OutputNames& names, PreparedOutputs& prepared);

struct SaveResult {
    bool saved = false;
    std::string message;  // when not saved: why, and where the recording is kept
    std::string notice{};  // when saved: what the user should know, a warning; empty: none
};

// Writes the log and the reports text into the prepared temporaries,
// synced, and puts both in place, replacing existing files only with force.
// Where a name cannot be taken now, both files are kept under fresh names
// beside theirs and the message says where. The pair is put in place in
// turn with any other mouserec placing its own in the log's folder, so two
// runs on the same names leave one run's pair; the later one replaces the
// earlier, with force, and says so in the notice.
// Gives up the reports file before saving, where its text could not be
// made: its temporary is removed, and only the log is saved.
void drop_reports(PreparedOutputs& prepared);

SaveResult save_outputs(const Recording& recording, const std::string& reports_text,
                        PreparedOutputs& prepared, bool force);

// Whether the log or its reports file goes to the standard output (the
// summary then goes elsewhere).
bool writes_standard_output(const PreparedOutputs& prepared);

// Removes the temporaries of outputs that are not to be written.
void abandon_outputs(PreparedOutputs& prepared);

}  // namespace mousewav::record
