// Reading raw input blocks from their bytes, in the 32-bit layout and in the
// 64-bit layout that a 32-bit program gets on 64-bit Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mouserec/raw_input.h"

namespace mousewav {
namespace {

using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first whatever the byte order of the machine running the test: 0x01020304
// becomes 04 03 02 01. The cast keeps the low 8 bits of each shifted value.
void put_u32le(Bytes& b, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) b.push_back(static_cast<unsigned char>(v >> shift));
}

// The values a test varies. The size field is not among them, since append_block works it out from
// the layout and extra_bytes; a test that needs a wrong size has to overwrite the bytes
// afterwards.
struct Block {
    std::uint32_t type;
    std::uint64_t device;
    std::uint16_t flags;
    std::int32_t dx;
    std::int32_t dy;
    std::uint32_t extra_bytes;  // beyond the mouse data, counted in the size
};

// Appends a block as Windows lays it out, with the padding up to the next
// block of that layout filled with 0xEE.
void append_block(Bytes& b, RawInputLayout layout, const Block& block) {
    const bool wide = layout == RawInputLayout::bits64;
    // The header is four 32-bit fields, or 24 bytes when the handle and wParam are 64 bits wide;
    // the mouse data is 24 bytes in both layouts. The padding at the end is not counted: with 2
    // extra bytes a 64-bit block has the size 50 but takes up 56 bytes.
    const std::uint32_t size = (wide ? 24 : 16) + 24 + block.extra_bytes;
    const std::size_t start = b.size();
    put_u32le(b, block.type);
    put_u32le(b, size);
    put_u32le(b, static_cast<std::uint32_t>(block.device));
    // The upper half follows the lower one, which makes a little-endian 64-bit handle. In the
    // 32-bit layout the upper half is dropped.
    if (wide) put_u32le(b, static_cast<std::uint32_t>(block.device >> 32));
    put_u32le(b, 0x01020304);  // wParam
    if (wide) put_u32le(b, 0);
    b.push_back(static_cast<unsigned char>(block.flags));
    b.push_back(static_cast<unsigned char>(block.flags >> 8));
    // The fillers 0xAA, 0x55 and 0xEE are not zero, so a reader that takes a field from the wrong
    // offset gets a visibly wrong value instead of a harmless 0.
    b.push_back(0xAA);  // the structure's own padding
    b.push_back(0xAA);
    put_u32le(b, 0x00010002);  // buttons
    put_u32le(b, 0x7);         // raw buttons
    put_u32le(b, static_cast<std::uint32_t>(block.dx));
    put_u32le(b, static_cast<std::uint32_t>(block.dy));
    put_u32le(b, 0xCAFE);  // extra information
    b.resize(b.size() + block.extra_bytes, 0x55);
    // Padding is counted from the start of this block. That matches the alignment within the whole
    // buffer only because the block before it was padded too.
    const std::size_t align = wide ? 8 : 4;
    while ((b.size() - start) % align != 0) b.push_back(0xEE);
}

// Takes the size apart from the vector, so that a test can announce fewer bytes than it built. The
// walk gives the same false at the end of the data and at a block it cannot read, so callers tell
// the two apart by the number of reports.
std::vector<RawMouseReport> read_all(const Bytes& b, RawInputLayout layout, std::uint32_t size) {
    RawInputBlocks walk{b.data(), size, layout, 0};
    std::vector<RawMouseReport> reports;
    RawMouseReport report{};
    while (next_raw_input_block(walk, report)) reports.push_back(report);
    return reports;
}

TEST(RawInputBlocks, LayoutFigures) {
    EXPECT_EQ(raw_input_header_bytes(RawInputLayout::bits32), 16u);
    EXPECT_EQ(raw_input_header_bytes(RawInputLayout::bits64), 24u);
    EXPECT_EQ(raw_input_block_alignment(RawInputLayout::bits32), 4u);
    EXPECT_EQ(raw_input_block_alignment(RawInputLayout::bits64), 8u);
    // 40 bytes is one 32-bit mouse block, 16 + 24. The 32-bit layout leaves the figure as it is,
    // while the 64-bit layout multiplies it by 8.
    EXPECT_EQ(raw_input_buffer_bytes(40, RawInputLayout::bits32), 40u);
    EXPECT_EQ(raw_input_buffer_bytes(40, RawInputLayout::bits64), 320u);
}

TEST(RawInputBlocks, ReadsEachBlockInBothLayouts) {
    // The rows cover movements beyond 16 bits and both ends of the 32-bit range; the lowest value
    // is written as a subtraction because 2147483648 does not fit an int. The 2 extra bytes make
    // sizes of 42 and 50, so the block after them is found only if the walk rounds up to 44 and
    // 56.
    const std::vector<Block> blocks = {
        {0, 0x1234, 0, 3, -7, 0},
        {0, 0x1234, kRawMouseMoveAbsolute, 40000, 65535, 0},
        {0, 0x5678, 0, -2147483647 - 1, 2147483647, 0},
        {2, 0x9, 0, 0, 0, 12},  // a device of another kind, longer than a mouse block
        {0, 0xFFFFFFFF00000042ull, 0x0004, -1, 1, 2},  // a size that needs padding
        {0, 0, 0, 0, 0, 0},
    };
    for (const RawInputLayout layout : {RawInputLayout::bits32, RawInputLayout::bits64}) {
        SCOPED_TRACE(layout == RawInputLayout::bits32 ? "32-bit" : "64-bit");
        Bytes b;
        for (const Block& block : blocks) append_block(b, layout, block);
        const auto reports = read_all(b, layout, static_cast<std::uint32_t>(b.size()));
        ASSERT_EQ(reports.size(), blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            // A block of another kind still yields a report, which keeps the counts equal, but
            // only its is_mouse is checked.
            const bool mouse = blocks[i].type == kRawInputTypeMouse;
            EXPECT_EQ(reports[i].is_mouse, mouse);
            if (!mouse) continue;
            // A report keeps the low 32 bits of the handle, so 0xFFFFFFFF00000042 is expected as
            // 0x42 in both layouts.
            EXPECT_EQ(reports[i].device, static_cast<std::uint32_t>(blocks[i].device));
            EXPECT_EQ(reports[i].flags, blocks[i].flags);
            EXPECT_EQ(reports[i].dx, blocks[i].dx);
            EXPECT_EQ(reports[i].dy, blocks[i].dy);
        }
    }
}

TEST(RawInputBlocks, ALastBlockWithoutPaddingIsRead) {
    for (const RawInputLayout layout : {RawInputLayout::bits32, RawInputLayout::bits64}) {
        Bytes b;
        append_block(b, layout, {0, 1, 0, 5, 6, 0});
        append_block(b, layout, {0, 1, 0, 7, 8, 1});
        // One extra byte gives sizes of 41 and 49, padded to 44 and 56; the 3 or 7 bytes taken off
        // are exactly that padding. A walk that insisted on the rounded size would lose the last
        // block.
        const std::uint32_t unpadded = static_cast<std::uint32_t>(
            b.size() - (layout == RawInputLayout::bits32 ? 3 : 7));
        const auto reports = read_all(b, layout, unpadded);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].dx, 7);
    }
}

TEST(RawInputBlocks, StopsAtABlockThatDoesNotFit) {
    struct Row {
        const char* what;
        std::uint32_t size_field;  // written over the second block's size
        std::uint32_t cut;         // bytes taken off the end of the data
        std::size_t expected;
    };
    const RawInputLayout layout = RawInputLayout::bits64;
    // In this layout a header has 24 bytes and a mouse block 48. Size 23 is less than a header, 47
    // lacks one byte of mouse data, and 49 is more than the 48 bytes left. Cutting 30 bytes leaves
    // 18 of the second block, less than its header, and cutting 1 leaves 47. A size of 0 would
    // keep the walk in one place forever if it were accepted.
    for (const Row row : {Row{"whole", 48, 0, 2}, Row{"size zero", 0, 0, 1},
                          Row{"size below the header", 23, 0, 1},
                          Row{"mouse data cut short", 47, 0, 1},
                          Row{"size past the end", 49, 0, 1},
                          Row{"data ends inside the header", 48, 30, 1},
                          Row{"data ends inside the mouse data", 48, 1, 1}}) {
        SCOPED_TRACE(row.what);
        Bytes b;
        append_block(b, layout, {0, 1, 0, 1, 2, 0});
        append_block(b, layout, {0, 1, 0, 3, 4, 0});
        for (int i = 0; i < 4; ++i) {
            // The first block takes 48 bytes without padding, and the size is the second 32-bit
            // field, hence 48 + 4. The "whole" row writes back the true size, which shows that the
            // patching alone does no harm.
            b[48 + 4 + static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(row.size_field >> (8 * i));
        }
        EXPECT_EQ(read_all(b, layout, static_cast<std::uint32_t>(b.size() - row.cut)).size(),
                  row.expected);
    }
}

TEST(RawInputBlocks, NothingToReadInNoData) {
    EXPECT_TRUE(read_all(Bytes(8, 0), RawInputLayout::bits32, 0).empty());
    // Eight bytes are less than the 16 of a 32-bit header, so not even the type and size may be
    // taken from them.
    EXPECT_TRUE(read_all(Bytes(8, 0), RawInputLayout::bits32, 8).empty());
}

TEST(RawDeviceChoice, TheFirstMouseThatMovesIsRecorded) {
    constexpr std::uint32_t kOther = 2;
    constexpr std::uint32_t kFirst = 7;
    // Carries the handle of the mouse that gets chosen, so the last row passes only if the kind is
    // looked at as well as the handle.
    const RawMouseReport keyboard{false, kFirst, 0, 0, 0};
    struct Row {
        const char* what;
        RawMouseReport report;
        RawReportUse use;
        bool chosen;  // afterwards
        std::uint32_t device;
    };
    // One sequence: each row sees the choice the rows before it made.
    const Row rows[] = {
        {"not a mouse", keyboard, RawReportUse::ignore, false, 0},
        {"a button before anything moved", {true, kFirst, 0, 0, 0}, RawReportUse::ignore, false,
         0},
        {"an absolute position before the choice", {true, kOther, kRawMouseMoveAbsolute, 500, 9},
         RawReportUse::absolute, false, 0},
        {"the first movement chooses", {true, kFirst, 0, 0, -1}, RawReportUse::record, true, kFirst},
        {"another mouse moves", {true, kOther, 0, 5, 5}, RawReportUse::ignore, true, kFirst},
        {"another mouse's absolute position", {true, kOther, kRawMouseMoveAbsolute, 1, 1},
         RawReportUse::ignore, true, kFirst},
        {"a button of the chosen mouse", {true, kFirst, 0, 0, 0}, RawReportUse::record, true,
         kFirst},
        {"the chosen mouse moves", {true, kFirst, 0x0004, 3, 0}, RawReportUse::record, true,
         kFirst},
        {"the chosen mouse's absolute position",
         {true, kFirst, kRawMouseMoveAbsolute | 0x0002, 0, 0}, RawReportUse::absolute, true,
         kFirst},
        {"not a mouse, with the chosen handle", keyboard, RawReportUse::ignore, true, kFirst},
    };
    // Lives outside the loop because the rows build on each other; reordering them changes what is
    // expected. An absolute position is reported before the choice but does not make it, and
    // neither does a report without movement. After the choice, only the chosen handle is recorded
    // or reported as absolute.
    RawDeviceChoice choice;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(use_of_raw_report(choice, row.report), row.use);
        EXPECT_EQ(choice.chosen, row.chosen);
        EXPECT_EQ(choice.device, row.device);
    }
}

TEST(RawDeviceChoice, InputFromNoDeviceIsAMouseOfItsOwn) {
    // Input sent by a program has the handle 0, which is a device like any.
    RawDeviceChoice choice;
    // Handle 0 is also what device holds before a choice, so only the chosen flag can tell the two
    // states apart. The next report, from handle 4, would otherwise be taken as the first mouse.
    EXPECT_EQ(use_of_raw_report(choice, {true, 0, 0, 1, 0}), RawReportUse::record);
    EXPECT_EQ(use_of_raw_report(choice, {true, 4, 0, 1, 0}), RawReportUse::ignore);
    EXPECT_EQ(use_of_raw_report(choice, {true, 0, 0, 0, 1}), RawReportUse::record);
}

TEST(CounterTicks, Microseconds) {
    struct Row {
        std::int64_t ticks;
        std::int64_t frequency;
        std::int64_t expected;
    };
    for (const Row row : {
             Row{0, 10'000'000, 0},
             Row{9, 10'000'000, 0},            // 0.9 us rounds down
             Row{10, 10'000'000, 1},
             Row{10'000'000, 10'000'000, 1'000'000},
             Row{3'579'545, 3'579'545, 1'000'000},  // the old ACPI timer's rate
             Row{1'789'772, 3'579'545, 499'999},
             Row{1'000, 1'000, 1'000'000},
             // A century of a 10 MHz counter: ticks * 10^6 alone would overflow.
             Row{31'557'600'000'000'000, 10'000'000, 3'155'760'000'000'000},
             Row{31'557'600'000'000'009, 10'000'000, 3'155'760'000'000'000},
         }) {
        // Results round down: 1,789,772 ticks at 3,579,545 Hz are 499,999.86 us and give 499,999.
        // In the century row, ticks times 10^6 would be about 3.2 * 10^22, far above the 9.2 *
        // 10^18 an int64 holds, although the result itself fits. The 9 ticks added in the last row
        // are 0.9 us and vanish.
        EXPECT_EQ(microseconds_of_ticks(row.ticks, row.frequency), row.expected)
            << row.ticks << " at " << row.frequency;
    }
}

}  // namespace
}  // namespace mousewav
