// The reports file's format, writer and reader together: what the writer
// makes, the reader takes back whole, and the writer keeps every value on
// its line.
#include "mouse_log/reports_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mousewav {
namespace {

// Reports files are written with add_reports_head() and add_report_row(), or put together by hand,
// and read_reports_file() has to give back the same metadata and rows or the expected refusal. A
// refusal is a value: an empty why means the file was read, otherwise line holds the number of the
// line at fault. The head must be added before the rows, because its last line names their
// columns. Some tests read several files into the same metadata and reports, so a read has to
// replace what they held.
TEST(ReportsFile, WhatTheWriterWritesTheReaderReadsBack) {
    ReportsMetadata written;
    written.version = kReportsVersion;
    // Each key gets a value made from its own name, so two values that were swapped would show.
    for (const char* key : kReportsKeys) written.values.emplace_back(key, std::string(key) + " value");
    // An empty value has to come back as an entry of its own, since the values are compared as a
    // whole and in order.
    written.values.emplace_back("a_key_of_its_own", "");
    // Gap times are kept apart from the other values, and may be negative or as large as 64 bits
    // allow.
    written.gaps_at_us = {-40, 0, INT64_MAX};
    // The times go backwards on purpose: the reader doesn't ask for sorted rows. INT64_MIN has no
    // positive counterpart, so a reader that made the number first and its sign afterwards would
    // overflow.
    const std::vector<Report> rows = {
        {0, 40000, -1}, {125, -40000, 0}, {-300, 1, 5'000'000'000}, {INT64_MIN, INT64_MIN, INT64_MAX},
    };
    std::string text;
    add_reports_head(text, written);
    for (const Report& row : rows) add_report_row(text, row);

    ASSERT_TRUE(is_reports_file(text));
    ReportsMetadata read;
    std::vector<Report> reports;
    const ReportsRefusal refusal = read_reports_file(text, read, reports);
    ASSERT_EQ(refusal.why, "") << "line " << refusal.line;
    EXPECT_EQ(read.version, kReportsVersion);
    EXPECT_EQ(read.values, written.values);
    EXPECT_EQ(read.gaps_at_us, written.gaps_at_us);
    EXPECT_EQ(reports, rows);
    for (const char* key : kReportsKeys) EXPECT_EQ(read.value(key), std::string(key) + " value");
}

TEST(ReportsFile, AValueStaysOnItsLine) {
    // The version is left at its default, which the head writes as 1.
    ReportsMetadata written;
    written.values = {{kDeviceKey, "Wired\nMouse\r\x7f"}, {kClockKey, ""}};
    std::string text;
    add_reports_head(text, written);
    // The newline, the carriage return and \x7f each become one space, so two spaces end the
    // device line. An empty value leaves nothing behind the colon, not even a space.
    EXPECT_EQ(text,
              "# mousewav-reports 1\n"
              "# device: Wired Mouse  \n"
              "# clock:\n"
              "time_us,dx,dy\n");
    ReportsMetadata read;
    std::vector<Report> reports;
    // A file without a row is refused, so one is added before the text is read back.
    add_report_row(text, Report{7, 8, -9});
    ASSERT_EQ(read_reports_file(text, read, reports).why, "");
    // Only the one space after the colon is taken off; those at the end belong to the value.
    EXPECT_EQ(read.value(kDeviceKey), "Wired Mouse  ");
    EXPECT_EQ(read.value(kClockKey), "");
}

TEST(ReportsFile, MetadataIsReadUpToItsLimitsAndRefusedBeyond) {
    const auto file = [](std::uint32_t gaps, std::uint32_t keys, std::size_t value_bytes) {
        std::string text = "# mousewav-reports 1\n";
        for (std::uint32_t k = 0; k < gaps; ++k) text += "# gap_at_us: " + std::to_string(k) + "\n";
        for (std::uint32_t k = 0; k < keys; ++k) text += "# key_" + std::to_string(k) + ": v\n";
        // "# device: " takes 10 bytes, so a value of kMaxKeyLineBytes - 10 fills the line exactly.
        // The newline is not counted.
        text += "# device: " + std::string(value_bytes, 'x') + "\n";
        return text + "time_us,dx,dy\n0,1,1\n";
    };
    const struct {
        const char* what;
        std::string text;
        std::uint64_t line;  // 0: read
        std::string why;
    } rows[] = {
        {"30,000 gap lines", file(30'000, 0, 10), 0, ""},
        {"as many gap lines as a recording places", file(kMaxGapLines, 0, 10), 0, ""},
        {"one gap line more", file(kMaxGapLines + 1, 0, 10), kMaxGapLines + 2,
         "more than 65,536 gap_at_us lines, more than a recording places"},
        {"as many lines of keys as are kept", file(0, kMaxKeyLines - 1, 10), 0, ""},
        {"one line of a key more", file(0, kMaxKeyLines, 10), kMaxKeyLines + 2,
         "more than 4,096 lines of keys, more than a reports file has"},
        {"the longest line of a key", file(0, 0, kMaxKeyLineBytes - 10), 0, ""},
        {"a line of a key one byte longer", file(0, 0, kMaxKeyLineBytes - 9), 2,
         "a line of a key longer than 4,096 bytes, longer than a reports file has"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ReportsMetadata metadata;
        std::vector<Report> reports;
        const ReportsRefusal refusal = read_reports_file(row.text, metadata, reports);
        EXPECT_EQ(refusal.why, row.why);
        if (!row.why.empty()) {
            EXPECT_EQ(refusal.line, row.line);
            // Nothing is handed out on a refusal, not even the thousands of lines that were read
            // before the one at fault.
            EXPECT_TRUE(reports.empty() && metadata.values.empty() && metadata.gaps_at_us.empty());
        } else {
            EXPECT_EQ(reports.size(), 1u);
        }
    }
}

// The reader takes a file in pieces through its buffer: however the pieces
// cut the lines (within a number, between CR and LF, a line longer than the
// buffer), it reads what it reads of the whole text in one piece, and
// refuses on the same line with the same words.
TEST(ReportsFile, PiecesOfAnySizeReadAsTheWhole) {
    // A UTF-8 byte order mark and CR LF line ends are both accepted. The number in "records" is
    // not held against the rows: other texts with this head have two rows and are still read.
    const std::string head = "\xEF\xBB\xBF# mousewav-reports 1\r\n# records: 3\r\n";
    // With its newline this is 103 bytes, longer than the largest piece of 64, so the line never
    // fits into one piece.
    const std::string long_comment = "# " + std::string(100, 'x') + "\n";
    const std::string long_key = "# device: " + std::string(kMaxKeyLineBytes, 'n') + "\n";
    const std::string texts[] = {
        head + "time_us,dx,dy\r\n0,1,-1\r\n125,-20,300\r\n-7,0,0",
        head + long_comment + "time_us,dx,dy\n" + long_comment + "\n12,3,4\n# gap_at_us: 99\n5,6,7\n",
        // Numbers of every length, the longest for the reader's slow path.
        head + "time_us,dx,dy\n1234567890123456789,-9223372036854775808,0007\n"
               "123456789012345678,-123456789012345678,9\n",
        head + "time_us,dx,dy\n1,2,3\n4,5\n",                      // refused on line 5
        head + "time_us,dx,dy\n1,2,3\n12345678901234567890,0,0\n",  // does not fit
        head + "time_us,dx,dy\n1,2,3\n2.5,0,0",                     // a fraction, at the end
        head + long_key + "time_us,dx,dy\n1,2,3\n",                  // a key line too long
        head + "time_us,dx\n1,2,3\n",                               // no header row
        head + "time_us,dx,dy\n",                                   // no row
        "# mousewav-reports 2\n",
        "",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 120));
        ReportsMetadata whole_metadata;
        std::vector<Report> whole_reports;
        const ReportsRefusal whole = read_reports_file(text, whole_metadata, whole_reports);
        // A piece of 1 cuts between all bytes, within the byte order mark too. The other sizes
        // shift the cuts along the lines.
        for (const std::size_t piece : {1u, 2u, 3u, 5u, 8u, 13u, 64u}) {
            SCOPED_TRACE(piece);
            ReportsMetadata metadata;
            std::vector<Report> reports;
            const ReportsRefusal refusal = read_reports_file(text, metadata, reports, piece);
            EXPECT_EQ(refusal.line, whole.line);
            EXPECT_EQ(refusal.why, whole.why);
            // The metadata must agree for refused texts as well, so it may not depend on how far
            // the pieces had got.
            EXPECT_EQ(metadata.version, whole_metadata.version);
            EXPECT_EQ(metadata.values, whole_metadata.values);
            EXPECT_EQ(metadata.gaps_at_us, whole_metadata.gaps_at_us);
            EXPECT_EQ(reports, whole_reports);
        }
    }
    // What the whole reads of the first ones, and where it refuses.
    ReportsMetadata metadata;
    std::vector<Report> reports;
    ASSERT_EQ(read_reports_file(texts[0], metadata, reports).why, "");
    // The last row has no newline behind it and still counts.
    EXPECT_EQ(reports, (std::vector<Report>{{0, 1, -1}, {125, -20, 300}, {-7, 0, 0}}));
    EXPECT_EQ(metadata.value(kRecordsKey), "3");
    ASSERT_EQ(read_reports_file(texts[1], metadata, reports).why, "");
    // Comments and blank lines between the rows are skipped, but a gap_at_us line there is still
    // taken up, as the 99 below shows.
    EXPECT_EQ(reports, (std::vector<Report>{{12, 3, 4}, {5, 6, 7}}));
    EXPECT_EQ(metadata.gaps_at_us, std::vector<std::int64_t>{99});
    ASSERT_EQ(read_reports_file(texts[2], metadata, reports).why, "");
    // Leading zeros are allowed: "0007" is 7.
    EXPECT_EQ(reports, (std::vector<Report>{{1234567890123456789, INT64_MIN, 7},
                                            {123456789012345678, -123456789012345678, 9}}));
    // The two lines of the head, the column row and one good row come before "4,5".
    EXPECT_EQ(read_reports_file(texts[3], metadata, reports).line, 5u);
    // The message quotes the field alone, not its whole row.
    EXPECT_EQ(read_reports_file(texts[5], metadata, reports).why,
              "the time \"2.5\" is not a whole number of microseconds");
}

TEST(ReportsFile, NameFollowsTheLog) {
    // A ".bin" at the end is replaced, and only once; other names just get the ending added. A
    // ".bin" in the folder's name doesn't count, nor does one that is the whole file name.
    const std::pair<const char*, const char*> rows[] = {
        {"mouse.bin", "mouse.reports.csv"},
        {"take2", "take2.reports.csv"},
        {"dir.bin/take", "dir.bin/take.reports.csv"},
        {"a.bin.bin", "a.bin.reports.csv"},
        {".bin", ".bin.reports.csv"},
        {"take.csv", "take.csv.reports.csv"},
    };
    for (const auto& [log, reports] : rows) EXPECT_EQ(reports_file_name_for(log), reports) << log;
}

}  // namespace
}  // namespace mousewav
