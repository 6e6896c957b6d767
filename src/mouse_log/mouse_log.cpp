#include "mouse_log/mouse_log.h"

#include "platform/platform.h"

namespace mousewav {
namespace {

// True when every whole record has a time stamp below kTimeStampLimit.
// One OR over all stamps keeps the loop branch-free.
bool time_stamps_fit(const MouseLog& log) {
    const std::uint32_t count = record_count(log);
    std::uint32_t high_bits = 0;
    for (std::uint32_t i = 0; i < count; ++i) high_bits |= log.records[i].time_ms;
    return high_bits < kTimeStampLimit;
}

LoadError read_open_log(const platform::InputFile& file, MouseLog& log) {
    std::uint64_t size = 0;
    if (!platform::input_size(file, size)) return LoadError::read_failed;
    if (size > kMaxLogBytes) return LoadError::too_large;
    if (size < sizeof(MouseRecord)) return LoadError::no_records;
    const auto length = static_cast<std::uint32_t>(size);
    if (!platform::read_input(file, log.records, length)) return LoadError::read_failed;
    log.length = length;
    return LoadError::none;
}

}  // namespace

LoadError load_mouse_log(MouseLog& log) {
    log.length = 0;
    platform::InputFile file{};
    if (!platform::open_input(kMouseLogName, file)) return LoadError::open_failed;
    const LoadError error = read_open_log(file, log);
    platform::close_input(file);
    if (error != LoadError::none) return error;
    if (!time_stamps_fit(log)) {
        log.length = 0;
        return LoadError::time_stamp_too_large;
    }
    return LoadError::none;
}

}  // namespace mousewav
