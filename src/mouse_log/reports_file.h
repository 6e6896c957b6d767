// The reports file that mouserec writes beside a mouse log: every motion
// report in microseconds, as the device sent it. UTF-8 text, LF line ends:
//
//   # mousewav-reports 1
//   # key: value            metadata, one line each (kReportsKeys)
//   # gap_at_us: T          one line per place where the system lost reports
//   time_us,dx,dy           the header row
//   0,3,-1                  one row per motion report: whole numbers that
//   998,2,0                 fit 64 bits; time since time 0 (the first motion
//                           report), negative for a stamp before it
//
// A reader that skips lines beginning with '#' reads the table as it is.
// A reader also takes CR LF line ends and a UTF-8 byte-order mark.
#pragma once

#include <cstdint>

namespace mousewav {

// The first line begins with this; the version follows it.
inline constexpr char kReportsMagic[] = "# mousewav-reports ";
inline constexpr std::uint32_t kReportsVersion = 1;
inline constexpr char kReportsHeaderRow[] = "time_us,dx,dy";

// The metadata keys, in the order they are written.
inline constexpr const char* kReportsKeys[] = {
    "program", "device", "device_id", "clock", "started", "merge",
    "seconds", "stopped", "reports", "dropped_gaps", "batched",
};
inline constexpr char kGapKey[] = "gap_at_us";

// The most rows a reports file holds, and a recording keeps: 32 reports in
// each millisecond of the longest log, four times what an 8,000 Hz mouse
// sends with --merge.
inline constexpr std::uint32_t kMaxReportRows = 2'097'152;

// For a reader: the longest row is three 20-character numbers, two commas
// and CR LF, 64 bytes; a file of the most rows of those and 16 MiB of
// comment lines beside them is the largest that a reader takes.
inline constexpr std::uint32_t kMaxReportRowBytes = 64;
inline constexpr std::uint64_t kMaxReportsFileBytes =
    std::uint64_t{kMaxReportRows} * kMaxReportRowBytes + (std::uint64_t{16} << 20);
// What a spreadsheet may put in front of the first line.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace mousewav
