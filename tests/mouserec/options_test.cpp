// mouserec's command line, the same on every platform: its options, the
// reports file's name, usage errors, the help and the version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouserec/options.h"

namespace mousewav::record {
namespace {

// Puts the program's name in front, because parse_record_command_line takes a count and an array
// in the manner of main; the tests then list only what follows the name. args is a copy, so the
// insertion leaves a caller's row as it was. The array has no null pointer after its last entry,
// so the parser has to go by the count.
CommandLine parse(RecordOptions& options, std::vector<const char*> args,
                  DeviceOptions devices = DeviceOptions::offered) {
    args.insert(args.begin(), "mouserec");
    return parse_record_command_line(options, devices, static_cast<int>(args.size()), args.data());
}

TEST(RecordOptions, Defaults) {
    RecordOptions options;
    const CommandLine line = parse(options, {});
    EXPECT_TRUE(line.proceed);
    EXPECT_EQ(options.seconds, 0U);
    EXPECT_EQ(options.output, "mouse.bin");
    EXPECT_FALSE(options.force || options.merge || options.list);
    EXPECT_EQ(options.device, "");
}

TEST(RecordOptions, EveryOptionIsTaken) {
    RecordOptions options;
    const CommandLine line =
        parse(options, {"--seconds", "12", "--output", "a b.bin", "--force", "--merge", "--device", "/dev/input/event7"});
    // ASSERT rather than EXPECT: after a refused line the fields below would only repeat the
    // failure, and line.text already holds the reason.
    ASSERT_TRUE(line.proceed) << line.text;
    EXPECT_EQ(options.seconds, 12U);
    EXPECT_EQ(options.output, "a b.bin");
    EXPECT_TRUE(options.force && options.merge);
    EXPECT_EQ(options.device, "/dev/input/event7");
    const RecordingLimits limits = limits_of(options);
    EXPECT_EQ(limits.seconds, 12U);
    EXPECT_TRUE(limits.merge);
}

TEST(RecordOptions, TheReportsFileFollowsTheLogUnlessNamedOrLeftOut) {
    struct Row {
        std::vector<const char*> args;
        const char* reports;
    };
    // One final ".bin" in lower case gives way to ".reports.csv"; otherwise the ending is added.
    // So "x.bin.bin" loses only its last ".bin", "take.BIN" keeps its own, and ".bin" stays whole
    // because nothing would be left before the ending. An empty result stands for no reports file.
    const Row rows[] = {
        {{}, "mouse.reports.csv"},
        {{"--output", "take2"}, "take2.reports.csv"},
        {{"--output", "take2.bin"}, "take2.reports.csv"},
        {{"--output", "dir/x.bin.bin"}, "dir/x.bin.reports.csv"},
        {{"--output", "take.BIN"}, "take.BIN.reports.csv"},
        {{"--output", ".bin"}, ".bin.reports.csv"},
        {{"--output", "t.bin", "--reports", "r.txt"}, "r.txt"},
        {{"--no-reports"}, ""},
    };
    for (const Row& row : rows) {
        RecordOptions options;
        const CommandLine line = parse(options, row.args);
        ASSERT_TRUE(line.proceed) << line.text;
        EXPECT_EQ(reports_name_of(options), row.reports);
    }
    // The first list names its type so that the loop can deduce it for the other two. The sizes 2,
    // 1 and 3 tell the rows apart in a failure message.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--reports", ""}, {"--reports"}, {"--reports", "r", "--no-reports"}}) {
        RecordOptions options;
        EXPECT_EQ(parse(options, args).exit_code, 2) << args.size();
    }
}

TEST(RecordOptions, UsageErrorsEndWith2AndAPointerToTheHelp) {
    struct Row {
        const char* what;
        std::vector<const char*> args;
        DeviceOptions devices;
    };
    // The rows with DeviceOptions::absent show that --device and --list are errors when they are
    // not offered, even in a form that would otherwise be accepted.
    const Row rows[] = {
        {"unknown option", {"--fast"}, DeviceOptions::offered},
        {"seconds not a number", {"--seconds", "ten"}, DeviceOptions::offered},
        {"seconds 0", {"--seconds", "0"}, DeviceOptions::offered},
        {"seconds negative", {"--seconds", "-3"}, DeviceOptions::offered},
        {"seconds a fraction", {"--seconds", "1.5"}, DeviceOptions::offered},
        {"seconds missing", {"--seconds"}, DeviceOptions::offered},
        {"an empty output name", {"--output", ""}, DeviceOptions::absent},
        {"an argument", {"mouse.bin"}, DeviceOptions::offered},
        {"--list with --device", {"--list", "--device", "x"}, DeviceOptions::offered},
        {"no --device where devices have no path", {"--device", "x"}, DeviceOptions::absent},
        {"no --list there", {"--list"}, DeviceOptions::absent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordOptions options;
        const CommandLine line = parse(options, row.args, row.devices);
        EXPECT_FALSE(line.proceed);
        EXPECT_EQ(line.exit_code, 2);
        EXPECT_EQ(line.text.rfind("mouserec: ", 0), 0U) << line.text;
        // Everything from the first newline on must be this one line, so the reason itself has to
        // fit on a single line. With no newline at all, substr would throw and the test would
        // fail.
        EXPECT_EQ(line.text.substr(line.text.find('\n')),
                  "\nTry 'mouserec --help' for more information.\n")
            << line.text;
    }
}

TEST(RecordOptions, HelpSaysWhyAFastMouseWantsMerge) {
    for (const DeviceOptions devices : {DeviceOptions::offered, DeviceOptions::absent}) {
        RecordOptions options;
        const CommandLine line = parse(options, {"--help"}, devices);
        EXPECT_FALSE(line.proceed);
        // Help ends the program like an error does, with proceed false, but the exit code is 0
        // instead of 2.
        EXPECT_EQ(line.exit_code, 0);
        for (const char* text : {"--seconds", "--output", "--force", "--merge", "--version",
                                 "8,000 Hz", "about 8 or 4 s"}) {
            EXPECT_NE(line.text.find(text), std::string::npos) << text << "\n" << line.text;
        }
        // The help names --device exactly when the parser would take it, so both have to follow
        // the same DeviceOptions.
        const bool has_device = line.text.find("--device") != std::string::npos;
        EXPECT_EQ(has_device, devices == DeviceOptions::offered);
    }
}

TEST(RecordOptions, Version) {
    RecordOptions options;
    const CommandLine line = parse(options, {"--version"});
    EXPECT_EQ(line.exit_code, 0);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // version number open.
    EXPECT_EQ(line.text.rfind("mouserec ", 0), 0U) << line.text;
}

}  // namespace
}  // namespace mousewav::record
