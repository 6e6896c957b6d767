// The frame track and the WAV file it is written to.
#include <gtest/gtest.h>

#include <filesystem>

#include "log_bytes.h"
#include "render/frame_track.h"
#include "temp_dir.h"

namespace mousewav {
namespace {

using testing::Bytes;
using testing::encode_log;
using testing::Frame;
using testing::Rec;

MouseLog g_log;
FrameTrack g_track;

TEST(WavHeader, BytesForFortyFrames) {
    WavHeader header{};
    set_wav_header(header, 40);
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
    for (const Row row : {Row{0, 36, 0}, Row{1, 40, 4}, Row{17, 104, 68},
                          Row{65535, 262176, 262140}}) {
        WavHeader header{};
        set_wav_header(header, row.frames);
        const Bytes bytes(header.bytes, header.bytes + 44);
        EXPECT_EQ(testing::get_u32le(bytes, 4), row.riff) << row.frames;
        EXPECT_EQ(testing::get_u32le(bytes, 40), row.data) << row.frames;
    }
}

TEST(FrameTrack, RecordsAddIntoTheirFramesWithWrapAround) {
    struct Row {
        const char* what;
        std::vector<Rec> records;
        std::uint32_t frame;
        Frame expected;
    };
    const Row rows[] = {
        {"one record", {{5, 3, -4}}, 5, {3, -4}},
        {"same millisecond adds up", {{39, 5, 5}, {39, 7, -3}, {40, 1, 1}}, 39, {12, 2}},
        {"last record lands in its frame", {{39, 5, 5}, {40, 1, 1}}, 40, {1, 1}},
        {"left wraps above 32767", {{2, 30000, -30000}, {2, 30000, -30000}}, 2, {-5536, 5536}},
        {"frames no record names stay zero", {{4, 9, 9}, {8, 9, 9}}, 6, {0, 0}},
        {"a later stamp before the last", {{100, 1, 2}, {50, 3, 4}}, 100, {1, 2}},
        {"the highest frame", {{65535, -1, 1}}, 65535, {-1, 1}},
    };
    for (const Row& row : rows) {
        testing::fill_log(g_log, encode_log(row.records));
        build_frame_track(g_log, g_track);
        const StereoFrame f = g_track.frames[row.frame];
        EXPECT_EQ((Frame{f.left, f.right}), row.expected) << row.what;
    }
}

TEST(FrameTrack, ClearsTheWholeTrackFirst) {
    for (StereoFrame& f : g_track.frames) f = StereoFrame{7, -7};
    testing::fill_log(g_log, encode_log({{3, 1, 1}}));
    build_frame_track(g_log, g_track);
    for (std::uint32_t k = 0; k < kTrackFrames; ++k) {
        if (k == 3) continue;
        ASSERT_EQ(g_track.frames[k].left, 0) << k;
        ASSERT_EQ(g_track.frames[k].right, 0) << k;
    }
}

TEST(FrameTrack, IgnoresATrailingPartialRecord) {
    Bytes bytes = encode_log({{4, 1, 2}});
    const Bytes partial = encode_log({{9, 5, 5}});
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 7);
    testing::fill_log(g_log, bytes);
    EXPECT_EQ(record_count(g_log), 1u);
    EXPECT_EQ(last_time_stamp(g_log), 4u);
    build_frame_track(g_log, g_track);
    EXPECT_EQ(g_track.frames[9].left, 0);
}

class WavFile : public testing::InTempDir {};

TEST_F(WavFile, HoldsHeaderAndFramesAndReplacesAnOlderFile) {
    testing::write_file("out.wav", Bytes(5000, 0xAA));
    testing::fill_log(g_log, encode_log({{2, 100, -200}, {39, -5, 6}, {40, 1, 1}}));
    build_frame_track(g_log, g_track);
    WavHeader header{};
    platform::OutputFile file{};
    ASSERT_TRUE(write_wav_file("out.wav", header, g_track, 40, file));
    ASSERT_TRUE(platform::finish_output(file));

    const Bytes bytes = testing::read_file("out.wav");
    ASSERT_EQ(bytes.size(), wav_file_bytes(40));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 44), Bytes(header.bytes, header.bytes + 44));
    std::vector<Frame> expected(40, Frame{0, 0});
    expected[2] = {100, -200};
    expected[39] = {-5, 6};
    EXPECT_EQ(testing::wav_frames(bytes), expected);
    EXPECT_EQ(listing(), std::vector<std::string>{"out.wav"});
}

TEST_F(WavFile, NoFramesGiveTheBareHeader) {
    WavHeader header{};
    platform::OutputFile file{};
    ASSERT_TRUE(write_wav_file("empty.wav", header, g_track, 0, file));
    ASSERT_TRUE(platform::finish_output(file));
    const Bytes bytes = testing::read_file("empty.wav");
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(testing::get_u32le(bytes, 4), 36u);
    EXPECT_EQ(testing::get_u32le(bytes, 40), 0u);
}

TEST_F(WavFile, AFolderOfThatNameIsAFailureAndLeavesNothingBehind) {
    std::filesystem::create_directory("out.wav");
    testing::write_file("out.wav/keep", Bytes{1, 2, 3});
    WavHeader header{};
    platform::OutputFile file{};
    const bool written = write_wav_file("out.wav", header, g_track, 40, file);
    EXPECT_FALSE(written && platform::finish_output(file));
    EXPECT_EQ(listing(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(testing::read_file("out.wav/keep"), (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace mousewav
