#include "mouse_log/reports_file.h"

#include <algorithm>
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
// The shortest row, "0,0,0\n", for a bound on the rows of a file.
constexpr std::size_t kShortestRowBytes = 6;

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

// A whole number at at, before end, in from_chars's own syntax (an optional
// '-' and decimal digits), written out for speed: the end of its first 19
// digits at most, or nullptr where there is none or it does not fit 64 bits.
// A longer one ends in a digit where a row has a comma or its line end, so
// the slow path reads it and says why.
const char* fast_number(const char* at, const char* end, std::int64_t& value) {
    // The sign without a branch: it is as likely as not on a movement.
    const bool negative = at < end && *at == '-';
    at += negative;
    constexpr std::ptrdiff_t kMostDigits = 19;  // 10^19 - 1 fits 64 bits unsigned
    const char* const digits = at;
    // One bound for the digits, so that each costs one test of its end.
    const char* const last = at + std::min(end - at, kMostDigits);
    std::uint64_t magnitude = 0;
    for (; at < last; ++at) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9) break;
        magnitude = magnitude * 10 + digit;
    }
    if (at == digits) return nullptr;
    constexpr auto kMost = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > kMost + negative) return nullptr;
    const std::uint64_t sign = 0 - std::uint64_t{negative};  // all ones where negative
    value = static_cast<std::int64_t>((magnitude ^ sign) - sign);
    return at;
}

// The lines of a text, LF or CR LF ended, the last one possibly without.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next line without its end; false at the end of the text.
    bool next(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        const char* from = text_.data() + at_;
        const void* found = std::memchr(from, '\n', text_.size() - at_);
        const std::size_t length = found == nullptr
                                       ? text_.size() - at_
                                       : static_cast<std::size_t>(static_cast<const char*>(found) - from);
        line = without_cr(std::string_view(from, length));
        at_ += length + 1;
        ++number_;
        return true;
    }
    // The lines that follow, while each is a row of three whole numbers with
    // its line end, into reports until they hold most: in one pass, with the
    // place kept in locals rather than in the object. Stops before any other
    // line, with nothing of it read, for next() and parse_row to read.
    void read_rows(std::vector<Report>& reports, std::size_t most) {
        const char* at = text_.data() + at_;
        const char* const end = text_.data() + text_.size();
        std::uint64_t number = number_;
        for (std::size_t count = reports.size(); count < most; ++count) {
            std::int64_t values[3];
            const char* row = at;
            for (int k = 0; k < 3 && row != nullptr; ++k) {
                row = fast_number(row, end, values[k]);
                if (row != nullptr && k < 2) row = row < end && *row == ',' ? row + 1 : nullptr;
            }
            if (row == nullptr) break;
            if (row < end && *row == '\r') ++row;
            if (row == end || *row != '\n') break;
            at = row + 1;
            ++number;
            reports.push_back(Report{values[0], values[1], values[2]});
        }
        at_ = static_cast<std::size_t>(at - text_.data());
        number_ = number;
    }
    std::uint64_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint64_t number_ = 0;
};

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

}  // namespace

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

ReportsRefusal read_reports_file(std::string_view text, ReportsMetadata& metadata,
                                 std::vector<Report>& reports) {
    metadata = ReportsMetadata{};
    reports.clear();
    const auto refused = [&metadata, &reports](std::uint64_t line, std::string why) {
        metadata = ReportsMetadata{};
        reports.clear();
        return ReportsRefusal{line, std::move(why)};
    };
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Lines lines(text);
    std::string_view line;
    if (!lines.next(line) || line.substr(0, kMagic.size()) != kMagic) {
        return refused(1, "not a reports file: the first line does not begin with " +
                              quoted(kMagic));
    }
    const std::string_view version = line.substr(kMagic.size());
    if (!whole_number(version, metadata.version)) {
        return refused(1, "the version " + quoted(version) + " is not a number");
    }
    if (metadata.version != kReportsVersion) {
        const std::string known = std::to_string(kReportsVersion);
        metadata.version = 0;
        return refused(1, "version " + printable(version) +
                              " of the reports format is not one this mousestat reads (it reads "
                              "version " + known + ")");
    }

    // Comment lines and blank lines may stand anywhere after the first; the
    // header row comes before every report row.
    bool header = false;
    reports.reserve(std::min<std::size_t>(text.size() / kShortestRowBytes, kMaxReportRows));
    Report report{};
    for (;;) {
        if (header) lines.read_rows(reports, kMaxReportRows);
        if (!lines.next(line)) break;
        if (line.empty()) continue;
        if (line.front() == '#') {
            if (std::string why = parse_comment(line, metadata); !why.empty()) {
                return refused(lines.number(), why);
            }
            continue;
        }
        if (!header) {
            if (line != kHeaderRow) {
                return refused(lines.number(), "the header row " + quoted(kHeaderRow) +
                                                   " is missing; this is " + quoted(line));
            }
            header = true;
            continue;
        }
        if (reports.size() == kMaxReportRows) {
            return refused(lines.number(), "more than " + grouped(kMaxReportRows) +
                                               " report rows, more than a recording holds");
        }
        if (std::string why = parse_row(line, report); !why.empty()) {
            return refused(lines.number(), why);
        }
        reports.push_back(report);
    }
    if (!header) {
        return refused(lines.number() + 1, "the file ends before the header row " +
                                               quoted(kHeaderRow));
    }
    if (reports.empty()) {
        return refused(lines.number() + 1, "the file ends before its first report row");
    }
    return {};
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
