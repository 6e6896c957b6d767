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

TEST(ReportsFile, WhatTheWriterWritesTheReaderReadsBack) {
    ReportsMetadata written;
    written.version = kReportsVersion;
    for (const char* key : kReportsKeys) written.values.emplace_back(key, std::string(key) + " value");
    written.values.emplace_back("a_key_of_its_own", "");
    written.gaps_at_us = {-40, 0, INT64_MAX};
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
    ReportsMetadata written;
    written.values = {{kDeviceKey, "Wired\nMouse\r\x7f"}, {kClockKey, ""}};
    std::string text;
    add_reports_head(text, written);
    EXPECT_EQ(text,
              "# mousewav-reports 1\n"
              "# device: Wired Mouse  \n"
              "# clock:\n"
              "time_us,dx,dy\n");
    ReportsMetadata read;
    std::vector<Report> reports;
    add_report_row(text, Report{7, 8, -9});
    ASSERT_EQ(read_reports_file(text, read, reports).why, "");
    EXPECT_EQ(read.value(kDeviceKey), "Wired Mouse  ");
    EXPECT_EQ(read.value(kClockKey), "");
}

}  // namespace
}  // namespace mousewav
