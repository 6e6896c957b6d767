// The WAV file of a frame track: its header byte for byte, and the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "log_bytes.h"
#include "render/wav_file.h"
#include "temp_dir.h"

namespace mousewav {
namespace {

using testing::Bytes;
using testing::encode_log;
using testing::Frame;
using testing::Rec;

// The header is checked on its own, as 44 bytes and as size fields for several frame counts, and
// then as part of files on disk. For those, write_wav_file fills in the caller's header and writes
// it with the frames, and platform::finish_output must succeed before the file is read back. g_log
// and g_track are shared by the tests.
MouseLog g_log;
FrameTrack g_track;

TEST(WavHeader, BytesForFortyFrames) {
    WavHeader header{};
    set_wav_header(header, 40);
    // Numbers are little-endian: 0xE8, 0x03 is 0x03E8 = 1000, and 0xA0, 0x0F is 0x0FA0 = 4000,
    // which is 1000 frames of 4 bytes.
    const std::uint8_t expected[44] = {
        'R', 'I', 'F', 'F', 196, 0, 0, 0,       // RIFF size: 160 + 36
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0,                            // format chunk size
        1, 0, 2, 0,                             // PCM, 2 channels
        0xE8, 0x03, 0, 0,                       // 1000 frames per second
        0xA0, 0x0F, 0, 0,                       // 4000 bytes per second
        4, 0, 16, 0,                            // block align, bits per sample
        'd', 'a', 't', 'a', 160, 0, 0, 0,       // data size: 40 frames of 4 bytes
    };
    EXPECT_EQ(Bytes(header.bytes, header.bytes + 44), Bytes(expected, expected + 44));
}

TEST(WavHeader, SizeFieldsFollowTheFrameCount) {
    struct Row { std::uint32_t frames, riff, data; };
    // Data size is frames * 4 and RIFF size is 36 more: 17 frames give 68 and 104. The 65535 row
    // needs more than 16 bits in both fields.
    for (const Row row : {Row{0, 36, 0}, Row{1, 40, 4}, Row{17, 104, 68},
                          Row{65535, 262176, 262140}}) {
        WavHeader header{};
        set_wav_header(header, row.frames);
        const Bytes bytes(header.bytes, header.bytes + 44);
        EXPECT_EQ(testing::get_u32le(bytes, 4), row.riff) << row.frames;
        EXPECT_EQ(testing::get_u32le(bytes, 40), row.data) << row.frames;
    }
}

class WavFile : public testing::InTempDir {};

TEST_F(WavFile, HoldsHeaderAndFramesAndReplacesAnOlderFile) {
    // The older file is much longer than the new one, so any of its bytes left at the end would
    // show in the size check.
    testing::write_file("out.wav", Bytes(5000, 0xAA));
    // 40 frames cover 0 to 39 ms, so the record at 39 is the last one in the file and the one at
    // 40 must stay out.
    testing::fill_log(g_log, encode_log({{2, 100, -200}, {39, -5, 6}, {40, 1, 1}}));
    build_frame_track(g_log, g_track);
    WavHeader header{};
    platform::OutputFile file{};
    ASSERT_TRUE(write_wav_file("out.wav", header, g_track, 40, file));
    ASSERT_TRUE(platform::finish_output(file));

    const Bytes bytes = testing::read_file("out.wav");
    // 44 + 40 * 4 = 204 bytes.
    ASSERT_EQ(bytes.size(), wav_file_bytes(40));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 44), Bytes(header.bytes, header.bytes + 44));
    std::vector<Frame> expected(40, Frame{0, 0});
    expected[2] = {100, -200};
    expected[39] = {-5, 6};
    EXPECT_EQ(testing::wav_frames(bytes), expected);
    // A temporary file left beside the output would appear in this listing.
    EXPECT_EQ(listing(), std::vector<std::string>{"out.wav"});
}

TEST_F(WavFile, NoFramesGiveTheBareHeader) {
    WavHeader header{};
    platform::OutputFile file{};
    // g_track may still hold frames from another test; a count of 0 must keep them all out.
    ASSERT_TRUE(write_wav_file("empty.wav", header, g_track, 0, file));
    ASSERT_TRUE(platform::finish_output(file));
    const Bytes bytes = testing::read_file("empty.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(testing::get_u32le(bytes, 4), 36u);
    EXPECT_EQ(testing::get_u32le(bytes, 40), 0u);
}

TEST_F(WavFile, AFolderOfThatNameIsAFailureAndLeavesNothingBehind) {
    std::filesystem::create_directory("out.wav");
    // The file inside shows whether the folder was emptied or replaced.
    testing::write_file("out.wav/keep", Bytes{1, 2, 3});
    WavHeader header{};
    platform::OutputFile file{};
    const bool written = write_wav_file("out.wav", header, g_track, 40, file);
    // The failure may come from either step, and finish_output runs only if the write succeeded.
    // On both paths the folder must be left alone with nothing beside it.
    EXPECT_FALSE(written && platform::finish_output(file));
    EXPECT_EQ(listing(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(testing::read_file("out.wav/keep"), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace mousewav
