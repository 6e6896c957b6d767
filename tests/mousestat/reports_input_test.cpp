// The reports file as mousestat reads it: good files with every variant a
// writer or a spreadsheet gives, one table of malformed files each refused
// with its line, the limits; its figures in microseconds from streams known
// by hand; its forms; and the polling period's rows and notes for each
// verdict.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "mouse_log/reports_file.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/figures/figures.h"
#include "mousestat/input.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/figures/reports_figures.h"
#include "mousestat/forms/summary.h"
#include "mousestat/forms/text_form.h"
#include "temp_dir.h"

namespace mousewav {
namespace {

// Checks a mouse reports file along its whole path: text is parsed into an Input of motions and
// metadata, those become figures, and the figures are printed as CSV, JSON or text. The reader
// tests feed strings straight to read_reports, while the load tests go through files on disk,
// where the first line decides between a reports file and a binary log. The figures tests start
// from bare time lists, so the expected numbers can be worked out by hand. The form tests compute
// their figures from motions but take the polling period ready made, so each verdict can be shown
// without a stream that leads to it.
constexpr char kStart[] = "# mousewav-reports 1\n";

std::string with_rows(const std::string& rows) {
    return std::string(kStart) + "time_us,dx,dy\n" + rows;
}

// Compares time and movement alone, in order. The size check comes first because the loop indexes
// both vectors by the length of the first.
bool same_motions(const std::vector<Report>& got, const std::vector<Report>& want) {
    if (got.size() != want.size()) return false;
    for (std::size_t k = 0; k < got.size(); ++k) {
        if (got[k].time_us != want[k].time_us || got[k].dx != want[k].dx ||
            got[k].dy != want[k].dy) {
            return false;
        }
    }
    return true;
}

// One text is rewritten into four variants that must all parse to the same motions and metadata,
// so a variant may change line ends, comments or the byte-order mark but no value.
TEST(ReportsFileReader, ReadsWhatWritersAndSpreadsheetsGive) {
    struct Row {
        const char* what;
        std::string text;
    };
    // The sample packs in the edge cases: a control byte in a device name, a key with no value, a
    // repeated gap key, negative times and movements at both ends of 64 bits. The space after \x1b
    // also ends the hex escape.
    const std::string lf =
        "# mousewav-reports 1\n# program: mouserec 1.1.0\n# device: Optical \x1b Mouse\n"
        "# device_id:\n# clock: CLOCK_MONOTONIC\n# gap_at_us: 1500\n# gap_at_us: -20\n"
        "time_us,dx,dy\n-250,3,-1\n0,-9223372036854775808,9223372036854775807\n998,2,0\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Drops the final LF, so the row 998,2,0 is ended by the end of the text and must still be
    // kept.
    std::string last_line_open = lf;
    last_line_open.pop_back();
    std::string blank_and_comment = lf;
    // The text "0,-9" first occurs at the start of the second report row, so the comment and the
    // blank line land between two rows. The blank line ends in CR LF while the rest uses LF, so
    // mixed line ends are covered too.
    blank_and_comment.insert(blank_and_comment.find("0,-9"), "\n# a note between rows\n\r\n");
    const Row rows[] = {
        {"LF line ends", lf},
        {"CR LF line ends", crlf},
        {"a byte-order mark", "\xEF\xBB\xBF" + crlf},
        {"no line end after the last row", last_line_open},
        {"blank and comment lines among the rows", blank_and_comment},
    };
    const std::vector<Report> want{{-250, 3, -1},
                                   {0, INT64_MIN, INT64_MAX},
                                   {998, 2, 0}};
    for (const Row& row : rows) {
        Input input;
        // Stops the test on an error message, since the checks below mean nothing without a parsed
        // input. An empty string is the reader's sign of success.
        ASSERT_EQ(read_reports(row.text, "r.csv", input), "") << row.what;
        EXPECT_TRUE(same_motions(input.motions, want)) << row.what;
        EXPECT_EQ(input.metadata.version, 1u) << row.what;
        EXPECT_EQ(input.metadata.value("program"), "mouserec 1.1.0") << row.what;
        EXPECT_EQ(input.metadata.value("device"), "Optical \x1b Mouse") << row.what;
        // A key written without a value reads as an empty string, just as the absent key "started"
        // does two lines below. Only the count of stored values tells the two apart.
        EXPECT_EQ(input.metadata.value("device_id"), "") << row.what;
        EXPECT_EQ(input.metadata.value("clock"), "CLOCK_MONOTONIC") << row.what;
        EXPECT_EQ(input.metadata.value("started"), "") << row.what;
        EXPECT_EQ(input.metadata.gaps_at_us, (std::vector<std::int64_t>{1500, -20})) << row.what;
        // The four are program, device, device_id and clock. The empty device_id is stored, and
        // the two gap_at_us lines go to their own list instead.
        EXPECT_EQ(input.metadata.values.size(), 4u) << row.what;
    }
    // Recognising the kind looks at the prefix and not at the version, so version 7 still counts
    // as a reports file and can get the reader's message about its version. The prefix includes
    // the space after the word, and only a whole byte-order mark may stand before it.
    EXPECT_TRUE(is_reports_file("\xEF\xBB\xBF# mousewav-reports 7"));
    EXPECT_FALSE(is_reports_file("# mousewav-reports"));
    EXPECT_FALSE(is_reports_file(" # mousewav-reports 1"));
    EXPECT_FALSE(is_reports_file("\xEF\xBB# mousewav-reports 1"));
}

// Each text has one fault, and the whole message is compared, so a change of wording or of line
// counting shows up here.
TEST(ReportsFileReader, RefusesAMalformedFileNamingItsLine) {
    struct Row {
        const char* what;
        std::string text;
        std::string why;  // after "mousestat: r.csv: line "
    };
    const Row rows[] = {
        {"not a reports file", "time_us,dx,dy\n0,0,0\n",
         "1: not a reports file: the first line does not begin with \"# mousewav-reports \""},
        {"empty", "", "1: not a reports file: the first line does not begin with "
                      "\"# mousewav-reports \""},
        {"a version it does not know", "# mousewav-reports 2\ntime_us,dx,dy\n0,0,0\n",
         "1: version 2 of the reports format is not one this mousestat reads (it reads "
         "version 1)"},
        {"version 0", "# mousewav-reports 0\ntime_us,dx,dy\n0,0,0\n",
         "1: version 0 of the reports format is not one this mousestat reads (it reads "
         "version 1)"},
        {"a version that is no number", "# mousewav-reports one\r\n",
         "1: the version \"one\" is not a number"},
        {"no version", "# mousewav-reports \n", "1: the version \"\" is not a number"},
        {"a version with more after it", "# mousewav-reports 1 beta\n",
         "1: the version \"1 beta\" is not a number"},
        {"a missing header row", std::string(kStart) + "# device: m\n0,1,2\n",
         "3: the header row \"time_us,dx,dy\" is missing; this is \"0,1,2\""},
        {"another header row", std::string(kStart) + "time_ms,vx,vy\n0,1,2\n",
         "2: the header row \"time_us,dx,dy\" is missing; this is \"time_ms,vx,vy\""},
        {"the end before the header row", std::string(kStart) + "# device: m\n",
         "3: the file ends before the header row \"time_us,dx,dy\""},
        {"no report row", with_rows(""), "3: the file ends before its first report row"},
        {"two numbers", with_rows("0,1,2\n5,1\n"),
         "4: a row is three whole numbers, time_us,dx,dy; this is \"5,1\""},
        {"four numbers", with_rows("5,1,2,3\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"5,1,2,3\""},
        {"a space", with_rows("5, 1,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"5, 1,2\""},
        {"a plus sign", with_rows("+5,1,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"+5,1,2\""},
        {"an empty field", with_rows("5,,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"5,,2\""},
        {"a fraction of a movement", with_rows("5,1.5,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"5,1.5,2\""},
        {"a CR inside a row", with_rows("5,1\r,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"5,1\\x0d,2\""},
        {"a time with a fraction", with_rows("0,0,0\r\n12.5,1,2\r\n"),
         "4: the time \"12.5\" is not a whole number of microseconds"},
        {"a time with an exponent", with_rows("1e3,1,2\n"),
         "3: the time \"1e3\" is not a whole number of microseconds"},
        {"a time beyond 64 bits", with_rows("9223372036854775808,0,0\n"),
         "3: the time_us value \"9223372036854775808\" does not fit 64 bits"},
        {"a movement beyond 64 bits", with_rows("0,0,-9223372036854775809\n"),
         "3: the dy value \"-9223372036854775809\" does not fit 64 bits"},
        {"a gap that is no number", std::string(kStart) + "# gap_at_us: soon\n",
         "2: gap_at_us \"soon\" is not a whole number of microseconds that fits 64 bits"},
        {"a long line is cut", with_rows(std::string(100, '7') + "x\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"" + std::string(60, '7') +
             "...\""},
    };
    for (const Row& row : rows) {
        Input input;
        EXPECT_EQ(read_reports(row.text, "r.csv", input), "mousestat: r.csv: line " + row.why + "\n")
            << row.what;
        EXPECT_TRUE(input.motions.empty()) << row.what;
        EXPECT_TRUE(input.metadata.values.empty() && input.metadata.gaps_at_us.empty()) << row.what;
    }
}

TEST(ReportsFileReader, TakesAsManyRowsAsARecordingCanHoldAndNoMore) {
    std::string text = with_rows("");
    // Each row "7,1,0\n" is 6 bytes, and the spare 16 also hold the one row added later, so this
    // large text is not copied again and again as it grows.
    text.reserve(text.size() + std::size_t{kMaxReportRows} * 6 + 16);
    // The same time on each row is accepted, as reports may share a stamp.
    for (std::uint32_t k = 0; k < kMaxReportRows; ++k) text += "7,1,0\n";
    Input input;
    ASSERT_EQ(read_reports(text, "big.csv", input), "");
    EXPECT_EQ(input.motions.size(), kMaxReportRows);
    text += "8,1,0\n";
    // The line is the format line, the header row, the permitted rows and then one more, hence the
    // limit plus 3. The same Input still holds the full set from the first read, so the check
    // after this also shows that a refusal clears old motions.
    EXPECT_EQ(read_reports(text, "big.csv", input),
              "mousestat: big.csv: line " + std::to_string(kMaxReportRows + 3) +
                  ": more than 2,097,152 report rows, more than a recording holds\n");
    EXPECT_TRUE(input.motions.empty());
}

class ReportsFileLoad : public testing::InTempDir {};

void write_file(const char* name, const std::string& bytes) {
    // Binary mode keeps CR LF and raw bytes as given. The temporary stream closes at the end of
    // the statement, so the file is complete before a test loads it.
    std::ofstream(name, std::ios::binary) << bytes;
}

// Loads one file of each kind and then the failures, checking that both kinds fill the same
// motions list in microseconds.
TEST_F(ReportsFileLoad, TheFirstLineTellsTheKind) {
    write_file("r.csv", "\xEF\xBB\xBF" + with_rows("0,1,-1\r\n125,2,-2\r\n"));
    Input reports;
    ASSERT_EQ(load_input("r.csv", reports), "");
    EXPECT_EQ(reports.kind, InputKind::reports_file);
    EXPECT_EQ(reports.name, "r.csv");
    // The log pointer is set for a binary log alone, so code that uses it has to look at the kind
    // first.
    EXPECT_EQ(reports.log, nullptr);
    EXPECT_TRUE(same_motions(reports.motions, {{0, 1, -1}, {125, 2, -2}}));

    const testing::Bytes log = testing::encode_log({{3, 1, -1}, {5, -7, 9}});
    // Two bytes after the last whole record must not stop the load. They are reported by a
    // separate message, and the records before them are kept.
    write_file("m.bin", std::string(log.begin(), log.end()) + "xy");
    Input mouse_log;
    ASSERT_EQ(load_input("m.bin", mouse_log), "");
    EXPECT_EQ(mouse_log.kind, InputKind::mouse_log);
    ASSERT_NE(mouse_log.log, nullptr);
    EXPECT_EQ(partial_record_message(*mouse_log.log, "m.bin"),
              "mousestat: m.bin: the last 2 bytes are not a whole record and are ignored\n");
    // The log was encoded with times 3 and 5, which come out as 3000 and 5000: a log counts in
    // milliseconds and is scaled to the microseconds of a reports file.
    EXPECT_TRUE(same_motions(mouse_log.motions, {{3000, 1, -1}, {5000, -7, 9}}));

    // Anything else is a log, with the log's own messages.
    write_file("short.bin", "# mouse");
    Input other;
    EXPECT_EQ(load_input("short.bin", other),
              "mousestat: short.bin: no whole record (a record is 8 bytes)\n");
    write_file("bad.csv", "# mousewav-reports 1\ntime_us,dx,dy\n0,0\n");
    EXPECT_EQ(load_input("bad.csv", other),
              "mousestat: bad.csv: line 3: a row is three whole numbers, time_us,dx,dy; this is "
              "\"0,0\"\n");
    EXPECT_EQ(load_input("none.csv", other),
              "mousestat: cannot open none.csv: No such file or directory\n");
}

TEST_F(ReportsFileLoad, ALargerFileThanAReportsFileCanBeIsRefusedUnread) {
    write_file("huge.csv", with_rows("0,0,0\n"));
    ASSERT_EQ(truncate("huge.csv", static_cast<off_t>(kMaxReportsFileBytes + 1)), 0);
    Input input;
    EXPECT_EQ(load_input("huge.csv", input),
              "mousestat: huge.csv: more than 150,994,944 bytes, more than a reports file of "
              "2,097,152 rows can be\n");
}

// Reports at the given times; dx counts up from 1, dy down from -1.
std::vector<Report> at_times(const std::vector<std::int64_t>& times) {
    std::vector<Report> motions;
    std::int64_t k = 0;
    for (std::int64_t t : times) {
        // Raised before use, so times {5, 9} give the movements (1, -1) and (2, -2).
        ++k;
        motions.push_back({t, k, -k});
    }
    return motions;
}

// Includes last when the steps land on it: every(125, 0, 124'875) gives 1,000 times and so 999
// intervals. The step must be above zero or the loop would not end.
std::vector<std::int64_t> every(std::int64_t step, std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> times;
    for (std::int64_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

TEST(ReportsFigures, FromStreamsKnownByHand) {
    // The expected figures in the order the rows list them. Intervals are the steps that do not go
    // back, zero ones included. Moving intervals are those above zero and up to 100 ms, and the
    // mean, deviation and percentiles are taken over them alone, so they are unset when there are
    // none.
    struct Expected {
        std::uint32_t intervals;
        std::uint32_t shared;
        std::uint32_t steps_back;
        std::uint32_t rests;
        std::uint64_t longest;
        std::uint32_t moving;
        std::optional<double> mean;
        std::optional<double> stdev;
        std::optional<std::int64_t> median;
        std::optional<std::int64_t> p95;
        std::optional<std::int64_t> p99;
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
        std::optional<double> rate;
    };
    struct Row {
        const char* what;
        std::vector<std::int64_t> times;
        Expected e;
    };
    const std::nullopt_t none = std::nullopt;
    std::vector<std::int64_t> batched;  // pairs of reports sharing a stamp, 2 ms apart
    // Gives 50 stamps with two reports each: 50 intervals of zero and 49 of 2,000 us.
    for (std::int64_t t = 0; t <= 98'000; t += 2000) batched.insert(batched.end(), {t, t});
    // Two runs at 8,000 us, of 100 and 50 reports, with 500,000 us between them. That makes 149
    // intervals, of which one is a rest and 148 are moving.
    std::vector<std::int64_t> rest = every(8000, 8000, 800'000);
    const std::vector<std::int64_t> after = every(8000, 1'300'000, 1'692'000);
    rest.insert(rest.end(), after.begin(), after.end());
    // The rate divides moving and shared intervals by the moving time: the batched pairs give 49 +
    // 50 = 99 over 98,000 us. For the steps back, the differences are 10, -5, 10, -20 and 1, so
    // three intervals of 21 us in all remain, with mean 7 and squared deviations 9 + 9 + 36 = 54
    // divided by 3, not 2. The step across the far ends of 64 bits is 2^64 - 1, which fits only an
    // unsigned type.
    const Row rows[] = {
        {"steady 8,000 Hz", every(125, 0, 124'875),
         {999, 0, 0, 0, 125, 999, 125.0, 0.0, 125, 125, 125, 125, 125, 8000.0}},
        {"125 Hz with a rest", rest,
         {149, 0, 0, 1, 500'000, 148, 8000.0, 0.0, 8000, 8000, 8000, 8000, 8000,
          1e6 * 148 / (148 * 8000.0)}},
        // 50 shared stamps and 49 intervals of 2 ms: the shared ones count as
        // reports, never as intervals.
        {"batched pairs", batched,
         {99, 50, 0, 0, 2000, 49, 2000.0, 0.0, 2000, 2000, 2000, 2000, 2000, 1e6 * 99 / 98'000}},
        {"steps back", {10, 20, 15, 25, 5, 6},
         {3, 0, 2, 0, 10, 3, 7.0, std::sqrt(54.0 / 3), 10, 10, 10, 1, 10, 1e6 * 3 / 21}},
        {"a single report", {7},
         {0, 0, 0, 0, 0, 0, none, none, none, none, none, none, none, none}},
        {"all on one stamp", {5, 5, 5},
         {2, 2, 0, 0, 0, 0, none, none, none, none, none, none, none, none}},
        // 100 ms still moves, 1 us more rests.
        {"the edge of a rest", {0, 100'000, 200'001},
         {2, 0, 0, 1, 100'001, 1, 100'000.0, 0.0, 100'000, 100'000, 100'000, 100'000, 100'000,
          10.0}},
        {"the far ends of 64 bits", {INT64_MIN, INT64_MAX, INT64_MIN},
         {1, 0, 1, 1, UINT64_MAX, 0, none, none, none, none, none, none, none, none}},
    };
    for (const Row& row : rows) {
        const ReportsFigures f = compute_reports_figures(at_times(row.times), ReportsMetadata{});
        const Expected& e = row.e;
        EXPECT_EQ(f.reports, row.times.size()) << row.what;
        EXPECT_EQ(f.first_time_us, row.times.front()) << row.what;
        EXPECT_EQ(f.last_time_us, row.times.back()) << row.what;
        EXPECT_EQ(f.intervals, e.intervals) << row.what;
        EXPECT_EQ(f.shared_stamps, e.shared) << row.what;
        EXPECT_EQ(f.steps_back, e.steps_back) << row.what;
        EXPECT_EQ(f.rests, e.rests) << row.what;
        EXPECT_EQ(f.longest_interval_us, e.longest) << row.what;
        EXPECT_EQ(f.interval_us.count, e.moving) << row.what;
        // Checks presence on both sides and stops on a mismatch, so the comparison below never
        // reads an empty optional.
        ASSERT_EQ(f.interval_us.mean.has_value(), e.mean.has_value()) << row.what;
        if (e.mean) {
            EXPECT_DOUBLE_EQ(*f.interval_us.mean, *e.mean) << row.what;
        }
        ASSERT_EQ(f.interval_us.stdev.has_value(), e.stdev.has_value()) << row.what;
        if (e.stdev) {
            EXPECT_NEAR(*f.interval_us.stdev, *e.stdev, 1e-9) << row.what;
        }
        EXPECT_EQ(f.interval_us.median, e.median) << row.what;
        EXPECT_EQ(f.interval_us.p95, e.p95) << row.what;
        EXPECT_EQ(f.interval_us.p99, e.p99) << row.what;
        EXPECT_EQ(f.interval_us.min, e.min) << row.what;
        EXPECT_EQ(f.interval_us.max, e.max) << row.what;
        ASSERT_EQ(f.reports_per_second.has_value(), e.rate.has_value()) << row.what;
        if (e.rate) {
            EXPECT_DOUBLE_EQ(*f.reports_per_second, *e.rate) << row.what;
        }
        // Every interval is in one place of the histogram.
        std::uint64_t binned = f.histogram.shared_stamps + f.histogram.longer;
        for (std::uint32_t c : f.histogram.counts) binned += c;
        EXPECT_EQ(binned, f.intervals) << row.what;
        EXPECT_EQ(f.histogram.shared_stamps, f.shared_stamps) << row.what;
    }
}

TEST(ReportsFigures, HistogramBinsFitTheRate) {
    struct Row {
        std::optional<std::int64_t> p99;
        std::int64_t width;
        std::size_t bins;
    };
    // The rows fit one rule: the smallest width of 1, 2 or 5 times a power of ten that gives at
    // most 25 bins, where the bins number p99 / width + 1. For 25, a width of 1 would need 26
    // bins, so the width is 2 and 25 / 2 + 1 = 13.
    const Row rows[] = {
        {std::nullopt, 1000, 16},  // no moving interval: as a log's 1 ms slots
        {1, 1, 2},        {24, 1, 25},     {25, 2, 13},
        {125, 10, 13},    // 8,000 Hz
        {138, 10, 14},    // 8,000 Hz with 10 % jitter
        {1080, 50, 22},   // 1,000 Hz with jitter
        {8000, 500, 17},  // 125 Hz
        {12'500, 1000, 13},
        {100'000, 5000, 21},
    };
    for (const Row& row : rows) {
        const IntervalHistogram h = histogram_bins(row.p99);
        EXPECT_EQ(h.start_us, 0);
        EXPECT_EQ(h.bin_width_us, row.width) << row.p99.value_or(-1);
        EXPECT_EQ(h.counts.size(), row.bins) << row.p99.value_or(-1);
        if (row.p99) {
            // The end lies past the 99th percentile, so that value itself still falls in a bin: 13
            // bins of 10 us end at 130, above 125.
            EXPECT_GT(h.end_us(), *row.p99);
        }
    }
    const ReportsFigures fast =
        compute_reports_figures(at_times(every(125, 0, 124'875)), ReportsMetadata{});
    // 125 / 10 is 12, so the whole steady stream stands in the last bin, which covers 120 to 129
    // us.
    EXPECT_EQ(fast.histogram.counts[12], 999u);
    EXPECT_EQ(fast.histogram.longer, 0u);
}

TEST(ReportsFigures, MovementAndMetadata) {
    // The dx sum passes INT64_MAX at the second report. The -3 after it would bring the total back
    // into range, but the sum is still expected to be unset. The dy values give -5 + 7 - 2 = 0, a
    // known sum of zero rather than an unset one.
    std::vector<Report> motions{{0, INT64_MAX, -5}, {1, 1, 7}, {2, -3, -2}};
    ReportsMetadata metadata;
    metadata.values = {{"dropped_gaps", "2"}, {"batched", "x"}, {"device", "M"}};
    metadata.gaps_at_us = {100, 200};
    const ReportsFigures f = compute_reports_figures(motions, metadata);
    EXPECT_FALSE(f.vx.sum.has_value());  // beyond 64 bits
    EXPECT_EQ(f.vx.min, -3);
    EXPECT_EQ(f.vx.max, INT64_MAX);
    EXPECT_EQ(f.vy.sum, 0);
    EXPECT_EQ(f.vy.min, -5);
    EXPECT_EQ(f.vy.max, 7);
    EXPECT_EQ(f.dropped_gaps, 2u);
    // The value "x" is not a number, so the figure is unset instead of zero and the file is still
    // accepted.
    EXPECT_FALSE(f.batched.has_value());
    EXPECT_EQ(f.metadata.value("device"), "M");
}

// Nothing ties the given polling period to the motions, so the two can disagree in a test. Fields
// not set here stay at their empty values.
InputFigures reports_input(const std::vector<Report>& motions, const ReportsMetadata& metadata,
                           const PollingPeriod& polling) {
    InputFigures figures{};
    figures.kind = InputKind::reports_file;
    figures.reports = compute_reports_figures(motions, metadata);
    figures.polling = polling;
    return figures;
}

// Derives the rate from the period, so 11,250 us gives 88.9 Hz. The interval count is fixed at
// 500, which is why the forms print 500 even for streams with far fewer intervals.
PollingPeriod measured(double period_us, double fit, std::optional<std::uint32_t> standard) {
    return PollingPeriod{PeriodVerdict::measured, period_us, 1e6 / period_us, fit, 500, standard};
}

TEST(ReportsForms, CsvHasOneRowPerReportInMicroseconds) {
    // The first report has no interval, so its field is empty. Steps back keep their sign here: 4
    // after 122 gives -118. The last difference is -(2^64 - 1), outside a signed 64-bit number, so
    // it has to be printed without passing through one.
    EXPECT_EQ(format_csv(std::vector<Report>{{-3, 1, -2}, {122, -300, 400}, {4, 0, 0},
                                             {INT64_MAX, 5, 5}, {INT64_MIN, 0, 0}}),
              "index,time_us,dx,dy,interval_us\n"
              "0,-3,1,-2,\n"
              "1,122,-300,400,125\n"
              "2,4,0,0,-118\n"
              "3,9223372036854775807,5,5,9223372036854775803\n"
              "4,-9223372036854775808,0,0,-18446744073709551615\n");
}

TEST(ReportsForms, JsonSaysWhatTheBinsAreAndNullForUnknowns) {
    ReportsMetadata metadata;
    metadata.version = 1;
    // Covers a byte that is not UTF-8, an empty value, an unfamiliar key and a key given twice, of
    // which the first value is the one expected in the output.
    metadata.values = {{"device", "Mouse \xFF"}, {"clock", ""}, {"extra", "1"}, {"device", "B"}};
    metadata.gaps_at_us = {4000};
    const auto j = nlohmann::json::parse(format_json(
        reports_input(at_times({0, 0, 125, 250, 375, 200'000}), metadata,
                      measured(125.0, 1.0, 8000)),
        "r.csv"));
    EXPECT_EQ(j["file"], "r.csv");
    EXPECT_EQ(j["kind"], "reports_file");
    EXPECT_EQ(j["format_version"], 1);
    EXPECT_EQ(j["reports"], 6);
    EXPECT_EQ(j["shared_stamps"], 1);
    EXPECT_EQ(j["rests"], 1);
    EXPECT_EQ(j["interval_us"]["median"], 125);
    EXPECT_EQ(j["interval_us"]["count"], 3);
    EXPECT_EQ(j["histogram_us"]["start_us"], 0);
    EXPECT_EQ(j["histogram_us"]["bin_width_us"], 10);
    EXPECT_EQ(j["histogram_us"]["counts"].size(), 13u);
    EXPECT_EQ(j["histogram_us"]["counts"][12], 3);
    EXPECT_EQ(j["histogram_us"]["longer_from_us"], 130);
    EXPECT_EQ(j["histogram_us"]["longer"], 1);
    EXPECT_EQ(j["histogram_us"]["shared_stamps"], 1);
    EXPECT_EQ(j["gaps_at_us"], nlohmann::json::array({4000}));
    // JSON text must be valid UTF-8, so the byte FF is replaced by the replacement character
    // U+FFFD, whose three bytes stand here.
    EXPECT_EQ(j["metadata"]["device"], "Mouse \xEF\xBF\xBD");
    EXPECT_TRUE(j["metadata"]["clock"].is_null());
    EXPECT_TRUE(j["metadata"]["started"].is_null());
    EXPECT_EQ(j["metadata"]["extra"], "1");
    EXPECT_TRUE(j["dropped_gaps"].is_null());
    EXPECT_EQ(j["polling"], (nlohmann::json{{"period_us", 125.0}, {"rate_hz", 8000.0},
                                            {"fit", 1.0}, {"nearest_standard_hz", 8000},
                                            {"intervals", 500}, {"verdict", "measured"}}));
    const auto unknown = nlohmann::json::parse(format_json(
        reports_input(at_times({9}), {}, PollingPeriod{PeriodVerdict::too_few, {}, {}, 0, 0, {}}),
        "one.csv"));
    for (const char* key : {"mean", "stdev", "median", "p95", "p99", "min", "max"}) {
        EXPECT_TRUE(unknown["interval_us"][key].is_null()) << key;
    }
    EXPECT_TRUE(unknown["reports_per_second"].is_null());
    for (const char* key : {"period_us", "rate_hz", "fit", "nearest_standard_hz"}) {
        EXPECT_TRUE(unknown["polling"][key].is_null()) << key;
    }
    EXPECT_EQ(unknown["polling"]["verdict"], "too_few");
}

// Puts the notes into one string, so a test can search them without knowing their order. No notes
// give an empty string.
std::string joined(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text += note + "\n";
    return text;
}

TEST(ReportsForms, PollingIsTheHeadlineAndSaysWhatItCannotTell) {
    // A steady stream without shared stamps, rests or lost reports brings no notes of its own, so
    // what appears in the notes comes from the polling period.
    const std::vector<Report> motions = at_times(every(1000, 0, 99'000));
    struct Row {
        const char* what;
        PollingPeriod polling;
        std::string first_row;
        std::string note;  // in the notes, or empty for none about the period
    };
    const Row rows[] = {
        {"a standard rate", measured(1000.0, 0.995, 1000),
         "polling rate: 1000.0 Hz (a period of 1000.0 us)", ""},
        {"Bluetooth", measured(11'250.0, 0.97, std::nullopt),
         "polling rate: 88.9 Hz (a period of 11250.0 us)",
         "The polling rate, 88.9 Hz, is not a USB standard rate (125, 250, 500, 1000, 2000, "
         "4000 or 8000 Hz, within 10 %): PS/2, Bluetooth or a wireless link give such rates."},
        {"too few", PollingPeriod{PeriodVerdict::too_few, {}, {}, 0, 3, {}},
         "polling rate: unknown: too few moving intervals",
         "There are too few moving intervals (3) to tell the polling period."},
        {"no fit", PollingPeriod{PeriodVerdict::no_fit, {}, {}, 0.4, 99, {}},
         "polling rate: unknown: no period fits (see below)",
         "No polling period fits nearly every one of the 99 moving intervals"},
    };
    for (const Row& row : rows) {
        const InputFigures figures = reports_input(motions, {}, row.polling);
        const std::vector<SummaryRow> summary = summary_rows(figures);
        EXPECT_EQ(summary[0].label + ": " + summary[0].value, row.first_row) << row.what;
        const std::string notes = joined(summary_notes(figures));
        if (row.note.empty()) {
            EXPECT_EQ(notes, "") << row.what;
        } else {
            EXPECT_NE(notes.find(row.note), std::string::npos) << row.what << "\n" << notes;
        }
        const std::string text = format_text(figures, "r.csv");
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // polling rate is the first row under the title.
        EXPECT_EQ(text.rfind("reports file r.csv\n\n  polling rate ", 0), 0u) << text;
    }
    const std::vector<SummaryRow> standard = polling_rows(measured(1000.0, 0.995, 1000));
    EXPECT_EQ(standard[1].value, "99.5 % of 500 moving intervals are whole multiples of it");
    EXPECT_EQ(standard[2].value, "1000 Hz");
    EXPECT_EQ(polling_rows(measured(11'250.0, 0.97, std::nullopt))[2].value,
              "none within 10 %: not a USB standard rate");
}

TEST(ReportsForms, TextNamesSharedStampsLostReportsAndTheBins) {
    std::vector<std::int64_t> times;
    // The same paired stream as in the figures test: 99 intervals, of which 50 are zero (50.5 %)
    // and 49 are 2,000 us (49.5 %).
    for (std::int64_t t = 0; t <= 98'000; t += 2000) times.insert(times.end(), {t, t});
    ReportsMetadata metadata;
    metadata.values = {{"device", "Mouse\x1b[2J"}, {"dropped_gaps", "1"}, {"batched", "50"}};
    metadata.gaps_at_us = {52'000};
    const std::string text =
        format_text(reports_input(at_times(times), metadata, measured(2000.0, 1.0, 500)), "b.csv");
    EXPECT_NE(text.find("50 of the 99 intervals (50.5 %) are 0 us: reports that share the stamp "
                        "of the report before"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning: the system lost reports in 1 place (at 52000 us)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  device  "), std::string::npos);
    EXPECT_NE(text.find("Mouse\\x1b[2J\n"), std::string::npos) << text;
    // The escape byte from the device name must come out as the four visible characters \x1b, so a
    // name in the file cannot send control sequences to the terminal.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    // A 99th percentile of 2,000 us gives 21 bins of 100 us, ending at 2,100. A width of 50 would
    // need 41 bins.
    EXPECT_NE(text.find("intervals by length (99 in all; bins of 100 us; the last bar: 2100 us "
                        "or longer)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  0 us (shared)  50   50.5 %  "), std::string::npos) << text;
    EXPECT_NE(text.find("  2000-2099 us  49   49.5 %  "), std::string::npos) << text;
    // The bar for longer intervals is printed even when its count is zero.
    EXPECT_NE(text.find("     >= 2100 us   0    0.0 %  \n"), std::string::npos) << text;
}

}  // namespace
}  // namespace mousewav
