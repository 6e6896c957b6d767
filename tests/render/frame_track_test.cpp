// The frame track: every record's movement added into its millisecond's
// frame, with wrap-around.
#include <gtest/gtest.h>

#include "log_bytes.h"
#include "render/frame_track.h"

namespace mousewav {
namespace {

using testing::Bytes;
using testing::encode_log;
using testing::Frame;
using testing::Rec;

// Records go in as raw log bytes: encode_log makes them, fill_log puts them in g_log,
// build_frame_track sums them into g_track, and the tests read single frames back. Both globals
// are shared, so what one case leaves behind is still there when the next one starts.
MouseLog g_log;
FrameTrack g_track;

TEST(FrameTrack, RecordsAddIntoTheirFramesWithWrapAround) {
    struct Row {
        const char* what;
        std::vector<Rec> records;
        std::uint32_t frame;
        Frame expected;
    };
    // In the wrap row, 30000 + 30000 = 60000, which 16 bits hold as 60000 - 65536 = -5536. In the
    // row with stamps 100 and 50, frame 100 lies past the last record's stamp and must still be
    // filled.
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
    // Nonzero values in both channels expose any frame the build leaves alone; on a track that was
    // already zero the test would prove nothing.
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
    // Seven bytes fall short of a whole record, so the count stays 1 and the last stamp stays 4,
    // not 9.
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 7);
    testing::fill_log(g_log, bytes);
    EXPECT_EQ(record_count(g_log), 1u);
    EXPECT_EQ(last_time_stamp(g_log), 4u);
    build_frame_track(g_log, g_track);
    EXPECT_EQ(g_track.frames[9].left, 0);
}

}  // namespace
}  // namespace mousewav
