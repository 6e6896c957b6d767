// The 16 ms moving sum of the frame track, the "60Hz" output.
#pragma once

#include <cstdint>

#include "render/frame_track.h"

namespace mousewav {

inline constexpr std::uint32_t kWindowFrames = 16;

// The number of moving-sum frames a raw track of raw_frames frames gives:
// one per full window after frame 0, none when there is no full window.
constexpr std::uint32_t moving_sum_frames(std::uint32_t raw_frames) {
    return raw_frames > kWindowFrames ? raw_frames - kWindowFrames : 0;
}

// Replaces frames 0 to moving_sum_frames(raw_frames) - 1 of track in place:
// output frame i becomes the sum of raw frames i + 1 to i + 16, per channel,
// with 16-bit wrap-around; nothing is divided. Returns the new length.
std::uint32_t apply_moving_sum(FrameTrack& track, std::uint32_t raw_frames);

}  // namespace mousewav
