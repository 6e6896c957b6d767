// The rules of a recording, from tables of reports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mouserec/recording.h"

namespace mousewav::record {
namespace {

// A record as the tests compare it, copied from a MouseRecord. The defaulted comparison lets
// EXPECT_EQ work on whole vectors.
struct Rec {
    std::uint32_t time_ms;
    std::int16_t vx;
    std::int16_t vy;
    bool operator==(const Rec&) const = default;
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside Rec; without it a
// failure would print raw bytes.
void PrintTo(const Rec& r, std::ostream* os) { *os << "{" << r.time_ms << ", " << r.vx << ", " << r.vy << "}"; }

// One recording in static storage for every test: 256 KiB.
Recording g_recording;

// What a run leaves behind, copied out of g_recording so that the next run cannot change it.
struct Outcome {
    std::vector<Rec> records;
    StopReason stop;
    RecordingCounts counts;
};

// Runs a whole recording the way a platform layer would: start, hand in reports until one is
// refused, stop. It leaves g_recording as it ended, so a test can also read it directly
// afterwards.
Outcome record_all(const std::vector<Report>& reports, RecordingLimits limits = {}) {
    start_recording(g_recording, limits);
    for (const Report& report : reports) {
        // False means that the recording has ended, so the reports after this one are never handed
        // in or counted.
        if (!add_report(g_recording, report)) break;
    }
    // This sets the reason only if no limit ended the recording before, since the first reason
    // stays. A stop of end_of_input in the outcome therefore means that no limit was reached.
    stop_recording(g_recording, StopReason::end_of_input);
    Outcome outcome{{}, g_recording.stop, g_recording.counts};
    // Entries from record_count on do not belong to this recording, so they are not copied.
    for (std::uint32_t i = 0; i < g_recording.record_count; ++i) {
        const MouseRecord& r = g_recording.records[i];
        outcome.records.push_back({r.time_ms, r.vx, r.vy});
    }
    return outcome;
}

// It is no whole millisecond, so rounding the stamps themselves would give other times than
// rounding the distance from the first movement. At 499 us the stamp would round to a later
// millisecond than the base does, yet the record's time must be 0.
constexpr std::int64_t kBase = 5'000'123'456;  // device stamps start anywhere

// The first report with movement is usually at_us(0, ...), so the argument is then also the time
// within the recording.
Report at_us(std::int64_t since_us, std::int64_t dx, std::int64_t dy) {
    return Report{kBase + since_us, dx, dy};
}

TEST(RecordingMovement, SumsAreClampedAndCounted) {
    struct Row {
        const char* what;
        std::int64_t dx, dy;
        Rec expected;
        std::uint64_t clamped;
    };
    // A record holds 16 signed bits per axis, hence -32,768 to 32,767. The count is of reports,
    // not axes: the row beyond 32 bits is clamped on both and still counts 1. A report that moves
    // on one axis alone is movement and is recorded.
    const Row rows[] = {
        {"small, both signs", 3, -7, {0, 3, -7}, 0},
        {"largest that fits", 32767, -32768, {0, 32767, -32768}, 0},
        {"one past on x", 32768, 5, {0, 32767, 5}, 1},
        {"one past on y", -4, -32769, {0, -4, -32768}, 1},
        {"beyond 32 bits", 5'000'000'000, -5'000'000'000, {0, 32767, -32768}, 1},
        {"only x moves", 9, 0, {0, 9, 0}, 0},
        {"only y moves", 0, -2, {0, 0, -2}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome outcome = record_all({at_us(0, row.dx, row.dy)});
        EXPECT_EQ(outcome.records, (std::vector<Rec>{row.expected}));
        EXPECT_EQ(outcome.counts.clamped_reports, row.clamped);
    }
}

TEST(RecordingMovement, ReportsWithoutMovementAreSkipped) {
    const Outcome outcome = record_all({
        at_us(-3000, 0, 0),  // a button before the first movement: not time 0
        at_us(0, 1, 2),
        at_us(1000, 0, 0),
        at_us(1999, 0, 0),
        at_us(2000, -3, 4),
    });
    // The button at -3,000 us does not start the clock, so the first movement has time 0 and the
    // second, 2,000 us later, has time 2. The reports between them leave no record.
    EXPECT_EQ(outcome.records, (std::vector<Rec>{{0, 1, 2}, {2, -3, 4}}));
    // Skipped reports are part of this total: 3 skipped and 2 with movement.
    EXPECT_EQ(outcome.counts.reports, 5U);
    EXPECT_EQ(outcome.counts.skipped, 3U);
    EXPECT_EQ(outcome.counts.motion_reports, 2U);
}

TEST(RecordingTime, NearestMillisecondAHalfUpAndStepsBackKeepTheTimeBefore) {
    struct Row {
        const char* what;
        std::vector<std::int64_t> since_us;
        std::vector<std::uint32_t> times_ms;
        std::uint64_t steps_back;
    };
    // Times round from the first movement: 1,499 us gives 1 ms and 1,500 us gives 2. Steps back
    // are judged against the latest stamp so far, not the one just before: after 5,000 and 1,000,
    // the stamp 4,999 is a second step back although it is later than 1,000. Record times
    // therefore never decrease.
    const Row rows[] = {
        {"to the nearest, a half up", {0, 499, 500, 999, 1000, 1499, 1500, 2499, 65'535'499},
         {0, 0, 1, 1, 1, 1, 2, 2, 65535}, 0},
        {"time 0 is the first movement, not a round number", {0, 400, 1399}, {0, 0, 1}, 0},
        {"a step back keeps the time before", {0, 3000, 2500, 4000}, {0, 3, 3, 4}, 1},
        {"a step back stays behind the latest stamp", {0, 5000, 1000, 4999, 5000, 6000}, {0, 5, 5, 5, 5, 6}, 2},
        {"a step back before time 0", {0, -1000, 1000}, {0, 0, 1}, 1},
        {"equal stamps are no step back", {0, 2000, 2000}, {0, 2, 2}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Report> reports;
        std::vector<Rec> expected;
        for (std::size_t i = 0; i < row.since_us.size(); ++i) {
            // Each report moves by a different amount, so a lost or swapped record shows even
            // where the times are equal.
            const auto dx = static_cast<std::int16_t>(i + 1);
            reports.push_back(at_us(row.since_us[i], dx, -dx));
            // Negating a 16-bit value gives an int, which braces do not narrow without the cast.
            // The report above takes 64-bit values and needs none.
            expected.push_back({row.times_ms[i], dx, static_cast<std::int16_t>(-dx)});
        }
        const Outcome outcome = record_all(reports);
        EXPECT_EQ(outcome.records, expected);
        EXPECT_EQ(outcome.counts.steps_back, row.steps_back);
        // The longest row ends at 65,535,499 us, the last stamp that still rounds to 65,535 ms, so
        // no limit may end it.
        EXPECT_EQ(outcome.stop, StopReason::end_of_input);
    }
}

TEST(RecordingMerge, ReportsOfOneMillisecondBecomeOneRecord) {
    struct Row {
        const char* what;
        bool merge;
        std::vector<Report> reports;
        std::vector<Rec> expected;
        std::uint64_t merged, clamped_reports, clamped_records;
    };
    // Reports whose times round to one millisecond are added up: 499 us joins time 0 and 500 us
    // opens time 1. A record whose sum is 0 stays in the log. Clamping applies to the exact sum:
    // 30,000 + 30,000 - 30,000 gives 30,000, and a record back in range is not counted as clamped.
    // The two clamp counts are separate: -40,000 and 40,000 are two clamped reports in one
    // unclamped record.
    const Row rows[] = {
        {"without --merge every report is a record", false,
         {at_us(0, 1, 2), at_us(125, 3, 4), at_us(250, 5, 6), at_us(1000, 7, 8)},
         {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {1, 7, 8}}, 0, 0, 0},
        {"with --merge the same millisecond sums", true,
         {at_us(0, 1, 2), at_us(125, 3, 4), at_us(499, 5, -16), at_us(500, 7, 8), at_us(1499, -7, -8)},
         {{0, 9, -10}, {1, 0, 0}}, 3, 0, 0},
        {"reports without movement between do not part them", true,
         {at_us(0, 1, 1), at_us(300, 0, 0), at_us(450, 2, 2)}, {{0, 3, 3}}, 1, 0, 0},
        {"a step back merges into the record before", true,
         {at_us(0, 1, 1), at_us(2000, 2, 2), at_us(1000, 4, 4)}, {{0, 1, 1}, {2, 6, 6}}, 1, 0, 0},
        {"the sum is clamped, once per record", true,
         {at_us(0, 30000, -30000), at_us(100, 30000, -30000), at_us(200, 30000, 1), at_us(300, -30000, 0)},
         {{0, 32767, -32768}}, 3, 0, 1},
        {"the exact sum is clamped, not each report", true,
         {at_us(0, -40000, 40000), at_us(400, 40000, -40000)}, {{0, 0, 0}}, 1, 2, 0},
        {"reports beyond 32 bits sum exactly", true,
         {at_us(0, 5'000'000'000, -1), at_us(10, -4'999'999'990, -2)}, {{0, 10, -3}}, 1, 2, 0},
        {"a sum back in range is clamped no more", true,
         {at_us(0, 30000, 0), at_us(100, 30000, 0), at_us(200, -30000, 0)}, {{0, 30000, 0}}, 2, 0, 0},
        {"a clamped sum counts once per record", true,
         {at_us(0, 30000, 0), at_us(100, 30000, 0), at_us(1000, 30000, 0), at_us(1100, 30000, 0)},
         {{0, 32767, 0}, {1, 32767, 0}}, 2, 0, 2},
        {"sums beyond 64 bits stay at its end", true,
         {at_us(0, INT64_MAX, INT64_MIN), at_us(1, INT64_MAX, INT64_MIN)}, {{0, 32767, -32768}}, 1, 2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // No time limit in seconds, so that merging is the one setting that differs between rows.
        const Outcome outcome = record_all(row.reports, RecordingLimits{0, row.merge});
        EXPECT_EQ(outcome.records, row.expected);
        EXPECT_EQ(outcome.counts.merged, row.merged);
        EXPECT_EQ(outcome.counts.clamped_reports, row.clamped_reports);
        EXPECT_EQ(outcome.counts.clamped_records, row.clamped_records);
        // Each report is either movement or skipped, whether it was merged or not. This holds here
        // because no row reaches a limit, where a refused report is in neither count.
        EXPECT_EQ(outcome.counts.motion_reports + outcome.counts.skipped, row.reports.size());
    }
}

TEST(RecordingStop, TimeLimitsAtTheirBoundary) {
    struct Row {
        const char* what;
        std::uint32_t seconds;
        std::int64_t last_since_us;  // the report after one at time 0
        std::size_t records;
        StopReason stop;
    };
    // The two limits are measured differently. The log's limit follows rounding: 65,535,500 us
    // would become 65,536 ms and is refused. The limit in seconds compares the microseconds:
    // 1,999,999 us is still recorded under 2 seconds, though its record says 2,000 ms. Whichever
    // comes first gives the reason, so 65 seconds wins over the log's 65.5355 s and 66 seconds
    // does not.
    const Row rows[] = {
        {"what rounds to 65,535 ms is recorded", 0, 65'535'499, 2, StopReason::end_of_input},
        {"what rounds to 65,536 ms is not", 0, 65'535'500, 1, StopReason::time_limit},
        {"far later is not either", 0, 4'000'000'000'000, 1, StopReason::time_limit},
        {"just before --seconds 2", 2, 1'999'999, 2, StopReason::end_of_input},
        {"at --seconds 2", 2, 2'000'000, 1, StopReason::seconds},
        {"--seconds 65 comes before the log's limit", 65, 65'000'000, 1, StopReason::seconds},
        {"--seconds 66 comes after it", 66, 65'535'500, 1, StopReason::time_limit},
        {"--seconds 66, 65,535 ms recorded", 66, 65'535'000, 2, StopReason::end_of_input},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome outcome =
            record_all({at_us(0, 1, 1), at_us(row.last_since_us, 2, 2)}, RecordingLimits{row.seconds, false});
        // The report at the limit is not recorded, so a run that was stopped holds just the record
        // at time 0.
        EXPECT_EQ(outcome.records.size(), row.records);
        EXPECT_EQ(outcome.stop, row.stop);
    }
}

TEST(RecordingStop, AReportWithoutMovementPastTheLimitEndsItToo) {
    // The report at 3,000,000 us has no movement but shows that the time is up. Without this check
    // a mouse whose buttons alone are used would not end the recording through its reports.
    const Outcome outcome = record_all({at_us(0, 1, 1), at_us(3'000'000, 0, 0), at_us(3'000'001, 5, 5)},
                                       RecordingLimits{3, false});
    EXPECT_EQ(outcome.records, (std::vector<Rec>{Rec{0, 1, 1}}));
    EXPECT_EQ(outcome.stop, StopReason::seconds);
    // The report that ends the recording is refused before it is sorted, so it does not count as
    // skipped.
    EXPECT_EQ(outcome.counts.skipped, 0U);
}

TEST(RecordingStop, NoLimitBeforeTheFirstMovement) {
    // The limit of 1 second runs from the first movement. The two button reports, 90 s apart,
    // start nothing, and the movement at 180 s becomes time 0.
    const Outcome outcome = record_all({at_us(0, 0, 0), at_us(90'000'000, 0, 0), at_us(180'000'000, 1, 0)},
                                       RecordingLimits{1, false});
    EXPECT_EQ(outcome.records, (std::vector<Rec>{Rec{0, 1, 0}}));
    EXPECT_EQ(outcome.stop, StopReason::end_of_input);
}

TEST(RecordingStop, The32768thRecordIsRecordedAndEndsIt) {
    // The limit counts records, not reports, so merging doubles the number of reports that fit.
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "no merge");
        std::vector<Report> reports;
        // Two reports a millisecond, 250 us apart, so that merging halves
        // the records.
        for (std::int64_t i = 0; i < 2 * 32768 + 10; ++i) {
            // The pairs fall at 0 and 250, 1,000 and 1,250 and so on; both of a pair round to the
            // same millisecond. The 10 reports beyond two full logs make sure that the limit ends
            // the run, not the end of the input.
            reports.push_back(at_us(i / 2 * 1000 + i % 2 * 250, 1, -1));
        }
        const Outcome outcome = record_all(reports, RecordingLimits{0, merge});
        ASSERT_EQ(outcome.records.size(), 32768U);
        EXPECT_EQ(outcome.stop, StopReason::record_limit);
        // With --merge the last record takes both reports of its millisecond.
        const Rec last = merge ? Rec{32767, 2, -2} : Rec{16383, 1, -1};
        EXPECT_EQ(outcome.records.back(), last);
        // 65,536 reports fit when merged in pairs.
        EXPECT_EQ(outcome.counts.motion_reports, merge ? 2 * 32768U : 32768U);
        // With --merge the report of the next millisecond is handed in and not recorded.
        EXPECT_EQ(outcome.counts.reports, outcome.counts.motion_reports + (merge ? 1 : 0));
    }
}

TEST(RecordingStop, WithMergeTheFullLogEndsWithItsLastMillisecond) {
    struct Row {
        const char* what;
        std::vector<std::int64_t> after_us;  // stamps after the 32,768th record's first report
        StopReason stop_by;                  // what the platform layer says next
        Rec last;
        std::uint64_t motion_reports;
    };
    // The 32,768th record starts at 32,767,250 us: a report rounds to its
    // millisecond until 32,767,500.
    const Row rows[] = {
        {"reports of its millisecond merge, the next one ends it", {32'767'300, 32'767'499, 32'767'500},
         StopReason::end_of_input, {32767, 3, -3}, 32770},
        {"a step back merges too", {32'767'100, 32'769'000}, StopReason::end_of_input, {32767, 2, -2}, 32769},
        {"the input ends within it", {32'767'400}, StopReason::end_of_input, {32767, 2, -2}, 32769},
        {"the user stops within it", {}, StopReason::user, {32767, 1, -1}, 32768},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        start_recording(g_recording, RecordingLimits{0, true});
        // Fills milliseconds 0 to 32,766 with one record each, leaving room for exactly one more.
        for (std::int64_t ms = 0; ms < 32767; ++ms) ASSERT_TRUE(add_report(g_recording, at_us(ms * 1000, 1, -1)));
        // The log is full after this, yet the call returns true: with merging, reports of the same
        // millisecond can still be added to the last record.
        ASSERT_TRUE(add_report(g_recording, at_us(32'767'250, 1, -1)));
        EXPECT_EQ(g_recording.record_count, 32768U);
        // The end moves from the log's time limit to the moment the last record's millisecond is
        // over, so a platform layer that waits for this time stops without needing another report.
        EXPECT_EQ(end_time_us(g_recording), kBase + 32'767'500);
        // The end itself is excluded: 1 us before it nothing is due, and at it the reason is the
        // full log, not the time.
        EXPECT_EQ(time_limit_at(g_recording, kBase + 32'767'499), StopReason::none);
        EXPECT_EQ(time_limit_at(g_recording, kBase + 32'767'500), StopReason::record_limit);
        for (const std::int64_t t : row.after_us) {
            if (!add_report(g_recording, at_us(t, 1, -1))) break;
        }
        stop_recording(g_recording, row.stop_by);
        // A full log gives record_limit even where the user or the end of the input came first,
        // because nothing more could have been recorded.
        EXPECT_EQ(g_recording.stop, StopReason::record_limit);
        const MouseRecord& last = g_recording.records[32767];
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Rec{last.time_ms, last.vx, last.vy}), row.last);
        EXPECT_EQ(g_recording.counts.motion_reports, row.motion_reports);
    }
}

TEST(RecordingStop, TheFirstReasonStaysAndNothingIsAddedAfter) {
    start_recording(g_recording, RecordingLimits{});
    ASSERT_TRUE(add_report(g_recording, at_us(0, 1, 1)));
    stop_recording(g_recording, StopReason::user);
    // A platform layer may report a second reason while it closes down; it must not replace the
    // first.
    stop_recording(g_recording, StopReason::device_gone);
    // After the stop a report is refused and not counted, and neither is a gap, so the counts
    // describe the recording alone.
    EXPECT_FALSE(add_report(g_recording, at_us(1000, 1, 1)));
    count_dropped_gap(g_recording, 0);
    EXPECT_EQ(g_recording.stop, StopReason::user);
    EXPECT_EQ(g_recording.record_count, 1U);
    EXPECT_EQ(g_recording.counts.reports, 1U);
    EXPECT_EQ(g_recording.counts.dropped_gaps, 0U);
}

TEST(RecordingStop, TimerOfThePlatformLayer) {
    start_recording(g_recording, RecordingLimits{10, false});
    // Before the first movement there is no time 0 to count from, so the end is the largest value
    // and no time, however late, reaches a limit.
    EXPECT_EQ(end_time_us(g_recording), INT64_MAX);
    EXPECT_EQ(time_limit_at(g_recording, kBase + 99'000'000), StopReason::none);
    add_report(g_recording, at_us(0, 1, 1));
    // From the first movement on, the end is a device stamp: the base plus 10 s. The clock passed
    // to time_limit_at must therefore be the one that stamps the reports.
    EXPECT_EQ(end_time_us(g_recording), kBase + 10'000'000);
    EXPECT_EQ(time_limit_at(g_recording, kBase + 9'999'999), StopReason::none);
    EXPECT_EQ(time_limit_at(g_recording, kBase + 10'000'000), StopReason::seconds);
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, at_us(0, 1, 1));
    // Without a limit in seconds the end is the first stamp that would round to 65,536 ms, 500 us
    // before 65,536 ms itself.
    EXPECT_EQ(end_time_us(g_recording), kBase + 65'535'500);
    EXPECT_EQ(time_limit_at(g_recording, kBase + 65'535'499), StopReason::none);
    EXPECT_EQ(time_limit_at(g_recording, kBase + 65'535'500), StopReason::time_limit);
}

TEST(RecordingRate, IntervalsOver100MsAreRests) {
    struct Row {
        const char* what;
        std::vector<std::int64_t> since_us;
        double per_second;
        std::int64_t duration_us;
    };
    // The rate is the number of intervals of at most 100 ms divided by their total time. In the
    // second row the pause from 1,000 to 101,001 us is 100,001 us and is left out, which leaves 2
    // intervals in 2,000 us, or 1,000 a second. In the last row the intervals are 1,000, 0 and
    // 1,000 us: the last runs from the latest stamp, not from 500, and 3 in 2,000 us make 1,500.
    // The duration includes the rests.
    const Row rows[] = {
        {"steady 1,000 Hz", {0, 1000, 2000, 3000}, 1000.0, 3000},
        {"a rest of 100.001 ms is left out", {0, 1000, 101'001, 102'001}, 1000.0, 102'001},
        {"100 ms exactly still counts", {0, 100'000}, 10.0, 100'000},
        {"8,000 Hz with jitter", {0, 120, 250, 375, 500}, 8000.0, 500},
        {"one report has no rate", {0}, 0.0, 0},
        {"only rests have no rate", {0, 200'000, 400'000}, 0.0, 400'000},
        {"a step back counts as an interval of 0", {0, 1000, 500, 2000}, 1500.0, 2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Report> reports;
        for (std::int64_t t : row.since_us) reports.push_back(at_us(t, 1, 0));
        // The returned copy is not needed: the rate and the duration are read from g_recording,
        // which still holds this run.
        record_all(reports);
        EXPECT_DOUBLE_EQ(reports_per_second_moving(g_recording.counts), row.per_second);
        EXPECT_EQ(duration_us(g_recording), row.duration_us);
    }
}

// The reports kept beside the log: every motion report that the log takes,
// as it came, and nothing else.
TEST(RecordingTrail, EveryMotionReportTheLogTakesAsItCame) {
    struct Row {
        const char* what;
        RecordingLimits limits;
        std::vector<Report> reports;
        std::size_t kept;  // the first this many motion reports of reports
    };
    // The trail keeps movement before clamping and merging, with the device's own stamp even on a
    // step back. What the log refuses at a limit stays out of the trail too, so the two describe
    // the same reports.
    const Row rows[] = {
        {"merged reports and those beyond a clamp", RecordingLimits{0, true},
         {at_us(0, 40000, -1), at_us(125, -40000, 2), at_us(250, 0, 0), at_us(1000, 1, 1)}, 3},
        {"a step back keeps its own stamp", RecordingLimits{},
         {at_us(0, 1, 1), at_us(2000, 2, 2), at_us(-500, 3, 3)}, 3},
        {"buttons before time 0 are not reports of the trail", RecordingLimits{},
         {at_us(-3000, 0, 0), at_us(0, 1, 1)}, 1},
        {"a report at --seconds is neither in the log nor beside it", RecordingLimits{1, false},
         {at_us(0, 1, 1), at_us(999'999, 1, 1), at_us(1'000'000, 1, 1)}, 2},
        {"nor one that rounds to 65,536 ms", RecordingLimits{0, true},
         {at_us(0, 1, 1), at_us(65'535'499, 1, 1), at_us(65'535'500, 1, 1)}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReportTrail trail;
        // Makes room for the largest trail before the recording starts, so that adding a report
        // never has to move the ones already kept.
        reserve_trail(trail);
        // The recording writes to the trail through this pointer, so the trail must live until the
        // last report has been added.
        start_recording(g_recording, row.limits, &trail);
        for (const Report& report : row.reports) {
            if (!add_report(g_recording, report)) break;
        }
        std::vector<Report> expected;
        for (const Report& report : row.reports) {
            // Builds the expected trail from the input itself: motion reports in their order, cut
            // off after the number that the log takes.
            if ((report.dx != 0 || report.dy != 0) && expected.size() < row.kept) expected.push_back(report);
        }
        ASSERT_EQ(trail.reports.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // This is the raw stamp, not the time since the first movement; the subtraction is
            // left to the writer of the reports file.
            EXPECT_EQ(trail.reports[i].time_us, expected[i].time_us);
            EXPECT_EQ(trail.reports[i].dx, expected[i].dx);
            EXPECT_EQ(trail.reports[i].dy, expected[i].dy);
        }
        // One row for each motion report that counts, merged ones included, so this can exceed the
        // number of records.
        EXPECT_EQ(trail.reports.size(), g_recording.counts.motion_reports);
        EXPECT_EQ(trail.reports.capacity(), kMaxReportRows);
    }
}

TEST(RecordingTrail, GapsAreKeptWithTheirStamps) {
    ReportTrail trail;
    reserve_trail(trail);
    start_recording(g_recording, RecordingLimits{}, &trail);
    count_dropped_gap(g_recording, kBase - 10);  // before time 0
    add_report(g_recording, at_us(0, 1, 1));
    count_dropped_gap(g_recording, kBase + 5000);
    stop_recording(g_recording, StopReason::user);
    count_dropped_gap(g_recording, kBase + 6000);  // after the stop: not a gap of the recording
    // Gaps keep raw stamps as well, and one before the first movement belongs to the recording.
    // That is why a gap's time can be negative once it is counted from time 0.
    EXPECT_EQ(trail.gaps_us, (std::vector<std::int64_t>{kBase - 10, kBase + 5000}));
    EXPECT_EQ(g_recording.counts.dropped_gaps, 2U);
}

TEST(RecordingTrail, AFullTrailStopsTheRecordingWithItsOwnReason) {
    // Every report in one millisecond merges into one record, so only the
    // trail can fill.
    ReportTrail trail;
    reserve_trail(trail);
    start_recording(g_recording, RecordingLimits{0, true}, &trail);
    // Counts the calls that returned true. The stamps run from 0 to 499 us and start again, and
    // all of them round to time 0; each return to 0 is a step back, which merges too.
    std::uint32_t taken = 0;
    while (add_report(g_recording, at_us(taken % 500, 1, -1))) ++taken;
    // The report that fills the trail is kept although its call returns false, so the number of
    // true results is one less than the rows. False here means that no more are taken, not that
    // this report was lost.
    EXPECT_EQ(taken + 1, kMaxReportRows);  // the last one is kept, then it stops
    EXPECT_EQ(g_recording.stop, StopReason::report_limit);
    EXPECT_EQ(trail.reports.size(), kMaxReportRows);
    EXPECT_EQ(g_recording.counts.motion_reports, kMaxReportRows);
    EXPECT_EQ(g_recording.record_count, 1U);
    // The capacity is unchanged, so even the last row fitted in the memory reserved at the start.
    EXPECT_EQ(trail.reports.capacity(), kMaxReportRows);
    EXPECT_FALSE(add_report(g_recording, at_us(1, 1, 1)));
    EXPECT_EQ(trail.reports.size(), kMaxReportRows);
}

TEST(RecordingCounts, GapsAbsoluteAndBatchedReports) {
    // These counts need no movement first and no trail; the gap is counted although there is
    // nowhere to keep its stamp.
    start_recording(g_recording, RecordingLimits{});
    count_dropped_gap(g_recording, 0);
    count_absolute_report(g_recording);
    count_absolute_report(g_recording);
    // Takes the number of reports in the batch and adds it, where the calls above add 1 each.
    count_batched_reports(g_recording, 5);
    EXPECT_EQ(g_recording.counts.dropped_gaps, 1U);
    EXPECT_EQ(g_recording.counts.absolute, 2U);
    EXPECT_EQ(g_recording.counts.batched, 5U);
    // The three kinds of count stand beside the reports and do not raise their number.
    EXPECT_EQ(g_recording.counts.reports, 0U);
}

}  // namespace
}  // namespace mousewav::record
