#include "render/moving_sum.h"

namespace mousewav {

std::uint32_t apply_moving_sum(FrameTrack& track, std::uint32_t raw_frames) {
    const std::uint32_t out_frames = moving_sum_frames(raw_frames);
    if (out_frames == 0) return 0;
    StereoFrame* f = track.frames;
    std::int16_t left = 0;
    std::int16_t right = 0;
    for (std::uint32_t i = 0; i < kWindowFrames; ++i) {
        left = static_cast<std::int16_t>(left + f[i].left);
        right = static_cast<std::int16_t>(right + f[i].right);
    }
    // Frame i is read before it is overwritten, and frame i + 16 lies above
    // every frame written so far, so the sum can run in place.
    for (std::uint32_t i = 0; i < out_frames; ++i) {
        left = static_cast<std::int16_t>(left - f[i].left + f[i + kWindowFrames].left);
        right = static_cast<std::int16_t>(right - f[i].right + f[i + kWindowFrames].right);
        f[i] = StereoFrame{left, right};
    }
    return out_frames;
}

}  // namespace mousewav
