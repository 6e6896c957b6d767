// The command line of the companion programs, parsed the same way in each:
// --help and --version print and end with 0; a usage error ends with 2,
// saying what was wrong and how the program is used.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace mousewav {

struct CommandLine {
    bool proceed;       // false: the program ends at once with exit_code
    int exit_code;      // 0 after --help or --version, 2 after a usage error
    std::string text;   // what to show then: for 0 on standard output, for 2 on standard error
};

inline constexpr int kUsageExitCode = 2;

// Gives app the --version flag ("name version"), parses argv into it and
// says how to go on. name is the program's name for messages.
CommandLine parse_command_line(CLI::App& app, const std::string& name, int argc,
                               const char* const* argv);

}  // namespace mousewav
