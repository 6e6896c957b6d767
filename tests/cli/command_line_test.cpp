// The companions' one command-line parser: the help in both layouts, the
// two lines of a usage error, and --version.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace mousewav {
namespace {

// Each test hands a small CLI11 app a command line or asks for its help, and compares the text and
// exit code that come back. parse() builds the app afresh, runs parse_command_line() on it and
// then renders the help again with help_text(), so that a test can hold the two texts against each
// other. lines_of() cuts a text into lines for the checks of width and exact wording. The outcome
// is a plain value: proceed, exit_code and text.
struct Parsed {
    CommandLine line;
    std::string help;
};

// An app like the companions': a long text with a number and its unit, a
// value, two options that exclude each other, an argument with a default.
Parsed parse(std::vector<const char*> args, HelpLayout layout = HelpLayout::columns) {
    CLI::App app{"Does what a test program does, at length enough to wrap around at least "
                 "once on a terminal of eighty columns."};
    // CLI11 keeps references to these variables and writes through them during the parse, so they
    // must live as long as the app is used. Their values are dropped when parse() returns.
    std::string input = "mouse.bin";
    std::string output;
    bool all = false;
    bool none = false;
    // capture_default_str() takes the value input holds at this moment, so input must already be
    // "mouse.bin". The help gets its "(default mouse.bin)" from here.
    app.add_option("IN", input, "The input")->capture_default_str();
    app.add_option("-o,--output", output,
                   "Write the result to FILE. The text goes on and on so that it has to be "
                   "broken into several lines of the right width, and ends with 65.5 s")
        ->type_name("FILE");
    CLI::Option* all_flag = app.add_flag("-a,--all", all, "Everything");
    // CLI11 records an exclusion on both options, so this one call makes each of the two help
    // entries name the other.
    app.add_flag("--a-very-long-option-name-indeed", none, "Nothing")->excludes(all_flag);
    app.footer("Exit status: 0 after a run, 1 after a failure, 2 for a usage error.");
    // The program's name stands in front as in a real argv, so {"-h"} becomes "tool", "-h" with a
    // count of 2. Without it the first real argument would be in the name's place.
    args.insert(args.begin(), "tool");
    Parsed parsed{parse_command_line(app, "tool", static_cast<int>(args.size()), args.data(),
                                     layout),
                  {}};
    parsed.help = help_text(app, layout);
    return parsed;
}

// std::getline drops the newline and makes no extra line of a final one: "a\n\nb\n" gives "a", ""
// and "b". A missing newline at the end therefore doesn't show here and needs a check of its own.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CommandLine, HelpInColumnsFitsEightyColumnsWithTheTextsAligned) {
    const Parsed parsed = parse({"-h"});
    EXPECT_FALSE(parsed.line.proceed);
    EXPECT_EQ(parsed.line.exit_code, 0);
    EXPECT_EQ(parsed.line.text, parsed.help);
    const std::string& help = parsed.help;
    for (const std::string& line : lines_of(help)) {
        // size() counts bytes, which equal columns here because the app's texts are plain ASCII.
        EXPECT_LE(line.size(), kHelpWidth) << line;
    }
    // rfind() with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.rfind("Usage: tool [OPTIONS] [IN]\n\nDoes what", 0), 0U) << help;
    EXPECT_NE(help.find("\n  IN  The input (default mouse.bin)\n"), std::string::npos) << help;
    // The texts start in one column, wrapped lines under them; a heading
    // too long for the column puts its text on the next line.
    const std::string column(2 + std::string("-o, --output FILE").size() + 2, ' ');
    EXPECT_NE(help.find("\n  -o, --output FILE  Write the result to FILE."), std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -a, --all          Everything. Not with "
                        "--a-very-long-option-name-indeed\n"),
              std::string::npos)
        << help;
    // The texts start after 21 columns: 2 of indent, 17 for "-o, --output FILE" and 2 between.
    // This option's name alone has 32 characters, so its text goes to the next line, behind 21
    // spaces.
    EXPECT_NE(help.find("\n  --a-very-long-option-name-indeed\n" + column +
                        "Nothing. Not with --all\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("\n  -V, --version      Print the version and exit\n"), std::string::npos)
        << help;
    // The search holds a plain space, so it fails if the line is broken between the number and its
    // unit.
    EXPECT_NE(help.find("65.5 s"), std::string::npos) << help;
    std::size_t continued = 0;
    for (const std::string& line : lines_of(help)) {
        // The size test comes first because a line of exactly 21 spaces would otherwise count: the
        // character at its end reads as '\0', which is not a space.
        if (line.rfind(column, 0) == 0 && line.size() > column.size() &&
            line[column.size()] != ' ') {
            ++continued;
        }
    }
    // The long option name gives one such line by itself, so a count of 2 needs the text of
    // --output to be wrapped under its column too.
    EXPECT_GE(continued, 2U) << help;
    EXPECT_EQ(lines_of(help).back(),
              "Exit status: 0 after a run, 1 after a failure, 2 for a usage error.");
}

// A line of help takes all 80 columns where its words fill them exactly,
// the last one too.
TEST(CommandLine, HelpLinesTakeAllEightyColumns) {
    CLI::App app{"A line of help fills a terminal of eighty columns to its very last column, "
                 "here: and the rest wraps."};
    const std::vector<std::string> lines = lines_of(help_text(app, HelpLayout::columns));
    ASSERT_GE(lines.size(), 4U);
    // A limit that is one column too strict would push "here:" down to the next line.
    EXPECT_EQ(lines[2].size(), kHelpWidth);
    EXPECT_EQ(lines[2], "A line of help fills a terminal of eighty columns to its very last "
                        "column, here:");
    EXPECT_EQ(lines[3], "and the rest wraps.");
}

TEST(CommandLine, HelpInLinesHasOneLineAnOptionAndNoSpacesToAlign) {
    const Parsed parsed = parse({"--help"}, HelpLayout::lines);
    EXPECT_EQ(parsed.line.exit_code, 0);
    const std::string& help = parsed.line.text;
    // Two spaces in a row would mean an indent or padding, and this layout has neither.
    EXPECT_EQ(help.find("  "), std::string::npos) << help;
    const std::vector<std::string> lines = lines_of(help);
    const std::vector<std::string> expected = {
        "Usage: tool [OPTIONS] [IN]",
        "",
        "Does what a test program does, at length enough to wrap around at least once on a "
        "terminal of eighty columns.",
        "",
        "Arguments:",
        "IN: The input (default mouse.bin)",
        "",
        "Options:",
        "-h, --help: Print this help message and exit",
        "-o, --output FILE: Write the result to FILE. The text goes on and on so that it has to "
        "be broken into several lines of the right width, and ends with 65.5 s",
        "-a, --all: Everything. Not with --a-very-long-option-name-indeed",
        "--a-very-long-option-name-indeed: Nothing. Not with --all",
        "-V, --version: Print the version and exit",
        "",
        "Exit status: 0 after a run, 1 after a failure, 2 for a usage error.",
    };
    EXPECT_EQ(lines, expected);
}

TEST(CommandLine, AUsageErrorIsTwoLinesAndExit2) {
    struct Row {
        const char* what;
        std::vector<const char*> args;
        // Null where only the form of the message is checked and its wording is left open.
        const char* first_line;
    };
    const Row rows[] = {
        {"unknown option", {"--fast"}, "tool: the following argument was not expected: --fast"},
        {"unknown short option", {"-x"}, "tool: the following argument was not expected: -x"},
        {"a value missing", {"-o"}, nullptr},
        {"two arguments", {"a", "b"}, nullptr},
        {"excluded together", {"-a", "--a-very-long-option-name-indeed"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CommandLine line = parse(row.args).line;
        EXPECT_FALSE(line.proceed);
        EXPECT_EQ(line.exit_code, kUsageExitCode);
        const std::vector<std::string> lines = lines_of(line.text);
        // Both lines are read by index below, so a wrong count has to end the test here.
        ASSERT_EQ(lines.size(), 2U) << line.text;
        EXPECT_EQ(lines[0].rfind("tool: ", 0), 0U) << line.text;
        if (row.first_line != nullptr) {
            EXPECT_EQ(lines[0], row.first_line);
        }
        EXPECT_EQ(lines[1], "Try 'tool --help' for more information.");
        EXPECT_EQ(line.text.back(), '\n');
    }
    // The first letter is made small and the newline becomes a space, which keeps the message on
    // one line.
    EXPECT_EQ(usage_error_text("tool", "Two\nlines"),
              "tool: two lines\nTry 'tool --help' for more information.\n");
    // Other control characters are written out as \x and two hex digits, while the printable "[2J"
    // behind the escape stays as it is.
    EXPECT_EQ(usage_error_text("tool", "bad \x1b[2J\tx"),
              "tool: bad \\x1b[2J\\x09x\nTry 'tool --help' for more information.\n");
}

TEST(CommandLine, VersionLongAndShort) {
    for (const char* flag : {"--version", "-V"}) {
        const CommandLine line = parse({flag}).line;
        EXPECT_FALSE(line.proceed);
        EXPECT_EQ(line.exit_code, 0);
        // Only the name and the space are fixed, so a new version number doesn't break the test.
        EXPECT_EQ(line.text.rfind("tool ", 0), 0U) << line.text;
        EXPECT_EQ(line.text.back(), '\n');
    }
    // The counterpart to the cases above: a valid line lets the program go on, and -a without the
    // option it excludes is no error.
    EXPECT_TRUE(parse({"-a", "-o", "x", "in.bin"}).line.proceed);
}

}  // namespace
}  // namespace mousewav
