#include "render/frame_track.h"

namespace mousewav {

void build_frame_track(const MouseLog& log, FrameTrack& track) {
    // Plain wide stores: this file is built so that the compiler does not
    // make the loop a memset call, which may clear with a string instruction
    // that costs one step per byte on some machines and under valgrind.
#pragma GCC unroll 16
    for (StereoFrame& frame : track.frames) frame = StereoFrame{0, 0};
    const std::uint32_t count = record_count(log);
#pragma GCC unroll 4
    for (std::uint32_t i = 0; i < count; ++i) {
        const MouseRecord& record = log.records[i];
        StereoFrame& frame = track.frames[record.time_ms];
        frame.left = static_cast<std::int16_t>(frame.left + record.vx);
        frame.right = static_cast<std::int16_t>(frame.right + record.vy);
    }
}

}  // namespace mousewav
