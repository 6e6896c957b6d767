// One input of mousestat: a mouse log, or a reports file of the same
// recording with every report in microseconds. Which one a file is, its
// first line says: a reports file begins "# mousewav-reports "; anything
// else is read as a mouse log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mouse_log/mouse_log.h"
#include "mouse_log/reports_file.h"

namespace mousewav {

enum class InputKind { mouse_log, reports_file };

struct Input {
    std::string name;   // as given on the command line
    InputKind kind = InputKind::mouse_log;
    std::unique_ptr<MouseLog> log;  // mouse_log: the loaded log
    ReportsMetadata metadata;       // reports_file
    std::vector<Report> motions;    // both kinds: every record or report, in file order
};

// Loads the file called name as the kind its first line says. Empty on
// success, else the whole message for standard error, naming the file
// (and for a reports file the line), "mousestat: ..." and a line break.
std::string load_input(const std::string& name, Input& input);

// The message for a log that did not load, naming the file; system_text is
// what the system said about a failed open or read.
std::string load_error_message(LoadError error, const std::string& file, const char* system_text);

// The message for a log whose last bytes are not a whole record, or empty.
std::string partial_record_message(const MouseLog& log, const std::string& file);

// Reads the whole text of a reports file into input's metadata and motions
// (kind and name are left as they are). Empty on success, else the message
// as load_input gives it, naming name and the line; input then holds
// nothing to use.
std::string read_reports(std::string_view text, const std::string& name, Input& input);

}  // namespace mousewav
