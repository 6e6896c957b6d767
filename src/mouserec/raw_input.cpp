#include "mouserec/raw_input.h"

#include "mouse_log/little_endian.h"

namespace mousewav {
namespace {

std::int32_t get_i32le(const unsigned char* p) { return static_cast<std::int32_t>(get_u32le(p)); }

}  // namespace

bool next_raw_input_block(RawInputBlocks& walk, RawMouseReport& report) {
    const std::uint32_t header = raw_input_header_bytes(walk.layout);
    if (walk.offset >= walk.size || walk.size - walk.offset < header) return false;
    const unsigned char* block = walk.data + walk.offset;
    const std::uint32_t type = get_u32le(block);
    const std::uint32_t size = get_u32le(block + 4);
    if (size < header || size > walk.size - walk.offset) return false;
    if (type == kRawInputTypeMouse && size < header + kRawMouseDataBytes) return false;

    report = RawMouseReport{};
    report.is_mouse = type == kRawInputTypeMouse;
    if (report.is_mouse) {
        // The low half of the 64-bit handle field is the handle itself.
        report.device = get_u32le(block + 8);
        const unsigned char* mouse = block + header;
        report.flags = get_u16le(mouse);
        report.dx = get_i32le(mouse + 12);
        report.dy = get_i32le(mouse + 16);
    }
    // The next block starts at the next multiple of the alignment, which
    // may lie past the end: then there is none.
    const std::uint32_t align = raw_input_block_alignment(walk.layout);
    const std::uint32_t padded = size + (align - size % align) % align;
    walk.offset = padded > walk.size - walk.offset ? walk.size : walk.offset + padded;
    return true;
}

RawReportUse use_of_raw_report(RawDeviceChoice& choice, const RawMouseReport& report) {
    if (!report.is_mouse) return RawReportUse::ignore;
    if (choice.chosen && report.device != choice.device) return RawReportUse::ignore;
    if ((report.flags & kRawMouseMoveAbsolute) != 0) return RawReportUse::absolute;
    if (!choice.chosen) {
        if (report.dx == 0 && report.dy == 0) return RawReportUse::ignore;
        choice.chosen = true;
        choice.device = report.device;
    }
    return RawReportUse::record;
}

std::int64_t microseconds_of_ticks(std::int64_t ticks, std::int64_t frequency) {
    // Whole seconds and the rest apart, so that ticks * 1'000'000 never has
    // to fit 63 bits.
    const std::int64_t seconds = ticks / frequency;
    const std::int64_t rest = ticks % frequency;
    return seconds * 1'000'000 + rest * 1'000'000 / frequency;
}

}  // namespace mousewav
