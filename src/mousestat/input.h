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

namespace mousewav {

enum class InputKind { mouse_log, reports_file };

// One report or record in time order: its time since time 0 in
// microseconds (a log's time_ms times 1000) and its movement.
struct Motion {
    std::int64_t time_us;
    std::int64_t dx;
    std::int64_t dy;
};

// What a reports file says of its recording, from its "# key: value"
// lines; empty where it says nothing.
struct ReportsMetadata {
    std::uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> values;  // in file order, gaps excluded
    std::vector<std::int64_t> gaps_at_us;                      // gap_at_us lines
    // The value of key, or empty.
    std::string value(const std::string& key) const;
};

struct Input {
    std::string name;   // as given on the command line
    InputKind kind = InputKind::mouse_log;
    std::unique_ptr<MouseLog> log;  // mouse_log: the loaded log
    ReportsMetadata metadata;       // reports_file
    std::vector<Motion> motions;    // both kinds: every record or report, in file order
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

// True when bytes begin as a reports file does (after an optional UTF-8
// byte-order mark).
bool is_reports_file(std::string_view bytes);

// Reads the whole text of a reports file into input's metadata and motions
// (kind and name are left as they are). Empty on success, else the message
// as load_input gives it, naming name and the line; input then holds
// nothing to use.
std::string read_reports(std::string_view text, const std::string& name, Input& input);

}  // namespace mousewav
