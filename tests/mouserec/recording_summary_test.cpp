// What mouserec tells the person recording: the summary in both of its
// layouts, the reasons it stopped, how to convert a log of another name,
// and the live status.
#include <gtest/gtest.h>

#include <string>

#include "mouserec/recording_summary.h"

namespace mousewav::record {
namespace {

// One recording serves the tests of this file in turn, so a test that uses it begins with
// start_recording, which also clears the counts of the test before. It stays out of the test
// bodies because its array of 32,768 records is large for a stack.
Recording g_recording;

TEST(Summary, SaysEveryCountAndWhyItStopped) {
    start_recording(g_recording, RecordingLimits{30, false});
    // 1,000 reports, 1 ms apart, end at 7,999,000 us, which gives the 0.999 s. A dx of 40,000 is
    // past the 32,767 that a record holds, so each one counts as clamped.
    for (std::int64_t i = 0; i < 1000; ++i) add_report(g_recording, Report{7'000'000 + i * 1000, 40000, -1});
    // This has no movement, so it adds to the skipped count and does not stretch the duration to
    // 1.000 s, although its stamp is the latest.
    add_report(g_recording, Report{8'000'000, 0, 0});
    // The stamp lies before 7,999,000, so this is the one step back. It still becomes record 1,001
    // and adds an interval of 0 to the rate: 1,000 intervals in 0.999 s are 1,001.0 a second.
    add_report(g_recording, Report{7'500'000, 1, 1});
    count_dropped_gap(g_recording, 0);
    count_dropped_gap(g_recording, 0);
    stop_recording(g_recording, StopReason::user);
    const std::string text = summary_text(g_recording, "Wired Mouse", "take 1.bin");
    // The values line up in one column, which is the default layout. The last line appears because
    // the log is not named mouse.bin.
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
    // Clamped as a report. With merging on, the next report, 10 us later, brings the sum to
    // 40,001, so the record is clamped as well. One interval of 10 us gives the 100,000.0 reports
    // a second.
    add_report(g_recording, Report{0, 40000, 1});
    add_report(g_recording, Report{10, 1, 1});
    count_dropped_gap(g_recording, 20);
    count_batched_reports(g_recording, 1);
    stop_recording(g_recording, StopReason::user);
    // The escape character in the device name must come out as the four visible characters \x1b,
    // so that a name cannot steer the terminal. The fourth argument adds the line for the reports
    // file.
    const std::string text =
        summary_text(g_recording, "Mouse\x1b[2J", "mouse.bin", "mouse.reports.csv", SummaryLayout::one_space);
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
    // A line break in the name is escaped too, which keeps the status on one line. The counts of 1
    // check the singular forms.
    EXPECT_EQ(status_text("a\nb", StatusFacts{1, 0, 0, 1, true}, "stop"),
              "a\\x0ab: 1 report, 0.0 s, 0/s, 1 record left; stop");
}

TEST(Summary, HowToConvertALogOfAnotherName) {
    struct Row {
        const char* name;
        const char* hint;
    };
    // The name must match exactly, with its case, to need no hint. A mouse.bin in another folder
    // gets the advice to run there instead of renaming, and a backslash parts folders just as a
    // slash does.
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
    // The seconds matter to one row, whose text repeats the number given; the other texts are
    // fixed.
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
    // One interval of 300 us: 1 / 0.0003 s is 3,333.3 reports a second. Both stamps round to
    // millisecond 0, so the second report merges.
    add_report(g_recording, Report{300, 1, 1});
    const std::string text = summary_text(g_recording, "m", "o");
    EXPECT_NE(text.find("reports:           2, 2 with movement, 1 merged into the record before\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reports/s moving:  3333.3\n"), std::string::npos) << text;
    // No gap was counted, so the warning about lost reports must be absent.
    EXPECT_EQ(text.find("warning"), std::string::npos);
    // Starting again drops the two reports above. A single report has no interval, and the rate
    // then reads unknown instead of 0.
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    EXPECT_NE(summary_text(g_recording, "m", "o").find("reports/s moving:  unknown"), std::string::npos);
}

TEST(Summary, StatusLine) {
    // The second value is in milliseconds: 1,250 is shown as 1.2 s. The rate is rounded to a whole
    // number, 999.6 to 1000.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{1234, 1250, 999.6, 31534, true}, "Ctrl+C stops"),
              "USB Mouse: 1234 reports, 1.2 s, 1000/s, 31534 records left; Ctrl+C stops");
    // With the last flag false the line asks for a movement and leaves out the device and its
    // numbers.
    EXPECT_EQ(status_text("USB Mouse", StatusFacts{0, 0, 0, 32768, false}, "Ctrl+C stops"),
              "move the mouse you want to record; Ctrl+C stops");
}

TEST(Summary, LiveRateBetweenUpdates) {
    LiveRate rate;
    // The first call has nothing to compare with, so it returns 0 and keeps the count and time for
    // the next call.
    EXPECT_EQ(update_live_rate(rate, 10, 5'000'000), 0.0);
    // 250 more reports in 250,000 us make 1,000 a second. The count passed in is the running
    // total, not the number of new reports.
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);
    // A second call at the same time would divide by zero, so the rate before is returned.
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'250'000), 1000.0);  // no time passed: kept
    // Time passed without a new report, so the rate falls to 0 and does not keep its old value.
    EXPECT_DOUBLE_EQ(update_live_rate(rate, 260, 5'500'000), 0.0);
}

}  // namespace
}  // namespace mousewav::record
