// The command line of mouserec, the same on every platform; the device
// options only where devices are named by path.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "mouserec/recording.h"

namespace mousewav::record {

inline constexpr char kProgramName[] = "mouserec";

struct RecordOptions {
    std::uint32_t seconds = 0;  // 0: until stopped or the log is full
    std::string output = kMouseLogName;
    bool force = false;
    bool merge = false;
    std::string device;  // empty: the first device that moves
    bool list = false;
    std::string reports;      // the reports file; empty: named after the log
    bool no_reports = false;  // no reports file
};

// The reports file to write beside the log, named by --reports or after
// the log; empty with --no-reports.
std::string reports_name_of(const RecordOptions& options);

// Whether the options that name devices by path (--device, --list) are offered.
enum class DeviceOptions { offered, absent };

// Puts mouserec's description and options into app, bound to options.
void add_record_options(CLI::App& app, RecordOptions& options, DeviceOptions device_options);

// Builds the app and parses argv into options, through the companions'
// one parser: --help, --version and usage errors end the program with the
// text and exit code it returns, the help laid out for where it is shown.
CommandLine parse_record_command_line(RecordOptions& options, DeviceOptions device_options,
                                      int argc, const char* const* argv,
                                      HelpLayout layout = HelpLayout::columns);

inline RecordingLimits limits_of(const RecordOptions& options) {
    return RecordingLimits{options.seconds, options.merge};
}

}  // namespace mousewav::record
