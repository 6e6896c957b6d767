// mouserec's command line, summary and saving, the parts every platform
// shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "record/record_options.h"
#include "record/saving.h"
#include "record/summary.h"
#include "temp_dir.h"

namespace mousewav::record {
namespace {

// Covers mouserec from its arguments to the saved file without a real mouse: options are parsed
// from literal lists, reports are fed in by hand with chosen microsecond stamps, and the resulting
// texts and file bytes are compared whole or in part. The summary and saving tests share one
// recording, so they call start_recording before they add reports. The saving tests go on to write
// that recording out and read the file back.
CommandLine parse(RecordOptions& options, std::vector<const char*> args,
                  DeviceOptions devices = DeviceOptions::offered) {
    // The name takes the place of argv[0]. The vector is this function's own copy, so the rows of
    // a table stay as they were. Unlike main's argv, no null pointer follows the last argument, so
    // the parser has to stop by the count.
    args.insert(args.begin(), "mouserec");
    return parse_record_command_line(options, devices, static_cast<int>(args.size()), args.data());
}

TEST(RecordOptions, Defaults) {
    RecordOptions options;
    const CommandLine line = parse(options, {});
    EXPECT_TRUE(line.proceed);
    // 0 stands for no --seconds given; it can't be asked for, as the command line refuses
    // --seconds 0.
    EXPECT_EQ(options.seconds, 0U);
    EXPECT_EQ(options.output, "mouse.bin");
    EXPECT_FALSE(options.force || options.merge || options.list);
    EXPECT_EQ(options.device, "");
}

TEST(RecordOptions, EveryOptionIsTaken) {
    RecordOptions options;
    const CommandLine line =
        parse(options, {"--seconds", "12", "--output", "a b.bin", "--force", "--merge", "--device", "/dev/input/event7"});
    ASSERT_TRUE(line.proceed) << line.text;
    EXPECT_EQ(options.seconds, 12U);
    EXPECT_EQ(options.output, "a b.bin");
    EXPECT_TRUE(options.force && options.merge);
    EXPECT_EQ(options.device, "/dev/input/event7");
    const RecordingLimits limits = limits_of(options);
    EXPECT_EQ(limits.seconds, 12U);
    EXPECT_TRUE(limits.merge);
}

TEST(RecordOptions, UsageErrorsEndWith2AndAPointerToTheHelp) {
    struct Row {
        const char* what;
        std::vector<const char*> args;
        DeviceOptions devices;
    };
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
        // Everything from the first line break on must be the pointer to the help, which holds the
        // error itself to one line. A text without a line break makes substr throw, and the test
        // fails there.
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
        for (const char* text : {"--seconds", "--output", "--force", "--merge", "--version",
                                 "8,000 Hz", "about 8 or 4 s"}) {
            EXPECT_NE(line.text.find(text), std::string::npos) << text << "\n" << line.text;
        }
        // The help must not offer an option that the parser would refuse, so --device shows only
        // where devices have a path.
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

// Shared by the tests below, so start_recording has to clear the records, counts and stop reason
// of the recording before.
Recording g_recording;

TEST(Summary, SaysEveryCountAndWhyItStopped) {
    start_recording(g_recording, RecordingLimits{30, false});
    // Stamps run from 7,000,000 to 7,999,000 us, 1 ms apart. 40000 is more than the 32767 a signed
    // 16-bit movement holds, so all 1000 reports count as clamped.
    for (std::int64_t i = 0; i < 1000; ++i) add_report(g_recording, Report{7'000'000 + i * 1000, 40000, -1});
    // Without movement this report is counted but not written. It doesn't stretch the duration
    // either: that stays 0.999 s, up to the last report that moved.
    add_report(g_recording, Report{8'000'000, 0, 0});
    // Moves, so it is written as record 1001 although its stamp steps back. It repeats the stamp
    // of an earlier report, but not of the one just before it, so it isn't batched. The rate is
    // then 1000 intervals in 0.999 s, or 1001.0.
    add_report(g_recording, Report{7'500'000, 1, 1});
    count_dropped_gap(g_recording);
    count_dropped_gap(g_recording);
    stop_recording(g_recording, StopReason::user);
    const std::string text = summary_text(g_recording, "Wired Mouse", "take 1.bin");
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
        "warning: the system lost reports in 2 places; the log misses reports there\n";
    EXPECT_EQ(text, expected);
}

TEST(Summary, EachReasonInWords) {
    struct Row {
        StopReason reason;
        std::uint32_t seconds;
        const char* text;
    };
    // Only the --seconds row sets a limit, as its text is the one that quotes the number back.
    const Row rows[] = {
        {StopReason::user, 0, "stopped by the user"},
        {StopReason::seconds, 7, "--seconds 7 reached"},
        {StopReason::time_limit, 0, "65,536 ms reached, the longest a log can hold"},
        {StopReason::record_limit, 0, "the log is full (32,768 records)"},
        {StopReason::end_of_input, 0, "end of the input"},
        {StopReason::device_gone, 0, "the device went away"},
        {StopReason::input_failed, 0, "reading the input failed"},
    };
    for (const Row& row : rows) EXPECT_EQ(stop_reason_text(row.reason, RecordingLimits{row.seconds, false}), row.text);
}

TEST(Summary, MergedAndUnknownRate) {
    start_recording(g_recording, RecordingLimits{0, true});
    add_report(g_recording, Report{0, 1, 1});
    // 300 us later is still millisecond 0, so with merging on it joins the first record. The rate
    // still comes from reports and their microseconds, not from records: one interval of 300 us is
    // 3333.3 per second.
    add_report(g_recording, Report{300, 1, 1});
    const std::string text = summary_text(g_recording, "m", "o");
    EXPECT_NE(text.find("reports:           2, 2 with movement, 1 merged into the record before\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reports/s moving:  3333.3\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("warning"), std::string::npos);
    // A single report spans no interval, so there is no rate to give and the summary must say so
    // rather than divide by zero.
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    EXPECT_NE(summary_text(g_recording, "m", "o").find("reports/s moving:  unknown"), std::string::npos);
}

TEST(Summary, StatusLine) {
    // 1250 ms is shown as 1.2 s and 999.6 as 1000. The records left are 32768 less the 1234 taken.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{1234, 1250, 999.6, 31534, true}, "Ctrl+C stops"),
              "USB Mouse: 1234 reports, 1.2 s, 1000/s, 31534 records left; Ctrl+C stops");
    // Before there is anything to show, the line asks for movement and leaves out the device's
    // name and the counts.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{0, 0, 0, 32768, false}, "Ctrl+C stops"),
              "move the mouse you want to record; Ctrl+C stops");
}

TEST(Summary, LiveRateBetweenUpdates) {
    LiveRate rate;
    // The first update has nothing to compare with, so it only sets the starting point and gives
    // 0. The next sees 250 more reports in 0.25 s, which is 1000 per second.
    EXPECT_EQ(update_live_rate(rate, 10, 5'000'000), 0.0);
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);  // no time passed: kept
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'500'000), 0.0);
}

class Saving : public testing::InTempDir {};

TEST_F(Saving, RecordsAreWrittenByteForByte) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{1'000'000, 0x1234, -2});
    // Both ends of the range: 65,535 ms is the last time before the 65,536 ms limit, and -32768 is
    // the lowest 16-bit movement, so it must come through unclamped.
    add_report(g_recording, Report{1'000'000 + 65'535'000, -32768, 0x7F01});
    ASSERT_EQ(save_recording(g_recording, "mouse.bin", false), "");
    const testing::Bytes expected = testing::encode_log({{0, 0x1234, -2}, {65535, -32768, 0x7F01}});
    EXPECT_EQ(testing::read_file("mouse.bin"), expected);
    // Spelled out so that the test doesn't rest on encode_log alone. A record is 8 bytes, low byte
    // first: four of time, then two for each movement, so 0x1234 is 34 12 and -2 is FE FF.
    EXPECT_EQ(expected, (testing::Bytes{0, 0, 0, 0, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x01, 0x7F}));
    EXPECT_EQ(listing(), std::vector<std::string>{"mouse.bin"});
}

TEST_F(Saving, AnExistingFileIsRefusedUnlessForced) {
    testing::write_file("taken.bin", {1, 2, 3});
    EXPECT_EQ(output_refusal("taken.bin", false), "taken.bin exists; --force replaces it, --output names another file");
    EXPECT_EQ(output_refusal("taken.bin", true), "");
    EXPECT_EQ(output_refusal("free.bin", false), "");
    std::filesystem::create_directory("folder.bin");
    // Only a refusal is asked for here, not its wording.
    EXPECT_NE(output_refusal("folder.bin", false), "");

    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    // Taken after the check: kept all the same.
    EXPECT_EQ(save_recording(g_recording, "taken.bin", false), "cannot write taken.bin: File exists");
    EXPECT_EQ(testing::read_file("taken.bin"), (testing::Bytes{1, 2, 3}));
    EXPECT_EQ(save_recording(g_recording, "taken.bin", true), "");
    EXPECT_EQ(testing::read_file("taken.bin"), testing::encode_log({{0, 1, 1}}));
    // The folder is untouched and no temporary file is left beside the result.
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder.bin", "taken.bin"}));
}

TEST_F(Saving, PreparedBeforeRecordingWrittenAfter) {
    platform::OutputFile file{};
    const std::string name = "later.bin";
    // Comes before the recording, so that an output that can't be written is found out before the
    // user has moved the mouse. The file gets its name only in finish_recording.
    ASSERT_EQ(prepare_output(name, file), "");
    EXPECT_EQ(listing(), std::vector<std::string>{});  // unnamed while it is written
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, -1, 1});
    ASSERT_EQ(finish_recording(g_recording, file, false), "");
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));

    // Preparing succeeds although later.bin now exists, as a taken name is not refused at this
    // step. Giving up must then leave the earlier file as it was and nothing new beside it.
    ASSERT_EQ(prepare_output(name, file), "");
    abandon_output(file);
    EXPECT_EQ(listing(), std::vector<std::string>{"later.bin"});
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));
}

TEST_F(Saving, AFailureSaysWhy) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    EXPECT_EQ(save_recording(g_recording, "missing/mouse.bin", false),
              "cannot write missing/mouse.bin: No such file or directory");
    // The missing folder isn't created, and the failed save leaves nothing behind.
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mousewav::record
