// The I/O floor of a conversion, with no computation: read "mouse.bin"
// whole, own a frame track's 262,144 bytes and clear them as the tool does,
// write two files of the sizes the tool writes from it, each through an
// unnamed temporary file, and put them in place as a pair by the same call
// the tool makes (both names checked before either changes), then show the
// result box and end. The whole-process benchmark compares mousewav with it.
#include "mouse_log/mouse_log.h"
#include "platform/platform.h"
#include "render/frame_track.h"
#include "render/moving_sum.h"
#include "render/wav_file.h"
#include "run/conversion_run.h"

namespace {

using namespace mousewav;

MouseLog g_log;
// No records: building a track from it clears the track as the tool does
// and adds nothing.
const MouseLog g_no_records{};
FrameTrack g_track;
WavHeader g_header;

static_assert(sizeof g_track.frames == 262'144);

// Writes the header and frames frames of the track into a new output, left
// unplaced; false (and nothing left behind) when a write fails.
bool write_file(const char* name, std::uint32_t frames, platform::OutputFile& file) {
    if (!platform::create_output(name, file)) return false;
    if (!platform::write_output(file, g_header.bytes, kWavHeaderBytes) ||
        !platform::write_output(file, g_track.frames, wav_data_bytes(frames))) {
        platform::discard_output(file);
        return false;
    }
    return true;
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
    build_frame_track(g_no_records, g_track);
    platform::OutputFile raw{};
    platform::OutputFile summed{};
    if (!write_file(kRawOutputName, frames, raw)) platform::exit_process(2);
    if (!write_file(kMovingSumOutputName, moving_sum_frames(frames), summed)) {
        platform::discard_output(raw);
        platform::exit_process(2);
    }
    if (!platform::finish_output_pair(raw, summed)) platform::exit_process(2);
    platform::exit_process(platform::show_message("WAV-Files is ready to use\r\nPolling = 2 ms",
                                                  kResultCaption,
                                                  platform::MessageIcon::information));
}
