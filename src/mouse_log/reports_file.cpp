#include "mouse_log/reports_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "cli/display.h"

namespace mousewav {
namespace {

constexpr std::string_view kMagic{kReportsMagic};
constexpr std::string_view kByteOrderMark{kUtf8ByteOrderMark};
constexpr std::string_view kHeaderRow{kReportsHeaderRow};
// How much of a line a message quotes.
constexpr std::size_t kQuotedBytes = 60;

// A line or a field as a message shows it: quoted, control characters
// escaped, a long one cut.
std::string quoted(std::string_view text) {
    const bool cut = text.size() > kQuotedBytes;
    std::string shown(1, '"');
    shown += printable(text.substr(0, kQuotedBytes));
    shown += cut ? "...\"" : "\"";
    return shown;
}

// text without one trailing CR.
std::string_view without_cr(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

// text parsed whole as a number of type T.
template <typename T>
bool whole_number(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end && !text.empty();
}

// True for what reads as a number with a fraction or an exponent:
// "12.5", "-3.", "1e3", "2.5E-1".
bool looks_fractional(std::string_view text) {
    std::size_t at = 0;
    const auto digits = [&text, &at]() {
        const std::size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - from;
    };
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t mantissa = digits();
    bool fractional = false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
        fractional = true;
    }
    if (mantissa == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        if (digits() == 0) return false;
        fractional = true;
    }
    return fractional && at == text.size();
}

// The value of eight decimal digits, each byte of digits one of them (0 to
// 9), the first in the lowest byte: pairs, then fours, then all eight, each
// step one multiply of the whole word rather than one for each digit. In a
// product by 1 + m * 2^k, each field of k bits gets its own value and m
// times the one below it, with no carry between fields while that fits.
std::uint64_t eight_digits(std::uint64_t digits) {
    // Each byte: 10 times the digit below it and its own; shifted down, the
    // even bytes hold the pairs, first digit first: 10 a + b.
    digits = (digits * (1 + (10 << 8))) >> 8;
    // Each 16 bits of the even bytes: 100 times the pair below and its own.
    digits = ((digits & 0x00FF00FF00FF00FF) * (1 + (100 << 16))) >> 16;
    // The two fours, in bits 0 and 32: 10,000 times the first and the second.
    return ((digits & 0x0000FFFF0000FFFF) * (1 + (std::uint64_t{10'000} << 32))) >> 32;
}

// Eight bytes at at, the first in the lowest byte, on any machine: one
// load where the machine is little-endian, as nearly every one is.
std::uint64_t little_word(const char* at) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, sizeof word);
    } else {
        for (int k = 7; k >= 0; --k) word = word << 8 | static_cast<unsigned char>(at[k]);
    }
    return word;
}

// How many of the eight bytes of word are decimal digits before the first
// that is none, and the word with each digit's value (0 to 9) in its byte.
// A byte that is no digit is 16 or more after '0' is taken out, or becomes
// so with 6 added; a carry out of a byte comes only from one that is no
// digit, so the lowest such byte is the first that is none. 8: all are.
[[gnu::always_inline]] inline int leading_digits(std::uint64_t word, std::uint64_t& values) {
    values = word ^ 0x3030303030303030;  // '0' to '9': 0 to 9
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
    const std::uint64_t none = (values | (values + 0x0606060606060606)) & kHighHalves;
    return std::countr_zero(none) / 8;  // 64 / 8 where there is none
}

// The value of the first count (1 to 8) digits of values, as
// leading_digits gives them: moved to the top, so that the bytes below
// them are leading zeros.
[[gnu::always_inline]] inline std::uint64_t first_digits(std::uint64_t values, int count) {
    return eight_digits(values << (64 - 8 * count));
}

// The bytes from a row's start that the fast reading of it may look at
// whatever the row holds: the 8 bytes of a time's digits read at once.
// Every other byte that it looks at is one at a time, and the line end
// stops those. Rows closer than this to the end of the whole lines are
// read by parse_row.
constexpr std::ptrdiff_t kFastRowBytes = 8;

// The time of a row at at, of decimal digits: the value of its first 1 to
// 10 and their end, where the caller tests for the comma after them, or
// nullptr where there are none. Its first eight digits are read as one
// word, not digit by digit, and the one or two after them one at a time.
// A time of more digits (2.7 hours on and later, where the comma is not
// found) or a negative one (a stamp before time 0, rare) is for parse_row.
// Always inlined, as fast_movement: called once a row, a call would cost a
// good part of the row.
[[gnu::always_inline]] inline const char* fast_time(const char* at, std::int64_t& value) {
    std::uint64_t values = 0;
    const int count = leading_digits(little_word(at), values);
    std::uint64_t magnitude = 0;
    if (count < 8) {
        if (count == 0) return nullptr;
        magnitude = first_digits(values, count);
        at += count;
    } else {
        magnitude = eight_digits(values);
        at += 8;
        for (int more = 0; more < 2; ++more, ++at) {
            const unsigned digit = static_cast<unsigned char>(*at) - 0x30u;
            if (digit > 9) break;
            magnitude = magnitude * 10 + digit;
        }
    }
    value = static_cast<std::int64_t>(magnitude);
    return at;
}

// A movement at at, in from_chars's own syntax (an optional '-' and
// decimal digits), of 1 to 18 digits, which always fit 64 bits: its end,
// or nullptr where there is none or it is longer (that one is for
// parse_row, which reads any length and says why one does not fit). Read
// one digit at a time, which costs less than a word for the one or two of
// a movement, the first on its own: most have one.
[[gnu::always_inline]] inline const char* fast_movement(const char* at, std::int64_t& value) {
    // The sign without a branch (the choice at the end is a conditional
    // move): it is as likely as not on a movement.
    const bool negative = *at == '-';
    at += negative;
    const char* const digits = at;
    std::uint64_t magnitude = static_cast<unsigned char>(*at) - 0x30u;
    if (magnitude > 9) return nullptr;
    ++at;
    // A byte after a digit is still in the line: the digit is not its end.
    if (static_cast<unsigned char>(*at) - 0x30u <= 9) [[unlikely]] {
        for (unsigned digit; (digit = static_cast<unsigned char>(*at) - 0x30u) <= 9; ++at) {
            magnitude = magnitude * 10 + digit;  // wraps past 20 digits, which are refused below
        }
        constexpr std::ptrdiff_t kMostDigits = 18;  // 10^18 - 1 < 2^63
        if (at - digits > kMostDigits) return nullptr;
    }
    const auto magnitude_value = static_cast<std::int64_t>(magnitude);
    value = negative ? -magnitude_value : magnitude_value;
    return at;
}

// Why one row is refused, or empty: three whole numbers that fit 64 bits,
// separated by commas.
std::string parse_row(std::string_view line, Report& report) {
    static constexpr const char* kNames[] = {"time_us", "dx", "dy"};
    std::int64_t values[3];
    const char* at = line.data();
    const char* const end = line.data() + line.size();
    for (int k = 0; k < 3; ++k) {
        const char* field_end = k < 2 ? std::find(at, end, ',') : end;
        const std::string_view field(at, static_cast<std::size_t>(field_end - at));
        const auto [stop, error] = std::from_chars(at, field_end, values[k]);
        if (error == std::errc::result_out_of_range && stop == field_end) {
            return std::string("the ") + kNames[k] + " value " + quoted(field) +
                   " does not fit 64 bits";
        }
        if (error != std::errc{} || stop != field_end || field_end == at ||
            (k < 2 && field_end == end)) {
            if (k == 0 && looks_fractional(field)) {
                return "the time " + quoted(field) + " is not a whole number of microseconds";
            }
            return "a row is three whole numbers, time_us,dx,dy; this is " + quoted(line);
        }
        at = field_end + 1;
    }
    report = Report{values[0], values[1], values[2]};
    return {};
}

// A "# key: value" line into metadata; other comment lines say nothing and
// are skipped. Empty, or why the line is refused.
std::string parse_comment(std::string_view line, ReportsMetadata& metadata) {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return {};
    const std::string_view key = line.substr(0, colon);
    const bool is_key = std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    if (!is_key) return {};
    if (line.size() + 2 > kMaxKeyLineBytes) {
        return "a line of a key longer than " + grouped(kMaxKeyLineBytes) +
               " bytes, longer than a reports file has";
    }
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key == kGapKey) {
        if (metadata.gaps_at_us.size() == kMaxGapLines) {
            return "more than " + grouped(kMaxGapLines) + " " + kGapKey +
                   " lines, more than a recording places";
        }
        std::int64_t gap = 0;
        if (!whole_number(value, gap)) {
            return std::string(kGapKey) + " " + quoted(value) +
                   " is not a whole number of microseconds that fits 64 bits";
        }
        metadata.gaps_at_us.push_back(gap);
        return {};
    }
    if (metadata.values.size() == kMaxKeyLines) {
        return "more than " + grouped(kMaxKeyLines) + " lines of keys, more than a reports file has";
    }
    metadata.values.emplace_back(std::string(key), std::string(value));
    return {};
}

// A value on one line: a line break or another control character in a
// device's name cannot end the line early.
std::string one_line(const std::string& value) {
    std::string line;
    line.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
    return line;
}

// value's decimal digits, added to text.
void add_number(std::string& text, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// The common line, a row of three short numbers, is read here in one pass
// with no line found first; it stops before any other line, with nothing
// of it read, for read_line to read (and say why, where it is refused), and
// before the rows within kFastRowBytes of stop, which read_line reads too.
// A function of its own, not of the reader, so that what it keeps in the
// registers at each row is only the rows' own: the reader's line count is
// the caller's, from the rows added. taken: the rows read before reports'.
const char* read_rows(const char* at, const char* const stop, std::vector<Report>& reports,
                      std::uint64_t taken) {
    // Every line before stop ends in '\n', which ends each scan below, and
    // a row that begins kFastRowBytes before stop has every byte that the
    // scans look at before it: no byte is tested against stop.
    if (stop - at < kFastRowBytes) return at;
    // The limit on the rows is tested once here rather than at each row:
    // where the lines up to stop may hold more rows than are left to
    // kMaxReportRows, read_line reads them, and refuses the one too many.
    const auto most_rows = static_cast<std::size_t>(stop - at) / kLeastReportRowBytes + 1;
    if (most_rows > kMaxReportRows - taken - reports.size()) return at;
    const char* const last = stop - kFastRowBytes;
    while (at <= last) {
        std::int64_t time_us = 0;
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        const char* row = fast_time(at, time_us);
        if (row == nullptr || *row != ',') break;
        row = fast_movement(row + 1, dx);
        if (row == nullptr || *row != ',') break;
        row = fast_movement(row + 1, dy);
        if (row == nullptr) break;
        if (*row != '\n') {  // a CR LF line end is the less common one: tested second
            if (*row != '\r' || row[1] != '\n') break;
            ++row;
        }
        at = row + 1;
        reports.push_back(Report{time_us, dx, dy});
    }
    return at;
}

}  // namespace

std::uint64_t most_report_rows(std::uint64_t size) {
    return std::min<std::uint64_t>(size / kLeastReportRowBytes, kMaxReportRows);
}

std::string ReportsMetadata::value(std::string_view key) const {
    for (const auto& [k, v] : values) {
        if (k == key) return v;
    }
    return {};
}

void add_reports_head(std::string& text, const ReportsMetadata& metadata) {
    text += kReportsMagic;
    text += std::to_string(kReportsVersion);
    text += '\n';
    for (const auto& [key, value] : metadata.values) {
        text += "# ";
        text += key;
        text += ':';
        if (!value.empty()) {
            text += ' ';
            text += one_line(value);
        }
        text += '\n';
    }
    for (const std::int64_t gap : metadata.gaps_at_us) {
        text += "# ";
        text += kGapKey;
        text += ": ";
        add_number(text, gap);
        text += '\n';
    }
    text += kReportsHeaderRow;
    text += '\n';
}

void add_report_row(std::string& text, const Report& report) {
    // The row made in a buffer of its own and added at once: three numbers
    // of at most 20 characters, two commas and the line break.
    char row[3 * 20 + 3];
    char* end = std::to_chars(row, row + 20, report.time_us).ptr;
    *end++ = ',';
    end = std::to_chars(end, end + 20, report.dx).ptr;
    *end++ = ',';
    end = std::to_chars(end, end + 20, report.dy).ptr;
    *end++ = '\n';
    text.append(row, end);
}

bool is_reports_file(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return bytes.substr(0, kMagic.size()) == kMagic;
}

ReportsReader::ReportsReader(ReportsMetadata& metadata, std::vector<Report>& reports,
                             std::uint64_t size, std::size_t piece_bytes, PieceTaker take_piece)
    : metadata_(metadata),
      reports_(reports),
      take_piece_(std::move(take_piece)),
      size_(size),
      buffer_(new char[piece_bytes]),  // not cleared: every byte read is put there first
      capacity_(piece_bytes) {
    metadata_ = ReportsMetadata{};
    reports_.clear();
}

char* ReportsReader::room() {
    read_lines();
    if (refused()) {
        begin_ = end_ = 0;  // only read on, to the end, and dropped
    } else if (begin_ > 0) {
        // The start of a line that the last piece cut, to the front.
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        // One line fills the buffer: rare (a long comment), so the buffer
        // is simply doubled for it.
        std::unique_ptr<char[]> larger(new char[2 * capacity_]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    return buffer_.get() + end_;
}

void ReportsReader::take(std::size_t got) {
    end_ += got;
    read_lines();
}

ReportsRefusal ReportsReader::finish() {
    read_lines();
    if (!refused() && begin_ < end_) {
        ++line_;
        read_line(without_cr(std::string_view(buffer_.get() + begin_, end_ - begin_)));
        begin_ = end_;
        pass_piece();
    }
    if (refused()) return refusal_;
    if (!first_read_) {
        refuse(1, "not a reports file: the first line does not begin with " + quoted(kMagic));
    } else if (!header_) {
        refuse(line_ + 1, "the file ends before the header row " + quoted(kHeaderRow));
    } else if (rows() == 0) {
        refuse(line_ + 1, "the file ends before its first report row");
    }
    return refusal_;
}

void ReportsReader::refuse(std::uint64_t line, std::string why) {
    metadata_ = ReportsMetadata{};
    reports_.clear();
    refusal_ = ReportsRefusal{line, std::move(why)};
}

void ReportsReader::read_lines() {
    const char* const text = buffer_.get();
    const char* at = text + begin_;
    // Only whole lines, up to the last line end.
    const char* stop = text + end_;
    while (stop != at && stop[-1] != '\n') --stop;
    while (at != stop && !refused()) {
        if (header_) {
            const std::size_t before = reports_.size();
            at = read_rows(at, stop, reports_, taken_);
            line_ += reports_.size() - before;  // a line for each row
            if (at == stop) break;
        }
        const auto length = static_cast<std::size_t>(stop - at);
        const char* const line_end = static_cast<const char*>(std::memchr(at, '\n', length));
        const std::string_view line(at, static_cast<std::size_t>(line_end - at));
        at = line_end + 1;
        ++line_;
        const bool head = header_;
        read_line(without_cr(line));
        if (header_ != head) break;  // the head is read: a stop for a look at it
    }
    begin_ = static_cast<std::size_t>(at - text);
    pass_piece();
}

void ReportsReader::pass_piece() {
    if (!take_piece_ || reports_.empty() || refused()) return;
    taken_ += reports_.size();
    take_piece_(reports_);
    reports_.clear();
}

void ReportsReader::read_line(std::string_view line) {
    if (!first_read_) {
        first_read_ = true;
        if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            line.remove_prefix(kByteOrderMark.size());
        }
        if (line.substr(0, kMagic.size()) != kMagic) {
            return refuse(1, "not a reports file: the first line does not begin with " +
                                 quoted(kMagic));
        }
        const std::string_view version = line.substr(kMagic.size());
        if (!whole_number(version, metadata_.version)) {
            return refuse(1, "the version " + quoted(version) + " is not a number");
        }
        if (metadata_.version != kReportsVersion) {
            const std::string known = std::to_string(kReportsVersion);
            return refuse(1, "version " + printable(version) +
                                 " of the reports format is not one this mousestat reads (it "
                                 "reads version " + known + ")");
        }
        return;
    }
    // Comment lines and blank lines may stand anywhere after the first; the
    // header row comes before every report row.
    if (line.empty()) return;
    if (line.front() == '#') {
        if (std::string why = parse_comment(line, metadata_); !why.empty()) {
            refuse(line_, std::move(why));
        }
        return;
    }
    if (!header_) {
        if (line != kHeaderRow) {
            return refuse(line_, "the header row " + quoted(kHeaderRow) + " is missing; this is " +
                                     quoted(line));
        }
        header_ = true;
        // Rows read in pieces are dropped after each: never more than a
        // piece's, which the vector grows to once.
        if (!take_piece_) {
            reports_.reserve(static_cast<std::size_t>(most_report_rows(size_)));
        }
        return;
    }
    if (rows() == kMaxReportRows) {
        return refuse(line_, "more than " + grouped(kMaxReportRows) +
                                 " report rows, more than a recording holds");
    }
    Report report{};
    if (std::string why = parse_row(line, report); !why.empty()) return refuse(line_, std::move(why));
    reports_.push_back(report);
}

ReportsRefusal read_reports_file(std::string_view text, ReportsMetadata& metadata,
                                 std::vector<Report>& reports, std::size_t piece_bytes,
                                 PieceTaker take_piece) {
    ReportsReader reader(metadata, reports, text.size(), piece_bytes, std::move(take_piece));
    while (!text.empty() && !reader.refused()) {
        char* const room = reader.room();
        const std::size_t got = std::min(reader.room_size(), text.size());
        std::memcpy(room, text.data(), got);
        text.remove_prefix(got);
        reader.take(got);
    }
    return reader.finish();
}

std::string reports_file_name_for(const std::string& log_name) {
    constexpr std::string_view kBinSuffix = ".bin";
    const std::size_t suffix = kBinSuffix.size();
    if (log_name.size() > suffix &&
        log_name.compare(log_name.size() - suffix, suffix, kBinSuffix) == 0) {
        return log_name.substr(0, log_name.size() - suffix) + kReportsFileSuffix;
    }
    return log_name + kReportsFileSuffix;
}

}  // namespace mousewav
