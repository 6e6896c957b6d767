// The blocks of Windows raw input, read from their bytes so that both
// layouts a 32-bit program meets can be checked on any host. Each block is a
// header, then for a mouse the mouse data; all fields little-endian.
//
//   header, 32-bit layout (16 bytes)    header, 64-bit layout (24 bytes)
//   offset 0  u32 type (0 = mouse)      offset 0  u32 type
//   offset 4  u32 size of the block     offset 4  u32 size of the block
//   offset 8  u32 device handle         offset 8  u64 device handle
//   offset 12 u32 wParam                offset 16 u64 wParam
//
//   mouse data, after the header (24 bytes in both layouts)
//   offset 0  u16 flags (1 = absolute position)
//   offset 4  u32 buttons
//   offset 8  u32 raw buttons
//   offset 12 i32 last x
//   offset 16 i32 last y
//   offset 20 u32 extra information
//
// GetRawInputData always answers in the program's own layout. A 32-bit
// program on 64-bit Windows gets GetRawInputBuffer's blocks in the 64-bit
// layout, each starting at a multiple of 8 bytes; otherwise blocks start at
// multiples of the pointer size, 4 bytes.
#pragma once

#include <cstdint>

namespace mousewav {

enum class RawInputLayout { bits32, bits64 };

inline constexpr std::uint32_t kRawInputTypeMouse = 0;
inline constexpr std::uint16_t kRawMouseMoveAbsolute = 0x0001;
inline constexpr std::uint32_t kRawMouseDataBytes = 24;

// Bytes of the header in a layout; the mouse data starts there.
constexpr std::uint32_t raw_input_header_bytes(RawInputLayout layout) {
    return layout == RawInputLayout::bits32 ? 16 : 24;
}

// Multiple of bytes at which the blocks of a buffered read start.
constexpr std::uint32_t raw_input_block_alignment(RawInputLayout layout) {
    return layout == RawInputLayout::bits32 ? 4 : 8;
}

// Bytes a buffered read needs for one block whose size in the program's own
// layout is block_bytes: the documentation asks a 32-bit program on 64-bit
// Windows for eight times that.
constexpr std::uint32_t raw_input_buffer_bytes(std::uint32_t block_bytes, RawInputLayout layout) {
    return layout == RawInputLayout::bits32 ? block_bytes : block_bytes * 8;
}

struct RawMouseReport {
    bool is_mouse;          // false: a block of another kind, nothing below is set
    std::uint32_t device;   // the device handle; handles a 32-bit program sees fit 32 bits
    std::uint16_t flags;
    std::int32_t dx;        // relative movement, unless flags hold kRawMouseMoveAbsolute
    std::int32_t dy;
};

// One pass over the blocks of a buffered read, or over the single block of
// GetRawInputData.
struct RawInputBlocks {
    const unsigned char* data;
    std::uint32_t size;     // bytes of data that hold blocks
    RawInputLayout layout;
    std::uint32_t offset;   // where the next block starts
};

// Reads the block at walk.offset into report and moves past it. False at the
// end, or where a block claims a size that is shorter than its header or
// runs past the data, or a mouse block too short for its mouse data: the
// rest of the data is then not read.
bool next_raw_input_block(RawInputBlocks& walk, RawMouseReport& report);

// Which mouse a recording follows: the first whose report moves.
struct RawDeviceChoice {
    bool chosen = false;
    std::uint32_t device = 0;
};

enum class RawReportUse {
    ignore,    // another kind of device, another mouse, or nothing moved before the choice
    absolute,  // an absolute position (a tablet, a remote desktop): skipped and counted
    record,    // a report of the mouse recorded, with or without movement
};

// What a recording does with report; the first relative report that moves
// chooses its device for good.
RawReportUse use_of_raw_report(RawDeviceChoice& choice, const RawMouseReport& report);

// Microseconds in ticks of a counter that runs at frequency ticks per
// second, rounded down, without overflow for any count a counter reaches in
// centuries.
std::int64_t microseconds_of_ticks(std::int64_t ticks, std::int64_t frequency);

}  // namespace mousewav
