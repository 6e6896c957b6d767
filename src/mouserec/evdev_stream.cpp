/*
 * Turns raw 24-byte input events into motion reports and feeds them to a recording. Decoded events
 * go one at a time, in stream order, through an assembler that the caller keeps between calls,
 * since a report's movement is spread over several events. A separate check judges from a file's
 * first bytes whether they are such events at all.
 */
#include "mouserec/evdev_stream.h"

namespace mousewav::record {
namespace {

std::uint64_t get_u64le(const unsigned char* bytes) {
    std::uint64_t value = 0;
    // Starts at the highest byte, so the first ends up lowest: 10 27 followed by six zeros gives
    // 0x2710, 10,000.
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t get_u32le(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t get_u16le(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace

Assembled assemble_event(ReportAssembler& assembler, const InputEvent& event, Report& report) {
    if (event.type == kEvSyn && event.code == kSynDropped) {
        const bool new_gap = !assembler.dropping;
        // Also clears the sums, so movement from before the gap cannot leak into a later report.
        assembler = ReportAssembler{0, 0, true};
        return new_gap ? Assembled::gap : Assembled::nothing;
    }
    const bool ends_report = event.type == kEvSyn && event.code == kSynReport;
    // Tested before a report is completed: the SYN_REPORT that ends a drop closes a report whose
    // beginning was lost, so it yields none.
    if (assembler.dropping) {
        if (ends_report) assembler.dropping = false;
        return Assembled::nothing;
    }
    if (ends_report) {
        // A report without movement events still comes out, as 0,0.
        report = Report{event.time_us, assembler.dx, assembler.dy};
        assembler.dx = 0;
        assembler.dy = 0;
        return Assembled::report;
    }
    if (event.type == kEvRel && event.code == kRelX) assembler.dx += event.value;
    if (event.type == kEvRel && event.code == kRelY) assembler.dy += event.value;
    return Assembled::nothing;
}

bool record_event(Recording& recording, ReportAssembler& assembler, const InputEvent& event) {
    Report report{};
    switch (assemble_event(assembler, event, report)) {
        case Assembled::report:
            return add_report(recording, report);
        case Assembled::gap:
            count_dropped_gap(recording, event.time_us);
            break;
        case Assembled::nothing:
            break;
    }
    return recording_goes_on(recording);
}

InputEvent decode_event(const unsigned char* bytes) {
    // Seconds and microseconds are signed; wrapping unsigned arithmetic
    // keeps any pair of values, even nonsense from a damaged dump, defined.
    const std::uint64_t seconds = get_u64le(bytes);
    const std::uint64_t microseconds = get_u64le(bytes + 8);
    // Seconds of -1 with 500,000 microseconds wrap around to -500,000.
    return InputEvent{
        static_cast<std::int64_t>(seconds * 1'000'000U + microseconds),
        get_u16le(bytes + 16),
        get_u16le(bytes + 18),
        static_cast<std::int32_t>(get_u32le(bytes + 20)),
    };
}

bool is_event_dump(const unsigned char* bytes, std::size_t size) {
    bool reports = false;
    bool other = false;
    for (std::size_t at = 0; at + kInputEventBytes <= size; at += kInputEventBytes) {
        const std::uint64_t seconds = get_u64le(bytes + at);
        const std::uint64_t microseconds = get_u64le(bytes + at + 8);
        const InputEvent event = decode_event(bytes + at);
        // Both fields were read unsigned, so negative microseconds become huge and fail the same
        // comparison.
        if (seconds >> 63 != 0 || microseconds >= 1'000'000 || event.type > kEvMax) return false;
        reports = reports || (event.type == kEvSyn && event.code == kSynReport);
        other = other || event.type != kEvSyn;
    }
    return reports && other;
}

}  // namespace mousewav::record
