// The WAV file that holds a frame track: the canonical 44-byte RIFF/WAVE
// header of 16-bit stereo PCM at kFrameRateHz, then the frames as they lie
// in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "render/frame_track.h"

namespace mousewav {

inline constexpr std::uint16_t kChannels = 2;
inline constexpr std::uint16_t kBitsPerSample = 16;
inline constexpr std::uint32_t kWavHeaderBytes = 44;
// The tags that open the header: "RIFF" at offset 0, "WAVE" at offset 8.
inline constexpr char kRiffTag[] = "RIFF";
inline constexpr char kWaveTag[] = "WAVE";

static_assert(sizeof(StereoFrame) == kChannels * kBitsPerSample / 8,
              "a frame is written from memory as the WAV block");

// The canonical 44-byte RIFF/WAVE header of a PCM file.
struct WavHeader {
    std::uint8_t bytes[kWavHeaderBytes];
};

inline constexpr std::uint32_t kBytesPerFrame = sizeof(StereoFrame);

// Byte counts of a file of frame_count frames; the header and the tests
// both take them from here.
constexpr std::uint32_t wav_data_bytes(std::uint32_t frame_count) {
    return frame_count * kBytesPerFrame;
}
constexpr std::uint32_t wav_riff_size(std::uint32_t frame_count) {
    return wav_data_bytes(frame_count) + kWavHeaderBytes - 8;  // all after "RIFF" and itself
}
constexpr std::uint32_t wav_file_bytes(std::uint32_t frame_count) {
    return wav_data_bytes(frame_count) + kWavHeaderBytes;
}
static_assert(wav_file_bytes(kTrackFrames) > wav_data_bytes(kTrackFrames),
              "the largest file's sizes fit 32 bits");

// Sets header for a file of frame_count frames.
void set_wav_header(WavHeader& header, std::uint32_t frame_count);

// True when bytes, the first size bytes of a file, open as a RIFF/WAVE
// file does, as the header written here and any other WAV file begins.
bool is_wav_file(const void* bytes, std::size_t size);

// Writes header and frames 0 to frame_count - 1 of track into file, a new
// output that platform::finish_output later puts in place as name. False on
// any failure, with file discarded and a previous file called name as it was.
bool write_wav_file(const char* name, WavHeader& header, const FrameTrack& track,
                    std::uint32_t frame_count, platform::OutputFile& file);

}  // namespace mousewav
