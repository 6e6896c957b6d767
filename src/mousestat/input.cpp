#include "mousestat/input.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "cli/display.h"
#include "mouse_log/reports_file.h"
#include "platform/platform.h"
#include "mousestat/run.h"

namespace mousewav {
namespace {

constexpr std::string_view kMagic{kReportsMagic};
constexpr std::string_view kByteOrderMark{kUtf8ByteOrderMark};
constexpr std::string_view kHeaderRow{kReportsHeaderRow};
// How much of a line a message quotes.
constexpr std::size_t kQuotedBytes = 60;
// The shortest row, "0,0,0\n", for a bound on the rows of a file.
constexpr std::size_t kShortestRowBytes = 6;

std::string prefixed(const std::string& text) { return std::string(kMousestatName) + ": " + text; }

// 2097152 as "2,097,152".
std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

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
// '-' and decimal digits), written out for speed; the end of it, or nullptr
// where there is none or it has more than 19 digits or does not fit 64 bits
// (the slow path then says why).
const char* fast_number(const char* at, const char* end, std::int64_t& value) {
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    const char* const digits = at;
    std::uint64_t magnitude = 0;
    constexpr std::ptrdiff_t kMostDigits = 19;  // 10^19 - 1 fits 64 bits unsigned
    while (at < end) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9) break;
        if (at - digits == kMostDigits) return nullptr;
        magnitude = magnitude * 10 + digit;
        ++at;
    }
    if (at == digits) return nullptr;
    constexpr auto kMost = static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > (negative ? kMost + 1 : kMost)) return nullptr;
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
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
    // The next line as a row of three whole numbers, in one pass; false,
    // with nothing read, where it is anything else or has no line end, for
    // next() and parse_row to read.
    bool next_row(Motion& motion) {
        const char* at = text_.data() + at_;
        const char* const end = text_.data() + text_.size();
        std::int64_t values[3];
        for (int k = 0; k < 3; ++k) {
            at = fast_number(at, end, values[k]);
            if (at == nullptr) return false;
            if (k < 2) {
                if (at == end || *at != ',') return false;
                ++at;
            }
        }
        if (at < end && *at == '\r') ++at;
        if (at == end || *at != '\n') return false;
        at_ = static_cast<std::size_t>(at + 1 - text_.data());
        ++number_;
        motion = Motion{values[0], values[1], values[2]};
        return true;
    }
    std::uint64_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::uint64_t number_ = 0;
};

// Why one row is refused, or empty: three whole numbers that fit 64 bits,
// separated by commas.
std::string parse_row(std::string_view line, Motion& motion) {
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
    motion = Motion{values[0], values[1], values[2]};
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
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key == kGapKey) {
        std::int64_t gap = 0;
        if (!whole_number(value, gap)) {
            return std::string(kGapKey) + " " + quoted(value) +
                   " is not a whole number of microseconds that fits 64 bits";
        }
        metadata.gaps_at_us.push_back(gap);
        return {};
    }
    metadata.values.emplace_back(std::string(key), std::string(value));
    return {};
}

// The first bytes of a file, in memory that is not cleared first: a reports
// file can be large.
struct FileStart {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::string_view view() const { return {bytes.get(), size}; }
};

// The first bytes of the file, at most most of them, into start, and its
// whole length into size; empty, or the message.
std::string read_start(const std::string& name, std::uint64_t most, FileStart& start,
                       std::uint64_t& size) {
    platform::InputFile file{};
    if (!platform::open_shared_input(name.c_str(), file)) {
        return load_error_message(LoadError::open_failed, name, platform::last_error_text());
    }
    std::string error;
    if (!platform::input_size(file, size)) {
        error = load_error_message(LoadError::read_failed, name, platform::last_error_text());
    } else {
        start.size = static_cast<std::size_t>(std::min(size, most));
        start.bytes.reset(new char[start.size]);
        if (start.size > 0 &&
            !platform::read_input(file, start.bytes.get(), static_cast<std::uint32_t>(start.size))) {
            error = load_error_message(LoadError::read_failed, name, platform::last_error_text());
        }
    }
    platform::close_input(file);
    return error;
}

std::string load_log(const std::string& name, Input& input) {
    input.kind = InputKind::mouse_log;
    input.log = std::make_unique<MouseLog>();
    const LoadError error = load_mouse_log(*input.log, name.c_str(), LogReading::shared);
    if (error != LoadError::none) {
        input.log.reset();
        return load_error_message(error, name, platform::last_error_text());
    }
    const std::uint32_t count = record_count(*input.log);
    input.motions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const MouseRecord& record = input.log->records[i];
        input.motions.push_back(
            Motion{std::int64_t{record.time_ms} * 1000, record.vx, record.vy});
    }
    return {};
}

}  // namespace

std::string ReportsMetadata::value(const std::string& key) const {
    for (const auto& [k, v] : values) {
        if (k == key) return v;
    }
    return {};
}

bool is_reports_file(std::string_view bytes) {
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return bytes.substr(0, kMagic.size()) == kMagic;
}

std::string read_reports(std::string_view text, const std::string& name, Input& input) {
    input.metadata = ReportsMetadata{};
    input.motions.clear();
    const auto refused = [&name, &input](std::uint64_t line, const std::string& why) {
        input.metadata = ReportsMetadata{};
        input.motions.clear();
        return prefixed(printable(name) + ": line " + std::to_string(line) + ": " + why + "\n");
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
    if (!whole_number(version, input.metadata.version)) {
        return refused(1, "the version " + quoted(version) + " is not a number");
    }
    if (input.metadata.version != kReportsVersion) {
        const std::string known = std::to_string(kReportsVersion);
        input.metadata.version = 0;
        return refused(1, "version " + printable(version) +
                              " of the reports format is not one this mousestat reads (it reads "
                              "version " + known + ")");
    }

    // Comment lines and blank lines may stand anywhere after the first; the
    // header row comes before every report row.
    bool header = false;
    input.motions.reserve(std::min<std::size_t>(text.size() / kShortestRowBytes, kMaxReportRows));
    Motion motion{};
    for (;;) {
        if (header && input.motions.size() < kMaxReportRows && lines.next_row(motion)) {
            input.motions.push_back(motion);
            continue;
        }
        if (!lines.next(line)) break;
        if (line.empty()) continue;
        if (line.front() == '#') {
            if (std::string why = parse_comment(line, input.metadata); !why.empty()) {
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
        if (input.motions.size() == kMaxReportRows) {
            return refused(lines.number(), "more than " + grouped(kMaxReportRows) +
                                               " report rows, more than a recording holds");
        }
        if (std::string why = parse_row(line, motion); !why.empty()) {
            return refused(lines.number(), why);
        }
        input.motions.push_back(motion);
    }
    if (!header) {
        return refused(lines.number() + 1, "the file ends before the header row " +
                                               quoted(kHeaderRow));
    }
    if (input.motions.empty()) {
        return refused(lines.number() + 1, "the file ends before its first report row");
    }
    return {};
}

std::string load_error_message(LoadError error, const std::string& file, const char* system_text) {
    switch (error) {
        case LoadError::open_failed:
            return prefixed("cannot open " + printable(file) + ": " + system_text + "\n");
        case LoadError::too_large:
            return prefixed(printable(file) + ": more than 262,144 bytes (32,768 records)\n");
        case LoadError::no_records:
            return prefixed(printable(file) + ": no whole record (a record is 8 bytes)\n");
        case LoadError::read_failed:
            return prefixed("cannot read " + printable(file) + ": " + system_text + "\n");
        case LoadError::time_stamp_too_large:
            return prefixed(printable(file) + ": a time stamp of 65,536 ms or more\n");
        case LoadError::none: break;
    }
    return {};
}

std::string partial_record_message(const MouseLog& log, const std::string& file) {
    const std::uint32_t extra = log.length % sizeof(MouseRecord);
    if (extra == 0) return {};
    return prefixed(printable(file) + ": the last " + std::to_string(extra) +
                    (extra == 1 ? " byte is not a whole record and is ignored\n"
                                : " bytes are not a whole record and are ignored\n"));
}

std::string load_input(const std::string& name, Input& input) {
    static_assert(kMaxLogBytes == 262'144 && kTimeStampLimit == 65'536,
                  "the messages name these limits");
    input.name = name;
    input.kind = InputKind::mouse_log;
    input.log.reset();
    input.metadata = ReportsMetadata{};
    input.motions.clear();

    // The first line tells the kind; a log is then loaded as mousewav loads
    // it, a reports file read whole.
    FileStart start;
    std::uint64_t size = 0;
    if (std::string error = read_start(name, kByteOrderMark.size() + kMagic.size(), start, size);
        !error.empty()) {
        return error;
    }
    if (!is_reports_file(start.view())) return load_log(name, input);
    input.kind = InputKind::reports_file;
    if (size > kMaxReportsFileBytes) {
        return prefixed(printable(name) + ": more than " + grouped(kMaxReportsFileBytes) +
                        " bytes, more than a reports file of " + grouped(kMaxReportRows) +
                        " rows can be\n");
    }
    if (std::string error = read_start(name, kMaxReportsFileBytes, start, size); !error.empty()) {
        return error;
    }
    return read_reports(start.view(), name, input);
}

}  // namespace mousewav
