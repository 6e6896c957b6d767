// The run of mousestat: read the command line, load the log, compute its
// figures, write the files asked for and show the summary or the JSON.
#pragma once

#include <string>

namespace mousewav {

inline constexpr char kReportName[] = "mousestat";
inline constexpr int kReportFailure = 1;

// The whole run; returns the exit code: 0 done, 1 failed, 2 a usage error.
int run_report(int argc, const char* const* argv);

}  // namespace mousewav
