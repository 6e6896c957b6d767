/*
 * Writes an input's reports as CSV text, row by row, with the interval taken from the report
 * before. The stream holds microseconds for both kinds of input, and dividing by its resolution
 * turns them into the ticks that the header line names.
 */
#include "mousestat/forms/csv_form.h"

#include <charconv>

namespace mousewav {
namespace {

template <typename T>
void append_number(std::string& text, T value) {
    char digits[24];  // 20 digits and a sign at most
    const std::to_chars_result done = std::to_chars(digits, digits + sizeof digits, value);
    // to_chars writes no terminating zero, so the length comes from the pointer it returns.
    text.append(digits, static_cast<std::size_t>(done.ptr - digits));
}

}  // namespace

std::string format_csv(const Input& input) {
    const Stream stream = input.stream();
    const std::span<const Report> reports = stream.reports;
    // Unsigned like the length it divides below, so that the division does not mix signs.
    const auto tick = static_cast<std::uint64_t>(stream.resolution_us);
    std::string text = input.kind == InputKind::mouse_log ? kCsvHeader : kReportsCsvHeader;
    text.reserve(text.size() + reports.size() * 24);  // a typical row is shorter
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const Report& report = reports[i];
        append_number(text, i);
        text += ',';
        append_number(text, report.time_us / stream.resolution_us);
        text += ',';
        append_number(text, report.dx);
        text += ',';
        append_number(text, report.dy);
        text += ',';
        if (i > 0) {
            // The difference as a sign and an unsigned magnitude, which
            // cannot overflow.
            const std::int64_t before = reports[i - 1].time_us;
            if (report.time_us < before) text += '-';
            const std::uint64_t length = report.time_us >= before
                                             ? length_between(before, report.time_us)
                                             : length_between(report.time_us, before);
            // At a resolution of 1000, a stamp of 20000 followed by 12000 gives the sign from
            // above and 8000 / 1000, so -8.
            append_number(text, length / tick);
        }
        text += '\n';
    }
    return text;
}

}  // namespace mousewav
