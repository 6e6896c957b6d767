// The reports file that mouserec writes beside a mouse log, and mousestat
// reads: every motion report in microseconds, as the device sent it. UTF-8
// text, LF line ends:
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
// The reader here also takes CR LF line ends, a UTF-8 byte-order mark,
// blank lines, comment lines anywhere after the first, and keys it does not
// know. The writer and the reader of the format are both here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mousewav {

// The first line begins with this; the version follows it.
inline constexpr char kReportsMagic[] = "# mousewav-reports ";
inline constexpr std::uint32_t kReportsVersion = 1;
inline constexpr char kReportsHeaderRow[] = "time_us,dx,dy";

// The metadata keys that the format names.
inline constexpr char kProgramKey[] = "program";            // name and version: "mouserec 1.4.0"
inline constexpr char kDeviceKey[] = "device";              // the device's name
inline constexpr char kDeviceIdKey[] = "device_id";         // bus, vendor and product
inline constexpr char kClockKey[] = "clock";                // what the stamps are on
inline constexpr char kStartedKey[] = "started";            // the wall-clock time of time 0
inline constexpr char kMergeKey[] = "merge";                // "yes" or "no"
inline constexpr char kSecondsKey[] = "seconds";            // the --seconds limit, or "none"
inline constexpr char kStoppedKey[] = "stopped";            // why the recording ended
inline constexpr char kReportsKey[] = "reports";            // the rows that follow
inline constexpr char kRecordsKey[] = "records";  // the records of the log beside it
inline constexpr char kDroppedGapsKey[] = "dropped_gaps";   // places where reports were lost
inline constexpr char kBatchedKey[] = "batched";            // reports that shared a stamp
// Every key the format names, in the order mouserec writes them.
inline constexpr const char* kReportsKeys[] = {
    kProgramKey, kDeviceKey, kDeviceIdKey, kClockKey, kStartedKey, kMergeKey,
    kSecondsKey, kStoppedKey, kReportsKey, kRecordsKey, kDroppedGapsKey, kBatchedKey,
};
// The values of the stopped key, in the order of mouserec's reasons, with
// what each says in a person's words.
struct StopReasonName {
    const char* key;
    const char* words;
};
inline constexpr StopReasonName kStopReasonNames[] = {
    {"none", "not stopped"},
    {"user", "by the user"},
    {"seconds", "at the --seconds limit"},
    {"time_limit", "at the log's last millisecond"},
    {"record_limit", "at the log's last record"},
    {"report_limit", "at the reports file's last row"},
    {"end_of_input", "at the end of the input"},
    {"device_gone", "the device was unplugged"},
    {"input_failed", "reading the input failed"},
};
// One line per place where the system lost reports: its time since time 0.
inline constexpr char kGapKey[] = "gap_at_us";

// What a reader keeps of the metadata, so that its time and memory stay in
// proportion to the file whatever it holds: at most this many gap_at_us
// lines (as many as a recording places), this many lines of other keys
// (mouserec writes 12), and this many bytes in a line of a key. A file
// beyond them is refused.
inline constexpr std::uint32_t kMaxGapLines = 65'536;
inline constexpr std::uint32_t kMaxKeyLines = 4'096;
inline constexpr std::uint32_t kMaxKeyLineBytes = 4'096;

// The suffix of a reports file's name, which replaces a log's final ".bin".
inline constexpr char kReportsFileSuffix[] = ".reports.csv";

// The name of the reports file that goes with the log called log_name, as
// mouserec writes it and mousestat looks for it: "mouse.bin" gives
// "mouse.reports.csv", "take2" gives "take2.reports.csv".
std::string reports_file_name_for(const std::string& log_name);

// The most rows a reports file holds, and a recording keeps: 32 reports in
// each millisecond of the longest log, four times what an 8,000 Hz mouse
// sends with --merge.
inline constexpr std::uint32_t kMaxReportRows = 2'097'152;

// For a reader: the longest row is three 20-character numbers, two commas
// and CR LF, 64 bytes; a file of the most rows of those and 16 MiB of
// comment lines beside them is the largest that a reader takes.
inline constexpr std::uint32_t kMaxReportRowBytes = 64;
// The shortest row, "0,0,0\n", for a bound on the rows of a file.
inline constexpr std::uint32_t kLeastReportRowBytes = 6;
inline constexpr std::uint64_t kMaxReportsFileBytes =
    std::uint64_t{kMaxReportRows} * kMaxReportRowBytes + (std::uint64_t{16} << 20);
// The most rows a reports file of size bytes can hold.
std::uint64_t most_report_rows(std::uint64_t size);
// What a spreadsheet may put in front of the first line.
inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// One motion report: its time in microseconds and its movement.
struct Report {
    std::int64_t time_us;
    std::int64_t dx;
    std::int64_t dy;
    friend bool operator==(const Report&, const Report&) = default;
};

// What a reports file says of its recording, from its "# key: value"
// lines: each key with its value, in file order (gap_at_us lines apart).
struct ReportsMetadata {
    std::uint32_t version = 0;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::int64_t> gaps_at_us;
    // The value of the first line of key, or empty.
    std::string value(std::string_view key) const;
};

// Writing: the version line, a "# key: value" line for each of metadata's
// values in its order (a line break or other control character in a value
// becomes a space, so that it cannot end the line early), a gap_at_us line
// for each gap, and the header row, all added to text.
void add_reports_head(std::string& text, const ReportsMetadata& metadata);

// Writing: one row, added to text.
void add_report_row(std::string& text, const Report& report);

// True when bytes begin as a reports file does (after an optional UTF-8
// byte-order mark).
bool is_reports_file(std::string_view bytes);

// Why a reports file was refused: the line (from 1) and what is wrong with
// it, its text quoted with control characters escaped. An empty why: read.
struct ReportsRefusal {
    std::uint64_t line = 0;
    std::string why;
};

// The size of the buffer that a reports file is read through: large
// enough that a piece costs far more in its rows than in its read, small
// enough to stay in the cache. Measured on 524,288 rows (7.7 MB): 64 KB,
// 256 KB and 1 MB take the same time, and each 4 KB of it is one more
// page touched.
inline constexpr std::size_t kReportsPieceBytes = std::size_t{64} << 10;

// Where a reader is given one: what takes the rows of each piece as they
// are read, in file order (it may change the vector; the reader then
// clears it), so that a file's reports need not all be kept at once.
using PieceTaker = std::function<void(std::vector<Report>&)>;

// Reads a reports file piece by piece through one buffer of its own, so
// that its text is never all in memory: each piece is read in place, and
// the start of a line that it cuts is carried over to the front for the
// next one (a line longer than the buffer doubles it). Into metadata and
// reports, which then hold nothing to use if the file is refused; where it
// is given a PieceTaker, reports hold only the rows of the piece read, as
// it passes them on (and what it took is then of no use either).
//
//   ReportsReader reader(metadata, reports, size);
//   while (more) { fill reader.room(), up to reader.room_size() bytes;
//                  reader.take(bytes put there); }
//   ReportsRefusal refusal = reader.finish();
class ReportsReader {
public:
    // size: the file's length in bytes where it is known, else 0; the
    // reports are reserved from it once the header row is read, so that
    // they are never copied while they grow (not where they go to a
    // PieceTaker).
    ReportsReader(ReportsMetadata& metadata, std::vector<Report>& reports, std::uint64_t size,
                  std::size_t piece_bytes = kReportsPieceBytes, PieceTaker take_piece = {});
    // Where the next bytes of the file go, and how many fit: never none.
    // Reads first any whole lines left after the stop at the head.
    char* room();
    std::size_t room_size() const { return capacity_ - end_; }
    // got bytes were put at room(): reads the whole lines they complete,
    // except that it stops after the header row, so that the caller may
    // look at the head (metadata) before any row is read; the next room()
    // or finish() reads on. After a refusal nothing more is read or kept.
    void take(std::size_t got);
    // True once the header row is read, and every line before it: the head.
    bool head_read() const { return header_; }
    bool refused() const { return !refusal_.why.empty(); }
    // The end of the file: reads what is left, a last line without a line
    // end too, and gives the file's refusal, or an empty one.
    ReportsRefusal finish();

private:
    void read_lines();
    void read_line(std::string_view line);
    void refuse(std::uint64_t line, std::string why);
    // The rows read so far to the taker, where there is one.
    void pass_piece();
    // Every row read so far.
    std::uint64_t rows() const { return taken_ + reports_.size(); }

    ReportsMetadata& metadata_;
    std::vector<Report>& reports_;
    PieceTaker take_piece_;
    std::uint64_t taken_ = 0;  // the rows passed to take_piece_
    std::uint64_t size_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // the first byte not yet read
    std::size_t end_ = 0;    // past the last byte put into the buffer
    std::uint64_t line_ = 0;  // the lines read
    bool first_read_ = false;
    bool header_ = false;
    ReportsRefusal refusal_;
};

// Reads the whole text of a reports file into metadata and reports, which
// then hold nothing to use if it is refused: a ReportsReader given the text
// in pieces of piece_bytes (and take_piece, where there is one).
ReportsRefusal read_reports_file(std::string_view text, ReportsMetadata& metadata,
                                 std::vector<Report>& reports,
                                 std::size_t piece_bytes = kReportsPieceBytes,
                                 PieceTaker take_piece = {});

}  // namespace mousewav
