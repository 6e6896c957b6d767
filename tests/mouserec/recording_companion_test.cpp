// mouserec's command line, summary and saving, the parts every platform
// shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "mouserec/options.h"
#include "mouserec/saving.h"
#include "mouserec/recording_summary.h"
#include "temp_dir.h"

namespace mousewav::record {
namespace {

// Builds the array that main would get: the name first, then the test's own arguments. The string
// literals behind the pointers outlive the call, and args is a copy that can grow without changing
// the row it came from.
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
    // None of the three switches may be on by default: replacing a file, merging reports and
    // listing devices each have to be asked for.
    EXPECT_FALSE(options.force || options.merge || options.list);
    EXPECT_EQ(options.device, "");
}

TEST(RecordOptions, EveryOptionIsTaken) {
    RecordOptions options;
    const CommandLine line =
        parse(options, {"--seconds", "12", "--output", "a b.bin", "--force", "--merge", "--device", "/dev/input/event7"});
    ASSERT_TRUE(line.proceed) << line.text;
    EXPECT_EQ(options.seconds, 12U);
    // The space shows that an argument is taken whole and not split again.
    EXPECT_EQ(options.output, "a b.bin");
    EXPECT_TRUE(options.force && options.merge);
    EXPECT_EQ(options.device, "/dev/input/event7");
    // limits_of carries over what the recording itself needs to know; the test checks that both
    // the seconds and the merge switch arrive there.
    const RecordingLimits limits = limits_of(options);
    EXPECT_EQ(limits.seconds, 12U);
    EXPECT_TRUE(limits.merge);
}

TEST(RecordOptions, TheReportsFileFollowsTheLogUnlessNamedOrLeftOut) {
    struct Row {
        std::vector<const char*> args;
        const char* reports;
    };
    // The log's name decides unless --reports gives another, which is then used as it stands:
    // "r.txt" gets no ending added. The folder part stays, so the reports land beside the log.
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
    // An empty name, a missing name, and a name together with --no-reports are all refused, so an
    // empty reports name can come only from --no-reports.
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
    // Zero, a sign, a fraction and letters are all refused for --seconds. The 0 in the defaults
    // therefore means that the option was not given, and a user cannot type it.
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
        // The program's name has to open the message, and the reason follows it on the same line.
        EXPECT_EQ(line.text.rfind("mouserec: ", 0), 0U) << line.text;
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
        EXPECT_EQ(line.exit_code, 0);
        // The log holds 32,768 records, so at 8,000 reports a second without merging it is full
        // after about 4.1 s; the help has to give the reader such a figure.
        for (const char* text : {"--seconds", "--output", "--force", "--merge", "--version",
                                 "8,000 Hz", "about 8 or 4 s"}) {
            EXPECT_NE(line.text.find(text), std::string::npos) << text << "\n" << line.text;
        }
        const bool has_device = line.text.find("--device") != std::string::npos;
        EXPECT_EQ(has_device, devices == DeviceOptions::offered);
    }
}

TEST(RecordOptions, Version) {
    RecordOptions options;
    const CommandLine line = parse(options, {"--version"});
    EXPECT_EQ(line.exit_code, 0);
    EXPECT_EQ(line.text.rfind("mouserec ", 0), 0U) << line.text;
}

// One recording shared by the summary and saving tests. Each test that uses it begins with
// start_recording, which has to clear every count left by the test before; a test that skipped the
// call would depend on the order of the run.
Recording g_recording;

TEST(Summary, SaysEveryCountAndWhyItStopped) {
    start_recording(g_recording, RecordingLimits{30, false});
    // 1000 reports, 1 ms apart, from 7.000 s to 7.999 s. A movement of 40000 is more than the
    // 32767 a 16-bit value holds, so every one of them counts as clamped.
    for (std::int64_t i = 0; i < 1000; ++i) add_report(g_recording, Report{7'000'000 + i * 1000, 40000, -1});
    // No movement: it counts as a report and as skipped but writes no record, so the duration
    // stays at 0.999 s although its time is 8.0 s.
    add_report(g_recording, Report{8'000'000, 0, 0});
    // Earlier than the reports before it, so it counts as a step back, yet it is still written as
    // record 1001.
    add_report(g_recording, Report{7'500'000, 1, 1});
    count_dropped_gap(g_recording, 0);
    count_dropped_gap(g_recording, 0);
    stop_recording(g_recording, StopReason::user);
    const std::string text = summary_text(g_recording, "Wired Mouse", "take 1.bin");
    // The rate counts the intervals between moving reports: 1001 of them have 1000 intervals, and
    // 1000 / 0.999 s is 1001.0. The two gaps add the warning, and a log not called "mouse.bin"
    // adds the hint on converting it. No reports file was named, so there is no line for one.
    const char* expected =
        "device:            Wired Mouse\n"
        "records written:   1001 of 32768\n"
        "duration:          0.999 s\n"
        "reports/s moving:  1001.0\n"
        "reports:           1002, 1001 with movement\n"
        "dropped gaps:      2\n"
        "clamped:           1000 reports, 0 merged records\n"
        "skipped:           1 without movement, 0 absolute\n"
        "steps back:        1\n"
        "batched:           0 reports sharing a time stamp\n"
        "stopped:           stopped by the user\n"
        "file written:      take 1.bin\n"
        "warning: the system lost reports in 2 places; the log misses reports there\n"
        "to convert it: mousewav reads only \"mouse.bin\" of the folder it runs in; rename or copy "
        "take 1.bin to \"mouse.bin\" there first\n";
    EXPECT_EQ(text, expected);
}

TEST(Summary, OneSpaceLayoutForABoxEscapedNamesAndRightPlurals) {
    start_recording(g_recording, RecordingLimits{0, true});
    add_report(g_recording, Report{0, 40000, 1});
    // Comes 10 us after the first report and is merged into its record. Its own movement of 1
    // fits, but the sum with the first does not, so the summary counts one clamped report and,
    // separately, one clamped merged record.
    add_report(g_recording, Report{10, 1, 1});
    count_dropped_gap(g_recording, 20);
    count_batched_reports(g_recording, 1);
    stop_recording(g_recording, StopReason::user);
    // The device name contains an escape sequence that would clear a terminal. The summary has to
    // show the escape byte as the four characters \x1b, so that a name cannot control the screen
    // it is printed on.
    const std::string text =
        summary_text(g_recording, "Mouse\x1b[2J", "mouse.bin", "mouse.reports.csv", SummaryLayout::one_space);
    // With a count of 1 the nouns turn singular: "1 report", "1 merged record", "1 place". The 10
    // us show as 0.000 s, but the rate still uses the exact time: one interval in 10 us is
    // 100000.0 a second. The log is called "mouse.bin", so there is no hint.
    const char* expected =
        "device: Mouse\\x1b[2J\n"
        "records written: 1 of 32768\n"
        "duration: 0.000 s\n"
        "reports/s moving: 100000.0\n"
        "reports: 2, 2 with movement, 1 merged into the record before\n"
        "dropped gaps: 1\n"
        "clamped: 1 report, 1 merged record\n"
        "skipped: 0 without movement, 0 absolute\n"
        "steps back: 0\n"
        "batched: 1 report sharing a time stamp\n"
        "stopped: stopped by the user\n"
        "file written: mouse.bin\n"
        "reports file: mouse.reports.csv\n"
        "warning: the system lost reports in 1 place; the log misses reports there\n";
    EXPECT_EQ(text, expected);
    // The status line escapes names too; a raw newline would break it in two.
    EXPECT_EQ(status_text("a\nb", StatusFacts{1, 0, 0, 1, true}, "stop"),
              "a\\x0ab: 1 report, 0.0 s, 0/s, 1 record left; stop");
}

TEST(Summary, HowToConvertALogOfAnotherName) {
    struct Row {
        const char* name;
        const char* hint;
    };
    const Row rows[] = {
        {"mouse.bin", ""},
        {"take2.bin", "to convert it: mousewav reads only \"mouse.bin\" of the folder it runs in; "
                      "rename or copy take2.bin to \"mouse.bin\" there first"},
        {"takes/mouse.bin", "to convert it: run mousewav in the folder of takes/mouse.bin; it reads "
                            "only \"mouse.bin\" of the folder it runs in"},
        {"C:\\takes\\mouse.bin", "to convert it: run mousewav in the folder of C:\\takes\\mouse.bin; "
                                 "it reads only \"mouse.bin\" of the folder it runs in"},
        {"MOUSE.BIN", "to convert it: mousewav reads only \"mouse.bin\" of the folder it runs in; "
                      "rename or copy MOUSE.BIN to \"mouse.bin\" there first"},
        {"odd\x07.bin", "to convert it: mousewav reads only \"mouse.bin\" of the folder it runs in; "
                         "rename or copy odd\\x07.bin to \"mouse.bin\" there first"},
    };
    for (const Row& row : rows) EXPECT_EQ(conversion_hint(row.name), row.hint) << row.name;
}

TEST(Summary, EachReasonInWords) {
    struct Row {
        StopReason reason;
        std::uint32_t seconds;
        const char* text;
    };
    // The seconds of the limits appear only in the text for StopReason::seconds, which repeats the
    // option as the user typed it; the other rows leave them at 0.
    const Row rows[] = {
        {StopReason::user, 0, "stopped by the user"},
        {StopReason::seconds, 7, "--seconds 7 reached"},
        {StopReason::time_limit, 0, "65,536 ms reached, the longest a log can hold"},
        {StopReason::record_limit, 0, "the log is full (32,768 records)"},
        {StopReason::report_limit, 0, "the reports file is full (2,097,152 reports)"},
        {StopReason::end_of_input, 0, "end of the input"},
        {StopReason::device_gone, 0, "the device went away"},
        {StopReason::input_failed, 0, "reading the input failed"},
    };
    for (const Row& row : rows) EXPECT_EQ(stop_reason_text(row.reason, RecordingLimits{row.seconds, false}), row.text);
}

TEST(Summary, MergedAndUnknownRate) {
    start_recording(g_recording, RecordingLimits{0, true});
    add_report(g_recording, Report{0, 1, 1});
    // 300 us after the first and merged into its record. The rate is taken from reports and not
    // from records: one interval in 300 us gives 3333.3, although the log holds a single record.
    add_report(g_recording, Report{300, 1, 1});
    const std::string text = summary_text(g_recording, "m", "o");
    EXPECT_NE(text.find("reports:           2, 2 with movement, 1 merged into the record before\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reports/s moving:  3333.3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("warning"), std::string::npos);
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    // A single moving report has no interval to divide by, so the rate is given as a word instead
    // of a number.
    EXPECT_NE(summary_text(g_recording, "m", "o").find("reports/s moving:  unknown"), std::string::npos);
}

TEST(Summary, StatusLine) {
    // The facts are the reports, the milliseconds, the rate, the records left and whether there is
    // a mouse to show. 1250 ms appear as 1.2 s and 999.6 as 1000/s; 31534 is 32768 - 1234.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{1234, 1250, 999.6, 31534, true}, "Ctrl+C stops"),
              "USB Mouse: 1234 reports, 1.2 s, 1000/s, 31534 records left; Ctrl+C stops");
    // With the last fact false, the name and the counts are left out and the line asks for a
    // movement instead, because the first movement is what chooses the mouse.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{0, 0, 0, 32768, false}, "Ctrl+C stops"),
              "move the mouse you want to record; Ctrl+C stops");
}

TEST(Summary, LiveRateBetweenUpdates) {
    LiveRate rate;
    // The first call has nothing to compare with, so it returns 0 and only remembers the count and
    // the time.
    EXPECT_EQ(update_live_rate(rate, 10, 5'000'000), 0.0);
    // 250 more reports in 0.25 s make 1000 a second. Each call compares with the state left in
    // rate by earlier ones, so the order of these lines matters.
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);  // no time passed: kept
    // Time passed without a new report, so the rate falls to 0; the call before it, with no time
    // passed, must keep the old value instead of dividing by zero.
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'500'000), 0.0);
}

// These tests use bare file names and compare listing() with complete lists, so each of them
// relies on starting in an empty folder of its own.
class Saving : public testing::InTempDir {};

TEST_F(Saving, RecordsAreWrittenByteForByte) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{1'000'000, 0x1234, -2});
    // 65,535,000 us later is 65535 ms, the largest time that fits 16 bits, and -32768 is the
    // lowest 16-bit movement; neither may be clamped or wrapped.
    add_report(g_recording, Report{1'000'000 + 65'535'000, -32768, 0x7F01});
    ASSERT_EQ(save_recording(g_recording, "mouse.bin", false), "");
    const testing::Bytes expected = testing::encode_log({{0, 0x1234, -2}, {65535, -32768, 0x7F01}});
    EXPECT_EQ(testing::read_file("mouse.bin"), expected);
    // Spells out the bytes so that the test's own encoder is checked too; otherwise the same
    // mistake in both would go unseen. A record has 8 bytes, lowest byte first: the time in
    // milliseconds, then dx and dy, with -2 stored as FE FF.
    EXPECT_EQ(expected, (testing::Bytes{0, 0, 0, 0, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x01, 0x7F}));
    // The log must be the only file left, so no temporary name may remain after a save.
    EXPECT_EQ(listing(), std::vector<std::string>{"mouse.bin"});
}

TEST_F(Saving, AnExistingFileIsRefusedUnlessForced) {
    testing::write_file("taken.bin", {1, 2, 3});
    EXPECT_EQ(check_outputs({"taken.bin", {}}, false, {}).message,
              "taken.bin exists; --force replaces it, --output names another file");
    EXPECT_EQ(check_outputs({"taken.bin", {}}, true, {}).exit_code, 0);
    EXPECT_EQ(check_outputs({"free.bin", {}}, false, {}).exit_code, 0);
    std::filesystem::create_directory("folder.bin");
    // --force allows replacing a file but not a folder, so this fails even with force on.
    EXPECT_EQ(check_outputs({"folder.bin", {}}, true, {}).exit_code, 1);

    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    // Saving checks again by itself and does not rely on an earlier check_outputs; the bytes read
    // back below show that a refusal leaves the old file untouched.
    EXPECT_EQ(save_recording(g_recording, "taken.bin", false),
              "taken.bin exists; --force replaces it, --output names another file");
    EXPECT_EQ(testing::read_file("taken.bin"), (testing::Bytes{1, 2, 3}));
    EXPECT_EQ(save_recording(g_recording, "taken.bin", true), "");
    EXPECT_EQ(testing::read_file("taken.bin"), testing::encode_log({{0, 1, 1}}));
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder.bin", "taken.bin"}));
}

TEST_F(Saving, PreparedBeforeRecordingWrittenAfter) {
    PreparedOutputs prepared;
    const OutputNames names{"later.bin", {}};
    ASSERT_EQ(prepare_outputs(names, prepared), "");
    // Preparing opens the way for the output but shows no file in the folder, so a recording that
    // is broken off leaves nothing half written under the chosen name.
    EXPECT_EQ(listing(), std::vector<std::string>{});  // unnamed while it is written
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, -1, 1});
    // No reports name was prepared and the reports text is empty, so only the log is written.
    ASSERT_TRUE(save_outputs(g_recording, {}, prepared, false).saved);
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));

    PreparedOutputs again;
    // Preparing succeeds although later.bin exists by now, and giving up must neither remove nor
    // change that file; the two checks below hold it to this.
    ASSERT_EQ(prepare_outputs(names, again), "");
    abandon_outputs(again);
    EXPECT_EQ(listing(), std::vector<std::string>{"later.bin"});
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));
}

TEST_F(Saving, ANameTakenDuringTheRecordingKeepsBothFilesBesideIt) {
    PreparedOutputs prepared;
    ASSERT_EQ(prepare_outputs({"take.bin", "take.reports.csv"}, prepared), "");
    // The name is taken between preparing and saving, where no check made beforehand can notice
    // it. Only the step that gives the file its final name can refuse, and it must not replace the
    // other program's file.
    testing::write_file("take.reports.csv", {9});  // made by another program meanwhile
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 2, 3});
    const SaveResult saved = save_outputs(g_recording, "rows\n", prepared, false);
    EXPECT_FALSE(saved.saved);
    const std::vector<std::string> names = listing();
    // The checks below index into names, so a wrong count has to end the test here. They also rely
    // on sorted names: "take.bin." plus an ending, then the other program's "take.reports.csv",
    // then the same name with an ending.
    ASSERT_EQ(names.size(), 3u) << saved.message;
    EXPECT_EQ(testing::read_file("take.reports.csv"), testing::Bytes{9});
    // The name take.bin was free, yet the log is kept under a longer name as well: the two outputs
    // get their names together or not at all.
    EXPECT_EQ(names[0].rfind("take.bin.", 0), 0u);
    EXPECT_EQ(testing::read_file(names[0]), testing::encode_log({{0, 2, 3}}));
    EXPECT_EQ(names[2].rfind("take.reports.csv.", 0), 0u);
    EXPECT_EQ(testing::read_file(names[2]), (testing::Bytes{'r', 'o', 'w', 's', '\n'}));
    // The message has to give both names that were kept, because they are not the ones the user
    // asked for and the recording could not be found without them.
    EXPECT_EQ(saved.message, "cannot write take.reports.csv: File exists; what was recorded is kept as " +
                                 names[0] + " and " + names[2]);
}

TEST_F(Saving, TheInputAndTheTwoOutputsAreComparedByIdentity) {
    testing::write_file("in.dump", {1, 2});
    std::filesystem::create_directory("sub");
    // A hard link is the same file under a second name, with nothing in the path to show it.
    // Comparing cleaned-up paths would miss it, so the files' identity has to be compared.
    std::filesystem::create_hard_link("in.dump", "linked.dump");
    // (names, input, exit code, message)
    const struct {
        // The a.bin rows name a file that does not exist yet, so there is no file identity to
        // compare and the paths have to be resolved instead. Two names for one file give exit code
        // 2, like a usage error, while a folder in the way gives 1.
        OutputNames names;
        std::string input;
        int exit_code;
        std::string message;
    } rows[] = {
        {{"sub/../in.dump", {}}, "in.dump", 2, "--output sub/../in.dump is the input in.dump; it would be replaced"},
        {{"linked.dump", {}}, "./in.dump", 2, "--output linked.dump is the input ./in.dump; it would be replaced"},
        {{"a.bin", "in.dump"}, "in.dump", 2, "the reports file in.dump is the input in.dump; it would be replaced"},
        {{"a.bin", "./a.bin"}, "in.dump", 2, "--output a.bin and the reports file ./a.bin name one file"},
        {{"a.bin", "sub/../a.bin"}, {}, 2, "--output a.bin and the reports file sub/../a.bin name one file"},
        {{"a.bin", "a.reports.csv"}, "in.dump", 0, ""},
        {{"a.bin", "sub"}, {}, 1, "cannot write sub: it is a folder"},
    };
    for (const auto& row : rows) {
        // force is on so that "exists; --force replaces it" cannot come first and hide the result
        // being tested. It also shows that force does not permit overwriting the input.
        const OutputCheck check = check_outputs(row.names, true, row.input);
        EXPECT_EQ(check.exit_code, row.exit_code) << row.names.log << " " << row.names.reports;
        EXPECT_EQ(check.message, row.message);
    }
    // Checking must not create or remove anything: neither a.bin nor a.reports.csv may appear,
    // even after the row that passes.
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.dump", "linked.dump", "sub"}));
}

TEST_F(Saving, AFailureSaysWhy) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    EXPECT_EQ(save_recording(g_recording, "missing/mouse.bin", false),
              "cannot write missing/mouse.bin: No such file or directory");
    // The missing folder is not created to make the save succeed, and the failed attempt leaves no
    // file behind in the current one.
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mousewav::record
