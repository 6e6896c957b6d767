// The command line of the companion programs, parsed the same way in each:
// --help (-h) and --version (-V) print and end with 0; a usage error ends
// with 2 and two lines, what was wrong and where to read more, the way GNU
// programs say it.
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

// How the help is laid out. columns: a terminal of kHelpWidth columns, the
// options aligned and their texts wrapped beside them. lines: for a message
// box in a proportional font, one "option: text" line each, no spaces for
// alignment and no line breaks inside a paragraph (the box wraps).
enum class HelpLayout { columns, lines };

inline constexpr std::size_t kHelpWidth = 80;

// Gives app the -V, --version flag ("name version"), parses argv into it and
// says how to go on. name is the program's name for messages.
CommandLine parse_command_line(CLI::App& app, const std::string& name, int argc,
                               const char* const* argv,
                               HelpLayout layout = HelpLayout::columns);

// A transform for a whole-number option, so that it is read as a person
// writes it: decimal digits with an optional minus, a leading zero a digit
// like any other ("0100" is 100, "08" is 8), where CLI11 alone would read
// "010" as octal and "0x10" as hex. It passes the number on without its
// leading zeros, for the option's own checks; anything else is a usage
// error: "--from: abc is not a number", "--cpi needs a whole number" for a
// fraction or an exponent.
CLI::Validator decimal_number();

// The help of app: the usage line, the description, each option, the footer.
std::string help_text(const CLI::App& app, HelpLayout layout);

// "name: what\nTry 'name --help' for more information.\n", what on one line
// with its control characters escaped (it may quote an argument).
std::string usage_error_text(const std::string& name, const std::string& what);

}  // namespace mousewav
