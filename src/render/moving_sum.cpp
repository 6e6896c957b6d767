#include "render/moving_sum.h"

#include <cstring>

namespace mousewav {
namespace {

// Four frames side by side: 8 lanes of 16 bits, left and right in turn.
// Unsigned lanes wrap around just as the samples do. Compilers that know
// no vector unit for the target carry the lanes out one by one.
using FourFrames = std::uint16_t __attribute__((vector_size(16)));
constexpr std::uint32_t kVectorFrames = sizeof(FourFrames) / sizeof(StereoFrame);
static_assert(kVectorFrames == 4 && kVectorFrames * kVectorFrames == kWindowFrames);

FourFrames load(const StereoFrame* at) {
    FourFrames v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store(StereoFrame* at, FourFrames v) { std::memcpy(at, &v, sizeof v); }

// Frames at .. at+3, each the sum of the 4 raw frames after it.
FourFrames quad_sums(const StereoFrame* at) {
    return (load(at + 1) + load(at + 2)) + (load(at + 3) + load(at + 4));
}

}  // namespace

std::uint32_t apply_moving_sum(FrameTrack& track, std::uint32_t raw_frames) {
    const std::uint32_t out_frames = moving_sum_frames(raw_frames);
    StereoFrame* f = track.frames;
    // Output frames i .. i+3 are quad_sums at i, i+4, i+8 and i+12: raw
    // frames i+1 .. i+19, all above the frames written so far, so the sum
    // runs in place. Consecutive steps share their quads, and the pair sums
    // of quads two steps apart, so each step loads only one new quad.
    const std::uint32_t vector_frames = out_frames - out_frames % kVectorFrames;
    if (vector_frames > 0) {
        FourFrames q4 = quad_sums(f + 4);
        FourFrames pair0 = quad_sums(f) + q4;  // quads i and i+4
        FourFrames q8 = quad_sums(f + 8);
        FourFrames pair4 = q4 + q8;            // quads i+4 and i+8
        StereoFrame* at = f;
        // Two steps a turn, so that most sums stay in the register they were
        // made in until they are used, instead of being copied along.
#pragma GCC unroll 2
        for (; at + 2 * kVectorFrames <= f + vector_frames; at += 2 * kVectorFrames) {
            const FourFrames q12 = quad_sums(at + 12);
            const FourFrames pair8 = q8 + q12;
            store(at, pair0 + pair8);
            const FourFrames q16 = quad_sums(at + 16);
            const FourFrames pair12 = q12 + q16;
            store(at + 4, pair4 + pair12);
            pair0 = pair8;
            pair4 = pair12;
            q8 = q16;
        }
        if (at != f + vector_frames) store(at, pair0 + q8 + quad_sums(at + 12));
    }
    // The last frames, fewer than four, one by one: each reads only raw
    // frames above itself.
    for (std::uint32_t i = vector_frames; i < out_frames; ++i) {
        std::uint16_t left = 0;
        std::uint16_t right = 0;
        for (std::uint32_t k = i + 1; k <= i + kWindowFrames; ++k) {
            left = static_cast<std::uint16_t>(left + static_cast<std::uint16_t>(f[k].left));
            right = static_cast<std::uint16_t>(right + static_cast<std::uint16_t>(f[k].right));
        }
        f[i] = StereoFrame{static_cast<std::int16_t>(left), static_cast<std::int16_t>(right)};
    }
    return out_frames;
}

}  // namespace mousewav
