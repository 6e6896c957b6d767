// The 1000 Hz stereo track of a mouse log. Frame k is millisecond k of log
// time: left sample = horizontal movement, right sample = vertical
// movement, each signed 16-bit with wrap-around.
#pragma once

#include <cstdint>

#include "mouse_log/mouse_log.h"

namespace mousewav {

inline constexpr std::uint32_t kTrackFrames = kTimeStampLimit;
inline constexpr std::uint32_t kFrameRateHz = 1000;  // one frame a millisecond

// One frame as it lies in the WAV data: left, then right, little-endian.
struct StereoFrame {
    std::int16_t left;
    std::int16_t right;
};

struct FrameTrack {
    StereoFrame frames[kTrackFrames];
};

// Clears all kTrackFrames frames, then adds every whole record's movement
// into frame time_ms. Needs a log whose time stamps fit the track.
void build_frame_track(const MouseLog& log, FrameTrack& track);

}  // namespace mousewav
