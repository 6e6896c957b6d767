/*
 * Builds the CSV text in one string, header first, then a row per record in log order.
 */
#include "report/csv_form.h"

namespace mousewav {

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
        // The first row keeps its last comma, so it still has five fields. Both stamps are widened
        // to signed 64 bits before subtracting: a step from 15 back to 10 gives -5.
        if (i > 0) {
            text += std::to_string(std::int64_t{record.time_ms} -
                                   std::int64_t{log.records[i - 1].time_ms});
        }
        text += '\n';
    }
    return text;
}

}  // namespace mousewav
