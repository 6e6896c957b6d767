// The reports file that mouserec writes beside the log: its text byte for
// byte, its name, the keys of the stop reasons and the wall-clock start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouserec/reports_facts.h"

namespace mousewav::record {
namespace {

// The text is built from this recording and a separate trail, so each test must start the
// recording with the same trail that it later passes to reports_file_text.
Recording g_recording;

// The stamp of the first movement in the test below. The file gives times relative to it, so this
// number must not show up in the text.
constexpr std::int64_t kBase = 7'000'000'000;

TEST(ReportsFacts, TextIsTheVersionTheMetadataTheGapsAndEveryReport) {
    ReportTrail trail;
    reserve_trail(trail);
    start_recording(g_recording, RecordingLimits{20, true}, &trail);
    // The gap comes before the first movement and must still be written against it, as -40, which
    // is possible only once time 0 is known.
    count_dropped_gap(g_recording, kBase - 40);
    add_report(g_recording, Report{kBase, 40000, -1});
    // 125 us rounds to the same millisecond as the first report, so with merging it adds no
    // record, yet it keeps a row of its own.
    add_report(g_recording, Report{kBase + 125, -40000, 0});
    add_report(g_recording, Report{kBase + 126, 0, 0});  // a button: no row
    // The row keeps -300 and the full 5,000,000,000, while in the log this report merges into the
    // record at time 0 and is clamped.
    add_report(g_recording, Report{kBase - 300, 1, 5'000'000'000});  // steps back before time 0
    count_dropped_gap(g_recording, kBase + 2000);
    // 2,001 us rounds to 2 ms and opens the second record: 4 reports but 2 records in the
    // metadata.
    add_report(g_recording, Report{kBase + 2001, 2, 2});
    count_batched_reports(g_recording, 3);
    stop_recording(g_recording, StopReason::user);
    // The line break in the device name becomes a space, which beside the space already there
    // makes two. Each fact must stay on one line, or its rest would be read as a line without the
    // leading mark.
    const ReportsFacts facts{"mouserec 9.8.7", "Wired \nMouse", "bus 0003, vendor 046d, product c077",
                             "CLOCK_MONOTONIC", "2026-12-24T05:10:42.123456Z"};
    EXPECT_EQ(reports_file_text(g_recording, trail, facts),
              "# mousewav-reports 1\n"
              "# program: mouserec 9.8.7\n"
              "# device: Wired  Mouse\n"
              "# device_id: bus 0003, vendor 046d, product c077\n"
              "# clock: CLOCK_MONOTONIC\n"
              "# started: 2026-12-24T05:10:42.123456Z\n"
              "# merge: yes\n"
              "# seconds: 20\n"
              "# stopped: user\n"
              "# reports: 4\n"
              "# records: 2\n"
              "# dropped_gaps: 2\n"
              "# batched: 3\n"
              "# gap_at_us: -40\n"
              "# gap_at_us: 2000\n"
              "time_us,dx,dy\n"
              "0,40000,-1\n"
              "125,-40000,0\n"
              "-300,1,5000000000\n"
              "2001,2,2\n");
}

TEST(ReportsFacts, WhatAStreamCannotKnowIsEmpty) {
    ReportTrail trail;
    reserve_trail(trail);
    start_recording(g_recording, RecordingLimits{}, &trail);
    // Time 0 is the largest 64-bit stamp, so the distance to the next report, the smallest one,
    // does not fit in 64 bits. It must stop at the lowest value, since an overflow would wrap
    // around to a small positive time.
    add_report(g_recording, Report{INT64_MAX, 1, -1});
    add_report(g_recording, Report{INT64_MIN, -1, 1});  // further back than 64 bits reach
    stop_recording(g_recording, StopReason::end_of_input);
    // A fact that is not known keeps its key, with nothing after the colon, so the number and
    // order of these lines do not depend on the source. A limit of 0 seconds is written as none.
    const ReportsFacts facts{"mouserec 1.0.0", "", "", kStreamClock, ""};
    EXPECT_EQ(reports_file_text(g_recording, trail, facts),
              "# mousewav-reports 1\n"
              "# program: mouserec 1.0.0\n"
              "# device:\n"
              "# device_id:\n"
              "# clock: the input's own stamps (a dump or pipe)\n"
              "# started:\n"
              "# merge: no\n"
              "# seconds: none\n"
              "# stopped: end_of_input\n"
              "# reports: 2\n"
              "# records: 2\n"
              "# dropped_gaps: 0\n"
              "# batched: 0\n"
              "time_us,dx,dy\n"
              "0,1,-1\n"
              "-9223372036854775808,-1,1\n");
}

TEST(ReportsFacts, EveryStopReasonHasAKey) {
    // The keys are for programs to read and differ from the sentences in the summary, so a change
    // to that wording leaves the file format alone.
    const std::pair<StopReason, const char*> rows[] = {
        {StopReason::user, "user"},
        {StopReason::seconds, "seconds"},
        {StopReason::time_limit, "time_limit"},
        {StopReason::record_limit, "record_limit"},
        {StopReason::report_limit, "report_limit"},
        {StopReason::end_of_input, "end_of_input"},
        {StopReason::device_gone, "device_gone"},
        {StopReason::input_failed, "input_failed"},
    };
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    for (const auto& [reason, key] : rows) EXPECT_STREQ(stop_reason_key(reason), key);
}

TEST(ReportsFacts, WallClockTimeInIso8601) {
    // Microseconds since 1970. For -1 the division must round down: the second before 1970 with a
    // fraction of 999,999, not second 0 with a negative fraction. The dates also cover both ends
    // of a leap day, in 2000 and in 2024.
    const std::pair<std::int64_t, const char*> rows[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {1, "1970-01-01T00:00:00.000001Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {951'782'400'000'000, "2000-02-29T00:00:00.000000Z"},
        {1'709'251'199'999'999, "2024-02-29T23:59:59.999999Z"},
        {1'798'089'042'123'456, "2026-12-24T05:10:42.123456Z"},
        {4'102'444'800'000'000, "2100-01-01T00:00:00.000000Z"},
    };
    for (const auto& [unix_us, text] : rows) EXPECT_EQ(iso8601_utc(unix_us), text) << unix_us;
}

}  // namespace
}  // namespace mousewav::record
