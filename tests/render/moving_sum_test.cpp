// The 16-frame moving sum, in place over the frame track.
#include <gtest/gtest.h>

#include <random>

#include "log_bytes.h"
#include "render/moving_sum.h"

namespace mousewav {
namespace {

using testing::Frame;

// Raw frames are loaded into g_track, apply_moving_sum overwrites them with their sums and returns
// how many sums it made, and track_frames copies that many back for comparison. Output frame k is
// the sum of raw frames k + 1 to k + 16, so T raw frames give T - 16 sums, or none when T is 16 or
// less. The expected values come from hand-worked rows and from a separate model.
FrameTrack g_track;

// Zeroes the whole track first so that no frame of a longer earlier case remains behind a shorter
// one. raw must not hold more frames than the track, as the copy has no bounds check.
void load_track(const std::vector<Frame>& raw) {
    for (StereoFrame& f : g_track.frames) f = StereoFrame{0, 0};
    for (std::size_t k = 0; k < raw.size(); ++k) {
        g_track.frames[k] = StereoFrame{raw[k].left, raw[k].right};
    }
}

std::vector<Frame> track_frames(std::uint32_t count) {
    std::vector<Frame> frames;
    for (std::uint32_t k = 0; k < count; ++k) {
        frames.push_back(Frame{g_track.frames[k].left, g_track.frames[k].right});
    }
    return frames;
}

TEST(MovingSum, KnownTracks) {
    struct Row {
        const char* what;
        std::vector<Frame> raw;
        std::vector<Frame> expected;
    };
    // 20 raw frames give 4 sums. The pulse at frame 2 is in windows 1 to 16 and 2 to 17, but not
    // in 3 to 18, so only the first two sums show it.
    std::vector<Frame> pulse(20, Frame{0, 0});
    pulse[2] = {-5536, 5536};
    // The first window holds 2 + 4 + ... + 16 = 72. Two frames later 2 has left and 18 has
    // entered, which gives 88.
    std::vector<Frame> ramp(40, Frame{0, 0});
    for (std::int16_t k = 2; k <= 38; k += 2) ramp[static_cast<std::size_t>(k)] = {k, 0};
    std::vector<Frame> ones(17, Frame{1, -1});
    ones[0] = {1000, 1000};  // frame 0 is in no window
    // 16 * 4000 = 64000, which wraps to 64000 - 65536 = -1536.
    std::vector<Frame> loud(18, Frame{4000, -4000});

    const Row rows[] = {
        {"pulse at frame 2", pulse, {{-5536, 5536}, {-5536, 5536}, {0, 0}, {0, 0}}},
        {"ramp of even frames", ramp,
         {{72, 0}, {72, 0}, {88, 0}, {88, 0}, {104, 0}, {104, 0}, {120, 0}, {120, 0},
          {136, 0}, {136, 0}, {152, 0}, {152, 0}, {168, 0}, {168, 0}, {184, 0}, {184, 0},
          {200, 0}, {200, 0}, {216, 0}, {216, 0}, {232, 0}, {232, 0}, {248, 0}, {248, 0}}},
        {"T = 17 gives one frame of raw 1 to 16", ones, {{16, -16}}},
        {"sums wrap in 16 bits", loud, {{-1536, 1536}, {-1536, 1536}}},
    };
    for (const Row& row : rows) {
        load_track(row.raw);
        const auto raw_frames = static_cast<std::uint32_t>(row.raw.size());
        const std::uint32_t out = apply_moving_sum(g_track, raw_frames);
        ASSERT_EQ(out, row.expected.size()) << row.what;
        EXPECT_EQ(track_frames(out), row.expected) << row.what;
    }
}

TEST(MovingSum, NoFullWindowGivesNoFrames) {
    // 16 is the largest count without a sum, since frame 0 is in no window and a full one needs
    // frames 1 to 16.
    for (std::uint32_t raw_frames : {0u, 1u, 15u, 16u}) {
        load_track(std::vector<Frame>(raw_frames, Frame{3, 3}));
        EXPECT_EQ(apply_moving_sum(g_track, raw_frames), 0u) << raw_frames;
        EXPECT_EQ(track_frames(raw_frames), std::vector<Frame>(raw_frames, Frame{3, 3}))
            << "an empty sum changes nothing";
    }
}

TEST(MovingSum, MatchesAFreshSumOfEveryWindow) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 40; ++round) {
        // Round 0 takes a track of nearly full length, and being even it also gets the wide
        // values. The other rounds start at 17 frames, the fewest that give a sum.
        const std::uint32_t raw_frames =
            round == 0 ? kTrackFrames - 1 : std::uniform_int_distribution<std::uint32_t>(17, 3000)(random);
        // Wide values make many sums wrap; sparse ones look like a real log.
        const int limit = round % 2 == 0 ? 32767 : 40;
        std::uniform_int_distribution<int> value(-limit, limit);
        std::vector<Frame> raw;
        for (std::uint32_t k = 0; k < raw_frames; ++k) {
            raw.push_back(Frame{static_cast<std::int16_t>(value(random)),
                                static_cast<std::int16_t>(value(random))});
        }
        load_track(raw);
        const std::uint32_t out = apply_moving_sum(g_track, raw_frames);
        ASSERT_EQ(out, raw_frames - 16);
        // The model works from raw, which is still intact; the track's own raw values have been
        // overwritten by now.
        ASSERT_EQ(track_frames(out), testing::model_moving_sum(raw)) << "T = " << raw_frames;
    }
}

}  // namespace
}  // namespace mousewav
