#include "mousestat/forms/csv_form.h"

#include <charconv>

namespace mousewav {
namespace {

template <typename T>
void append_number(std::string& text, T value) {
    char digits[24];  // 20 digits and a sign at most
    const std::to_chars_result done = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, static_cast<std::size_t>(done.ptr - digits));
}

}  // namespace

std::string format_csv(const MouseLog& log) {
    const std::uint32_t count = record_count(log);
    std::string text = kCsvHeader;
    text.reserve(text.size() + std::size_t{count} * 28);  // a typical row is shorter
    for (std::uint32_t i = 0; i < count; ++i) {
        const MouseRecord& record = log.records[i];
        text += std::to_string(i);
        text += ',';
        text += std::to_string(record.time_ms);
        text += ',';
        text += std::to_string(record.vx);
        text += ',';
        text += std::to_string(record.vy);
        text += ',';
        if (i > 0) {
            text += std::to_string(std::int64_t{record.time_ms} -
                                   std::int64_t{log.records[i - 1].time_ms});
        }
        text += '\n';
    }
    return text;
}

std::string format_csv(const std::vector<Report>& reports) {
    std::string text = kReportsCsvHeader;
    text.reserve(text.size() + reports.size() * 24);  // a typical row is shorter
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Report& report = reports[i];
        append_number(text, i);
        text += ',';
        append_number(text, report.time_us);
        text += ',';
        append_number(text, report.dx);
        text += ',';
        append_number(text, report.dy);
        text += ',';
        if (i > 0) {
            // The difference as a sign and an unsigned magnitude, which
            // cannot overflow.
            const std::int64_t before = reports[i - 1].time_us;
            const auto t = static_cast<std::uint64_t>(report.time_us);
            const auto b = static_cast<std::uint64_t>(before);
            if (report.time_us < before) text += '-';
            append_number(text, report.time_us >= before ? t - b : b - t);
        }
        text += '\n';
    }
    return text;
}

std::string format_csv(const Input& input) {
    return input.kind == InputKind::mouse_log ? format_csv(*input.log) : format_csv(input.motions);
}

}  // namespace mousewav
