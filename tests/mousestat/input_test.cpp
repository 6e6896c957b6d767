// mousestat's inputs: the reports file as it reads it (good files with
// every variant a writer or a spreadsheet gives, one table of malformed
// files each refused with its line, the limits), which kind a file is, the
// messages about a log, and the stretch of a recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "mouse_log/reports_file.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/text_form.h"
#include "mousestat/page/page.h"
#include "mousestat/input.h"
#include "mousestat/stretch.h"
#include "platform/companion_platform.h"
#include "temp_dir.h"
#include "test_views.h"


namespace mousewav {
namespace {

constexpr char kStart[] = "# mousewav-reports 1\n";

std::string with_rows(const std::string& rows) {
    return std::string(kStart) + "time_us,dx,dy\n" + rows;
}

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

TEST(ReportsFileReader, ReadsWhatWritersAndSpreadsheetsGive) {
    struct Row {
        const char* what;
        std::string text;
    };
    const std::string lf =
        "# mousewav-reports 1\n# program: mouserec 1.1.0\n# device: Optical \x1b Mouse\n"
        "# device_id:\n# clock: CLOCK_MONOTONIC\n# gap_at_us: 1500\n# gap_at_us: -20\n"
        "time_us,dx,dy\n-250,3,-1\n0,-9223372036854775808,9223372036854775807\n998,2,0\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string last_line_open = lf;
    last_line_open.pop_back();
    std::string blank_and_comment = lf;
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
        ASSERT_EQ(read_reports(row.text, "r.csv", input), "") << row.what;
        EXPECT_TRUE(same_motions(input.motions, want)) << row.what;
        EXPECT_EQ(input.metadata.version, 1u) << row.what;
        EXPECT_EQ(input.metadata.value("program"), "mouserec 1.1.0") << row.what;
        EXPECT_EQ(input.metadata.value("device"), "Optical \x1b Mouse") << row.what;
        EXPECT_EQ(input.metadata.value("device_id"), "") << row.what;
        EXPECT_EQ(input.metadata.value("clock"), "CLOCK_MONOTONIC") << row.what;
        EXPECT_EQ(input.metadata.value("started"), "") << row.what;
        EXPECT_EQ(input.metadata.gaps_at_us, (std::vector<std::int64_t>{1500, -20})) << row.what;
        EXPECT_EQ(input.metadata.values.size(), 4u) << row.what;
    }
    EXPECT_TRUE(is_reports_file("\xEF\xBB\xBF# mousewav-reports 7"));
    EXPECT_FALSE(is_reports_file("# mousewav-reports"));
    EXPECT_FALSE(is_reports_file(" # mousewav-reports 1"));
    EXPECT_FALSE(is_reports_file("\xEF\xBB# mousewav-reports 1"));
}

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
        {"a colon after seven digits", with_rows("1234567:,1,2\n0,1,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"1234567:,1,2\""},
        {"a slash after nine digits", with_rows("123456789/,1,2\n0,1,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"123456789/,1,2\""},
        {"a colon in a movement", with_rows("123456789,1:,2\n0,1,2\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"123456789,1:,2\""},
        {"a time with a fraction", with_rows("0,0,0\r\n12.5,1,2\r\n"),
         "4: the time \"12.5\" is not a whole number of microseconds"},
        {"a time with an exponent", with_rows("1e3,1,2\n"),
         "3: the time \"1e3\" is not a whole number of microseconds"},
        {"a time beyond 64 bits", with_rows("9223372036854775808,0,0\n"),
         "3: the time_us value \"9223372036854775808\" does not fit 64 bits"},
        {"a movement beyond 64 bits", with_rows("0,0,-9223372036854775809\n"),
         "3: the dy value \"-9223372036854775809\" does not fit 64 bits"},
        {"a movement of 20 digits", with_rows("0,99999999999999999999,0\n"),
         "3: the dx value \"99999999999999999999\" does not fit 64 bits"},
        {"a time of 20 digits on the last line, open", with_rows("0,0,0\n10000000000000000000,1,1"),
         "4: the time_us value \"10000000000000000000\" does not fit 64 bits"},
        {"a gap that is no number", std::string(kStart) + "# gap_at_us: soon\n",
         "2: gap_at_us \"soon\" is not a whole number of microseconds that fits 64 bits"},
        {"a long line is cut", with_rows(std::string(100, '7') + "x\n"),
         "3: a row is three whole numbers, time_us,dx,dy; this is \"" + std::string(60, '7') +
             "...\""},
    };
    // The same read whole and read in pieces for the figures alone.
    const ReadFor figures_only{false, kDefaultWindowMs, {}, {}};
    for (const Row& row : rows) {
        for (const std::size_t piece_bytes : {kReportsPieceBytes, std::size_t{7}}) {
            Input input;
            EXPECT_EQ(read_reports(row.text, "r.csv", input), "mousestat: r.csv: line " + row.why + "\n")
                << row.what;
            EXPECT_TRUE(input.motions.empty()) << row.what;
            EXPECT_TRUE(input.metadata.values.empty() && input.metadata.gaps_at_us.empty()) << row.what;
            Input pieces;
            EXPECT_EQ(read_reports(row.text, "r.csv", pieces, figures_only, piece_bytes),
                      "mousestat: r.csv: line " + row.why + "\n")
                << row.what;
            EXPECT_FALSE(pieces.summary) << row.what;
        }
    }
}

// Each number as from_chars reads it, in every column, on a row in the
// middle and on the last line with and without its line end.
TEST(ReportsFileReader, ReadsEveryNumberAsFromCharsDoes) {
    struct Row {
        const char* text;
        std::int64_t value;
    };
    const Row rows[] = {
        {"0", 0},
        {"-0", 0},
        {"7", 7},
        {"-12", -12},
        {"12345678", 12345678},  // a time's lengths: one word of digits,
        {"99999999", 99999999},
        {"123456789", 123456789},  // and one or two more,
        {"-123456789", -123456789},
        {"9876543210", 9876543210},
        {"12345678901", 12345678901},  // and more than those
        {"1234567890123456789", 1234567890123456789},  // 19 digits
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"0000000000000000042", 42},                      // 19 digits with zeros
        {"-000000000000000000000000000007", -7},         // more than 19 with zeros
        {"00000000000000000009223372036854775807", INT64_MAX},
    };
    for (const Row& row : rows) {
        const std::string v = row.text;
        for (const char* end : {"\n", "\r\n", ""}) {
            std::string text = with_rows("1,");
            for (const std::string& part : {v, std::string(",2\n"), v,
                                            std::string(",3,4\r\n5,6,"), v, std::string(end)}) {
                text += part;
            }
            Input input;
            ASSERT_EQ(read_reports(text, "r.csv", input), "") << v << " " << end;
            EXPECT_TRUE(same_motions(input.motions, {{1, row.value, 2}, {row.value, 3, 4},
                                                     {5, 6, row.value}}))
                << v << " " << end;
        }
    }
}

TEST(ReportsFileReader, TakesAsManyRowsAsARecordingCanHoldAndNoMore) {
    std::string text = with_rows("");
    text.reserve(text.size() + std::size_t{kMaxReportRows} * 6 + 16);
    for (std::uint32_t k = 0; k < kMaxReportRows; ++k) text += "7,1,0\n";
    Input input;
    ASSERT_EQ(read_reports(text, "big.csv", input), "");
    EXPECT_EQ(input.motions.size(), kMaxReportRows);
    // One row more, and more rows after it: the first of them is refused.
    for (int k = 0; k < 100; ++k) text += "8,1,0\n";
    const std::string too_many = "mousestat: big.csv: line " + std::to_string(kMaxReportRows + 3) +
                                 ": more than 2,097,152 report rows, more than a recording holds\n";
    EXPECT_EQ(read_reports(text, "big.csv", input), too_many);
    EXPECT_TRUE(input.motions.empty());
    // Read in pieces for the figures alone, it is refused on the same line.
    EXPECT_EQ(read_reports(text, "big.csv", input, ReadFor{false, kDefaultWindowMs, {}, {}}),
              too_many);
    EXPECT_FALSE(input.summary);
}

class ReportsFileLoad : public testing::InTempDir {};

void write_file(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

TEST_F(ReportsFileLoad, TheFirstLineTellsTheKind) {
    write_file("r.csv", "\xEF\xBB\xBF" + with_rows("0,1,-1\r\n125,2,-2\r\n"));
    Input reports;
    ASSERT_EQ(load_input("r.csv", reports), "");
    EXPECT_EQ(reports.kind, InputKind::reports_file);
    EXPECT_EQ(reports.resolution_us, kReportsResolutionUs);
    EXPECT_EQ(reports.name, "r.csv");
    EXPECT_EQ(reports.warning, "");
    EXPECT_TRUE(same_motions(reports.motions, {{0, 1, -1}, {125, 2, -2}}));

    const testing::Bytes log = testing::encode_log({{3, 1, -1}, {5, -7, 9}});
    write_file("m.bin", std::string(log.begin(), log.end()) + "xy");
    Input mouse_log;
    ASSERT_EQ(load_input("m.bin", mouse_log), "");
    EXPECT_EQ(mouse_log.kind, InputKind::mouse_log);
    EXPECT_EQ(mouse_log.resolution_us, kLogResolutionUs);
    EXPECT_EQ(mouse_log.warning,
              "mousestat: m.bin: the last 2 bytes are not a whole record and are ignored\n");
    EXPECT_TRUE(same_motions(mouse_log.motions, {{3000, 1, -1}, {5000, -7, 9}}));

    // Anything else is a log, with the log's own messages; text that is
    // refused as a log is named as text.
    write_file("short.bin", std::string("\x01\x00\x00\x00\x02\x00\x03", 7));
    Input other;
    EXPECT_EQ(load_input("short.bin", other),
              "mousestat: short.bin: no whole record (a record is 8 bytes)\n");
    write_file("short.txt", "# mouse");
    EXPECT_EQ(load_input("short.txt", other),
              "mousestat: short.txt is text, not a mouse log; a reports file begins with "
              "'# mousewav-reports 1'\n");
    write_file("bad.csv", "# mousewav-reports 1\ntime_us,dx,dy\n0,0\n");
    EXPECT_EQ(load_input("bad.csv", other),
              "mousestat: bad.csv: line 3: a row is three whole numbers, time_us,dx,dy; this is "
              "\"0,0\"\n");
    EXPECT_EQ(load_input("none.csv", other),
              "mousestat: cannot open none.csv: No such file or directory\n");
}

// A file that ends at the end of a page with its last row open is read to
// its last digit.
TEST_F(ReportsFileLoad, AFileThatEndsAtAPageEndIsReadToItsLastByte) {
    std::string text = with_rows("");
    std::vector<Report> want;
    for (std::int64_t k = 0; text.size() < 3 * 4096 - 40; ++k) {
        want.push_back({k * 997, k % 7 - 3, 5 - k % 11});
        add_report_row(text, want.back());
    }
    // A comment line fills the third page up to the last row.
    const std::string last = "9,1,-1";
    const std::size_t fill = 3 * 4096 - text.size() - last.size() - 2;
    text += '#';
    text.append(fill, ' ');
    text += '\n';
    text += last;
    ASSERT_EQ(text.size(), 3u * 4096);
    want.push_back({9, 1, -1});
    write_file("page.csv", text);
    Input input;
    ASSERT_EQ(load_input("page.csv", input), "");
    EXPECT_TRUE(same_motions(input.motions, want));
}

// A file of many pieces, one line longer than a piece among them, reads as
// its whole text does.
TEST_F(ReportsFileLoad, AFileOfManyPiecesReadsAsItsText) {
    std::string text = with_rows("");
    for (std::int64_t k = 0; text.size() < 3 * kReportsPieceBytes; ++k) {
        add_report_row(text, {k * 125, k % 9 - 4, 3 - k % 5});
        if (k == 10'000) text += "# " + std::string(kReportsPieceBytes + 10, '-') + "\r\n";
    }
    text += "7,8,9";
    write_file("long.csv", text);
    Input loaded;
    ASSERT_EQ(load_input("long.csv", loaded), "");
    Input read;
    ASSERT_EQ(read_reports(text, "long.csv", read), "");
    EXPECT_TRUE(same_motions(loaded.motions, read.motions));
    EXPECT_EQ(loaded.motions.back().dy, 9);
}

TEST_F(ReportsFileLoad, ALargerFileThanAReportsFileCanBeIsRefusedUnread) {
    write_file("huge.csv", with_rows("0,0,0\n"));
    ASSERT_EQ(truncate("huge.csv", static_cast<off_t>(kMaxReportsFileBytes + 1)), 0);
    Input input;
    EXPECT_EQ(load_input("huge.csv", input),
              "mousestat: huge.csv: more than 150,994,944 bytes, more than a reports file of "
              "2,097,152 rows can be\n");
}

// The file beside a log is the log's where its records key says so,
// wherever the key stands (its first line counts), or, without one, where
// its rows end with the log; a head that names another log decides alone,
// whatever follows it.
TEST_F(ReportsFileLoad, TheReportsFileBesideALogIsTakenWhereItMatches) {
    const testing::Bytes log = testing::encode_log({{1, 1, 0}, {2, 0, 1}, {3, 1, 1}});
    const std::string rows = "1000,1,0\n2000,0,1\n3000,1,1\n";
    const std::string head = kStart;
    const struct {
        const char* what;
        std::string text;
        bool beside;
    } cases[] = {
        {"its records", head + "# records: 3\ntime_us,dx,dy\n" + rows, true},
        {"another log's", head + "# records: 4\ntime_us,dx,dy\n" + rows, false},
        {"another log's, then rows refused", head + "# records: 4\ntime_us,dx,dy\n1,2\n", false},
        {"its records, then rows refused", head + "# records: 3\ntime_us,dx,dy\n1,2\n", false},
        {"the first key of two", head + "# records: 4\n# records: 3\ntime_us,dx,dy\n" + rows,
         false},
        {"its records after the rows", with_rows(rows + "# records: 3\n"), true},
        {"another log's after the rows", with_rows(rows + "# records: 4\n"), false},
        {"an empty key in the head, the rows end with the log",
         head + "# records:\ntime_us,dx,dy\n" + rows, true},
        {"no key, the rows end with the log", with_rows(rows), true},
        {"no key, the rows end before it", with_rows("1000,1,0\n2000,0,1\n2400,1,1\n"), false},
        {"no key, fewer rows", with_rows("1000,1,0\n3000,0,1\n"), false},
    };
    write_file("mouse.bin", std::string(log.begin(), log.end()));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        write_file("mouse.reports.csv", row.text);
        // The log's records kept, or walked in pieces for the figures alone.
        for (const bool kept : {true, false}) {
            Input input;
            ASSERT_EQ(load_input("mouse.bin", input, ReadFor{kept, kDefaultWindowMs, {}, {}}), "");
            ASSERT_EQ(input.summary.has_value(), !kept);
            find_reports_beside(input);
            ASSERT_EQ(input.beside.has_value(), row.beside);
            if (row.beside) {
                EXPECT_EQ(input.beside->name, "mouse.reports.csv");
                EXPECT_EQ(input.beside->motions.size(), 3u);
            }
        }
    }
}


// A stream of reports every interval_us, each stamp off by up to jitter_us
// (the same off for the same k, so that the files are the same every run),
// with a rest of rest_us after every rest_every reports and movements that
// change sign.
std::vector<Report> steady(std::size_t count, std::int64_t interval_us, std::int64_t jitter_us,
                           std::size_t rest_every = 0, std::int64_t rest_us = 0) {
    std::vector<Report> reports;
    std::int64_t t = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto off = static_cast<std::int64_t>((k * 7919) % 17) * jitter_us / 16;
        reports.push_back({t + off, static_cast<std::int64_t>(k % 7) - 3,
                           2 - static_cast<std::int64_t>(k % 5)});
        t += interval_us;
        if (rest_every != 0 && k % rest_every == rest_every - 1) t += rest_us;
    }
    return reports;
}

// The JSON and the text of one input, and of it beside a log, as the run
// writes them with a window of window_ms and stretch.
std::string forms_of(Input input, std::uint32_t window_ms, const Stretch& stretch) {
    if (!cut_to_stretch(input, stretch)) return "nothing left";
    FormOptions options;
    options.stretch = stretch;
    std::vector<Input> inputs;
    inputs.push_back(testing::log_input({{0, 1, 2}, {1, 1, 2}, {3, -1, 0}}));
    inputs.push_back(input);
    const std::string both = format_json(view_inputs(std::move(inputs), window_ms), options);
    const std::vector<InputView> views = testing::views_of(std::move(input), window_ms);
    return format_json(views, options) + format_text(views, options) + both;
}

// The page of one input and of it beside a log, with a window of window_ms.
std::string pages_of(Input input, std::uint32_t window_ms) {
    std::vector<Input> inputs;
    inputs.push_back(input);
    inputs.push_back(testing::log_input({{0, 1, 2}, {1, 1, 2}, {3, -1, 0}}));
    return format_html(testing::views_of(std::move(inputs), window_ms), {}) +
           format_html(testing::views_of(std::move(input), window_ms), {});
}

// A log's records walked in pieces for the figures alone give the very
// figures of the same log with every record kept, and for the page, whose
// plots walk the records again as the log holds them, the very page: in
// one piece and in several, with a step back (then kept), with records
// that share a millisecond, and with a rest.
TEST(MousestatLogInPieces, FiguresAreThoseOfEveryRecord) {
    std::vector<testing::Rec> steady_records;
    for (std::uint32_t k = 0; k < 9000; ++k) {
        steady_records.push_back({k * 2 + (k / 3000) * 500, static_cast<std::int16_t>(k % 7 - 3),
                                  static_cast<std::int16_t>(2 - k % 5)});
    }
    std::vector<testing::Rec> stepping_back = steady_records;
    stepping_back[5000].time_ms = 100;
    std::vector<testing::Rec> shared;
    for (std::uint32_t k = 0; k < 3000; ++k) shared.push_back({k / 4, 1, static_cast<std::int16_t>(k % 3)});
    const struct {
        const char* what;
        std::vector<testing::Rec> records;
        bool steps_back = false;
    } cases[] = {
        {"short", {{0, 1, 2}, {1, 1, 2}, {3, -1, 0}}},
        {"rests, in several pieces", steady_records},
        {"a step back", stepping_back, true},
        {"four records a millisecond", shared},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto log = std::make_shared<MouseLog>();
        testing::fill_log(*log, testing::encode_log(row.records));
        for (const std::uint32_t window_ms : {1u, 10u}) {
            Input kept;
            kept.name = "mouse.bin";
            take_log(log, kept);
            Input pieces;
            pieces.name = "mouse.bin";
            take_log(log, pieces, ReadFor{false, window_ms, {}, {}});
            EXPECT_EQ(pieces.summary.has_value(), !row.steps_back);
            EXPECT_EQ(pieces.motions.empty(), !row.steps_back);
            EXPECT_EQ(forms_of(std::move(pieces), window_ms, {}), forms_of(kept, window_ms, {}));
            Input for_page;
            for_page.name = "mouse.bin";
            take_log(log, for_page, ReadFor{false, window_ms, {}, SpeedPlot{true, {}}});
            EXPECT_EQ(for_page.summary.has_value(), !row.steps_back);
            EXPECT_EQ(for_page.motions.empty(), !row.steps_back);
            EXPECT_EQ(pages_of(std::move(for_page), window_ms),
                      pages_of(std::move(kept), window_ms));
        }
    }
}


// A reports file read in pieces for the figures alone, each piece dropped
// once taken, gives the very figures of the same file with every report
// kept, however it is cut: read from its text in pieces of a few bytes
// (cutting its lines) and from a file in the reader's own pieces.
TEST_F(ReportsFileLoad, FiguresOfAFileReadInPiecesAreThoseOfItsEveryReport) {
    std::vector<Report> stepping_back = steady(600, 1000, 40);
    stepping_back[300].time_us -= 5000;
    std::vector<Report> whole_ms = steady(600, 1000, 0, 100, 300'000);
    for (std::size_t k = 0; k < whole_ms.size(); k += 9) whole_ms[k].dx = 40;
    std::vector<Report> batches;
    for (std::int64_t k = 0; k < 900; ++k) {
        batches.push_back({k / 3 * 8000 + (k / 3 % 5) * 9, k % 3, -1});
    }
    // Sums that pass 64 bits: on the way back to small ones at the start,
    // and far from the large value that brought them near, pieces later.
    std::vector<Report> beyond = steady(400, 125, 3);
    beyond[10].dx = INT64_MAX;
    beyond[11].dx = INT64_MAX;
    beyond[12].dx = INT64_MIN;
    beyond[13].dx = INT64_MIN;
    beyond[200].dy = INT64_MAX - 100;
    for (std::size_t k = 201; k < 400; ++k) beyond[k].dy = 1;  // past 64 bits at 301
    std::vector<Report> near = steady(400, 125, 3);
    near[5].dx = INT64_MAX - 10;  // the sum comes near the end, and stays inside
    near[6].dx = -(INT64_MAX - 10);
    // Moving intervals of 60 to 100 ms, with rests just past them, which
    // the histogram's last bin holds (its 99th percentile is 100 ms).
    std::vector<Report> slow{{0, 1, 1}};
    for (std::int64_t k = 1; k < 400; ++k) {
        const std::int64_t interval = k % 13 == 0   ? 101'000
                                      : k % 20 == 0 ? 100'000
                                                    : 60'000 + k * 7919 % 40'000;
        slow.push_back({slow.back().time_us + interval, k % 3, 1});
    }
    const struct {
        const char* what;
        std::vector<Report> reports;
        Stretch stretch;
        bool steps_back = false;
    } cases[] = {
        {"plain", steady(2000, 1000, 40), {}},
        {"with rests", steady(3000, 125, 12, 400, 700'000), {}},
        {"batches", batches, {}},
        {"a step back", stepping_back, {}, true},
        {"whole milliseconds", whole_ms, {}},
        {"sums past 64 bits", beyond, {}},
        {"sums near 64 bits", near, {}},
        {"rests in the bins", slow, {}},
        {"a stretch", steady(3000, 1000, 40, 500, 400'000), {400, 2100}},
        {"a stretch from a time on", steady(3000, 125, 12), {std::int64_t{120}, std::nullopt}},
        {"a stretch with nothing in it", steady(300, 1000, 40), {400, 500}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string text = testing::reports_text(row.reports);
        for (const std::uint32_t window_ms : {1u, 10u}) {
            Input kept;
            kept.name = "r.csv";
            ASSERT_EQ(read_reports(text, "r.csv", kept), "");
            const std::string want = forms_of(kept, window_ms, row.stretch);
            const ReadFor figures_only{false, window_ms, row.stretch, {}};
            for (const std::size_t piece_bytes : {std::size_t{5}, std::size_t{64}, kReportsPieceBytes}) {
                SCOPED_TRACE(piece_bytes);
                Input pieces;
                pieces.name = "r.csv";
                ASSERT_EQ(read_reports(text, "r.csv", pieces, figures_only, piece_bytes), "");
                // A stream that steps back is read again, every report kept.
                EXPECT_EQ(pieces.summary.has_value(), !row.steps_back);
                EXPECT_EQ(pieces.motions.empty(), !row.steps_back);
                EXPECT_EQ(forms_of(std::move(pieces), window_ms, row.stretch), want);
            }
            write_file("r.csv", text);
            Input loaded;
            ASSERT_EQ(load_input("r.csv", loaded, figures_only), "");
            EXPECT_EQ(forms_of(std::move(loaded), window_ms, row.stretch), want);
        }
    }
}

TEST(MousestatMessages, NameTheFile) {
    struct Row {
        LoadError error;
        const char* expected;
    };
    const Row rows[] = {
        {LoadError::open_failed, "mousestat: cannot open x.bin: No such file or directory\n"},
        {LoadError::too_large, "mousestat: x.bin: more than 262,144 bytes (32,768 records)\n"},
        {LoadError::no_records, "mousestat: x.bin: no whole record (a record is 8 bytes)\n"},
        {LoadError::read_failed, "mousestat: cannot read x.bin: No such file or directory\n"},
        {LoadError::time_stamp_too_large, "mousestat: x.bin: a time stamp of 65,536 ms or more\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(load_error_message(row.error, "x.bin", "No such file or directory"), row.expected);
    }
    const auto log = std::make_unique<MouseLog>();
    testing::Bytes bytes = testing::encode_log({{1, 2, 3}});
    testing::fill_log(*log, bytes);
    EXPECT_EQ(partial_record_message(*log, "x.bin"), "");
    bytes.push_back(9);
    testing::fill_log(*log, bytes);
    EXPECT_EQ(partial_record_message(*log, "x.bin"),
              "mousestat: x.bin: the last 1 byte is not a whole record and is ignored\n");
    bytes.insert(bytes.end(), 6, 0);
    testing::fill_log(*log, bytes);
    EXPECT_EQ(partial_record_message(*log, "x.bin"),
              "mousestat: x.bin: the last 7 bytes are not a whole record and are ignored\n");
}

TEST(MousestatStretch, KeepsFromIncludedToExcluded) {
    struct Row {
        std::optional<std::int64_t> from_ms;
        std::optional<std::int64_t> to_ms;
        std::vector<std::uint32_t> kept_ms;  // empty: nothing is left
    };
    const Row rows[] = {
        {std::nullopt, std::nullopt, {0, 5, 10, 15, 20, 7}},
        {5, std::nullopt, {5, 10, 15, 20, 7}},
        {std::nullopt, 10, {0, 5, 7}},
        {5, 15, {5, 10, 7}},
        {6, 7, {}},
        {21, std::nullopt, {}},
        {-100, 1, {0}},
    };
    for (const Row& row : rows) {
        // A log with a step back to 7 ms at its end, and the same as a
        // reports file.
        std::vector<testing::Rec> records;
        std::vector<Report> motions;
        const std::uint32_t times[] = {0, 5, 10, 15, 20, 7};
        for (std::uint32_t k = 0; k < 6; ++k) {
            const auto dx = static_cast<std::int16_t>(k + 1);
            const auto dy = static_cast<std::int16_t>(-dx);
            records.push_back({times[k], dx, dy});
            motions.push_back({std::int64_t{times[k]} * 1000, dx, dy});
        }
        Input log_input = testing::log_input(records);
        Input reports = testing::reports_input(motions);

        const Stretch stretch{row.from_ms, row.to_ms};
        const std::string what = stretch_text(stretch);
        EXPECT_EQ(cut_to_stretch(log_input, stretch), !row.kept_ms.empty()) << what;
        EXPECT_EQ(cut_to_stretch(reports, stretch), !row.kept_ms.empty()) << what;
        if (row.kept_ms.empty()) {
            EXPECT_EQ(log_input.motions.size(), 6u) << what;  // unchanged
            continue;
        }
        ASSERT_EQ(log_input.motions.size(), row.kept_ms.size()) << what;
        ASSERT_EQ(reports.motions.size(), row.kept_ms.size()) << what;
        for (std::size_t k = 0; k < row.kept_ms.size(); ++k) {
            EXPECT_EQ(log_input.motions[k].time_us, std::int64_t{row.kept_ms[k]} * 1000) << what;
            EXPECT_EQ(reports.motions[k].time_us, log_input.motions[k].time_us) << what;
            EXPECT_EQ(reports.motions[k].dx, log_input.motions[k].dx) << what;
        }
    }
    EXPECT_EQ(stretch_text({1000, 2000}), "from 1000 ms to 2000 ms");
    EXPECT_EQ(stretch_text({std::nullopt, 2000}), "to 2000 ms");
}

}  // namespace
}  // namespace mousewav
