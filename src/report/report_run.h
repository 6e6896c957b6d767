// The run of mousestat: read the command line, load the log, compute its
// figures, write the files asked for and show the summary or the JSON.
#pragma once

#include <cstdint>
#include <string>

#include "mouse_log/mouse_log.h"

namespace mousewav {

inline constexpr char kReportName[] = "mousestat";
inline constexpr int kReportFailure = 1;
inline constexpr std::size_t kMaxInputs = 4;           // inputs side by side
inline constexpr std::uint32_t kMaxCpi = 1'000'000;    // counts per inch
inline constexpr std::int64_t kLongestStretchMs = 1'000'000'000'000;  // --from and --to

// The message for a log that did not load, naming the file; system_text is
// what the system said about a failed open or read.
std::string load_error_message(LoadError error, const std::string& file, const char* system_text);

// The message for a log whose last bytes are not a whole record, or empty.
std::string partial_record_message(const MouseLog& log, const std::string& file);

// The whole run; returns the exit code: 0 done, 1 failed, 2 a usage error.
int run_report(int argc, const char* const* argv);

}  // namespace mousewav
