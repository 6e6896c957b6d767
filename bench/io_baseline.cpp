// The I/O a conversion cannot avoid, with no computation: read "mouse.bin"
// whole, write two files of the sizes the tool writes through the same
// temporary-file-and-rename path, show the result box, end. The whole-
// process benchmark compares mousewav with this. The files' data is taken
// from the log buffer itself: the largest data part, 65,535 frames, is 4
// bytes shorter than the buffer.
#include "mouse_log/mouse_log.h"
#include "platform/platform.h"
#include "render/frame_track.h"
#include "render/moving_sum.h"

namespace {

using namespace mousewav;

MouseLog g_log;
WavHeader g_header;

static_assert(wav_data_bytes(kTrackFrames - 1) <= sizeof(MouseLog::records));

bool write_file(const char* name, std::uint32_t frames) {
    platform::OutputFile file{};
    if (!platform::create_output(name, file)) return false;
    if (!platform::write_output(file, g_header.bytes, kWavHeaderBytes) ||
        !platform::write_output(file, g_log.records, wav_data_bytes(frames))) {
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
    if (!write_file("Vx_Vy_NF.wav", frames) ||
        !write_file("Vx_Vy_60Hz.wav", moving_sum_frames(frames))) {
        platform::exit_process(2);
    }
    platform::exit_process(platform::show_message("WAV-Files is ready to use\r\nPolling = 2 ms",
                                                  "Rezult of operation",
                                                  platform::MessageIcon::information));
}
