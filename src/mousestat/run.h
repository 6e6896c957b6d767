// The run of mousestat: read the command line, load the log, compute its
// figures, write the files asked for and show the summary or the JSON.
#pragma once

#include <cstdint>
#include <string>

namespace mousewav {

inline constexpr char kMousestatName[] = "mousestat";
inline constexpr int kMousestatFailure = 1;
inline constexpr std::size_t kMaxInputs = 4;           // inputs side by side
inline constexpr std::uint32_t kMaxCpi = 1'000'000;    // counts per inch
inline constexpr std::int64_t kLongestStretchMs = 1'000'000'000'000;  // --from and --to

// The whole run; returns the exit code: 0 done, 1 failed, 2 a usage error.
// With said, what it would write to the standard output and standard error
// (warnings, the failure, the JSON, or the summary in the form of a box,
// format_box_text) is added to said instead, for a box to show.
int run_mousestat(int argc, const char* const* argv, std::string* said = nullptr);

}  // namespace mousewav
