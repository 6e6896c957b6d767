#include "mouse_log/mouse_log.h"

#include "platform/platform.h"

namespace mousewav {
namespace {

// A file whose length the system does not tell (0, as a file in /proc
// says) is read to its end as a stream, and one byte more past the largest
// log tells that it is too large.
LoadError read_log_stream(const platform::InputFile& file, MouseLog& log) {
    std::uint32_t got = 0;
    if (!platform::read_input_to_end(file, log.records, kMaxLogBytes, got)) {
        return LoadError::read_failed;
    }
    char beyond = 0;
    std::uint32_t more = 0;
    if (got == kMaxLogBytes && !platform::read_input_to_end(file, &beyond, 1, more)) {
        return LoadError::read_failed;
    }
    if (more > 0) return LoadError::too_large;
    if (got < sizeof(MouseRecord)) return LoadError::no_records;
    log.length = got;
    return LoadError::none;
}

LoadError read_open_log(const platform::InputFile& file, MouseLog& log) {
    std::uint64_t size = 0;
    if (!platform::input_size(file, size)) return LoadError::read_failed;
    if (size == 0) return read_log_stream(file, log);
    if (size > kMaxLogBytes) return LoadError::too_large;
    if (size < sizeof(MouseRecord)) return LoadError::no_records;
    const auto length = static_cast<std::uint32_t>(size);
    if (!platform::read_input(file, log.records, length)) return LoadError::read_failed;
    log.length = length;
    return LoadError::none;
}

}  // namespace

bool time_stamps_fit(const MouseLog& log) {
    // One OR over every whole record, read as little-endian 64-bit words,
    // two records to a 16-byte load, collects the high half of each time
    // stamp in bits 16 to 31; the movement in the upper word is masked off
    // at the end. may_alias lets the words view the records.
    using TwoRecords = std::uint64_t __attribute__((vector_size(16), may_alias));
    static_assert(sizeof(TwoRecords) == 2 * sizeof(MouseRecord) &&
                  alignof(MouseLog) % alignof(TwoRecords) == 0);
    const std::uint32_t count = record_count(log);
    const auto* pairs = reinterpret_cast<const TwoRecords*>(log.records);
    TwoRecords any{};
#pragma GCC unroll 8
    for (std::uint32_t k = 0; k < count / 2; ++k) any |= pairs[k];
    std::uint64_t all = any[0] | any[1];
    if (count % 2 != 0) all |= pairs[count / 2][0];
    constexpr std::uint64_t kTimeHighHalf = 0xFFFF'0000;
    static_assert(kTimeHighHalf == std::uint64_t{0xFFFF'FFFF} - (kTimeStampLimit - 1));
    return (all & kTimeHighHalf) == 0;
}

LoadError read_mouse_log(MouseLog& log, const platform::InputFile& file) {
    log.length = 0;
    const LoadError error = read_open_log(file, log);
    if (error != LoadError::none) return error;
    if (!time_stamps_fit(log)) {
        log.length = 0;
        return LoadError::time_stamp_too_large;
    }
    return LoadError::none;
}

LoadError load_mouse_log(MouseLog& log, const char* name) {
    log.length = 0;
    platform::InputFile file{};
    if (!platform::open_input(name, file)) return LoadError::open_failed;
    const LoadError error = read_mouse_log(log, file);
    platform::close_input(file);
    return error;
}

}  // namespace mousewav
