// The I/O a conversion cannot avoid, with no computation: read "mouse.bin"
// whole, write two files of the sizes the tool writes through the same
// temporary-file-and-rename path, show the result box, end. The whole-
// process benchmark compares mousewav with this. The files' data is taken
// from the log buffer itself: the largest data part, 65,535 frames, is 4
// bytes shorter than the buffer.
//
// Built with MOUSEWAV_BASELINE_OWNS_TRACK, it also owns a static buffer of a
// frame track's size, fills it with zeros as the tool clears its track, and
// writes from it: the I/O plus the memory the conversion must own, which
// tells the cost of first touching those pages from the cost of computing.
#include <cstring>

#include "mouse_log/mouse_log.h"
#include "platform/platform.h"
#include "render/wav_file.h"
#include "render/moving_sum.h"

namespace {

using namespace mousewav;

MouseLog g_log;
WavHeader g_header;

#ifdef MOUSEWAV_BASELINE_OWNS_TRACK
FrameTrack g_track;
const void* data_source() {
    std::memset(g_track.frames, 0, sizeof g_track.frames);
    return g_track.frames;
}
#else
static_assert(wav_data_bytes(kTrackFrames - 1) <= sizeof(MouseLog::records));
const void* data_source() { return g_log.records; }
#endif

bool write_file(const char* name, const void* data, std::uint32_t frames) {
    platform::OutputFile file{};
    if (!platform::create_output(name, file)) return false;
    if (!platform::write_output(file, g_header.bytes, kWavHeaderBytes) ||
        !platform::write_output(file, data, wav_data_bytes(frames))) {
        platform::discard_output(file);
        return false;
    }
    return platform::finish_output(file);
}

}  // namespace

int main() {
    platform::InputFile file{};
    std::uint64_t size = 0;
    if (!platform::open_input(kMouseLogName, file) || !platform::input_size(file, size) ||
        size < sizeof(MouseRecord) || size > kMaxLogBytes ||
        !platform::read_input(file, g_log.records, static_cast<std::uint32_t>(size))) {
        platform::exit_process(2);
    }
    platform::close_input(file);
    g_log.length = static_cast<std::uint32_t>(size);
    const std::uint32_t frames = last_time_stamp(g_log) % kTrackFrames;
    const void* data = data_source();
    if (!write_file("Vx_Vy_NF.wav", data, frames) ||
        !write_file("Vx_Vy_60Hz.wav", data, moving_sum_frames(frames))) {
        platform::exit_process(2);
    }
    platform::exit_process(platform::show_message("WAV-Files is ready to use\r\nPolling = 2 ms",
                                                  "Rezult of operation",
                                                  platform::MessageIcon::information));
}
