/*
 * Builds the 44-byte WAV header field by field and writes it with the frames to a new output,
 * which the caller must still finish; it also recognises WAV input by its opening tags.
 */
#include "render/wav_file.h"

#include <cstring>

#include "mouse_log/little_endian.h"

namespace mousewav {
namespace {

// The array type lets only four-letter literals compile; the terminator is left out of the copy.
void put_tag(std::uint8_t* at, const char (&tag)[5]) { std::memcpy(at, tag, 4); }

}  // namespace

void set_wav_header(WavHeader& header, std::uint32_t frame_count) {
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint32_t kFormatChunkBytes = 16;
    std::uint8_t* h = header.bytes;
    put_tag(h + 0, kRiffTag);
    // For 1000 frames this is 4000 + 44 - 8 = 4036, and the data size at offset 40 is 4000.
    put_u32le(h + 4, wav_riff_size(frame_count));
    put_tag(h + 8, kWaveTag);
    put_tag(h + 12, "fmt ");
    put_u32le(h + 16, kFormatChunkBytes);
    put_u16le(h + 20, kPcm);
    put_u16le(h + 22, kChannels);
    put_u32le(h + 24, kFrameRateHz);
    put_u32le(h + 28, kFrameRateHz * kBytesPerFrame);  // byte rate
    put_u16le(h + 32, kBytesPerFrame);                 // block align
    put_u16le(h + 34, kBitsPerSample);
    put_tag(h + 36, "data");
    put_u32le(h + 40, wav_data_bytes(frame_count));
}

bool is_wav_file(const void* bytes, std::size_t size) {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // The size test comes first, so shorter input is never read; bytes 4 to 7, the size field, are
    // not compared.
    return size >= 12 && std::memcmp(b, kRiffTag, 4) == 0 && std::memcmp(b + 8, kWaveTag, 4) == 0;
}

bool write_wav_file(const char* name, WavHeader& header, const FrameTrack& track,
                    std::uint32_t frame_count, platform::OutputFile& file) {
    set_wav_header(header, frame_count);
    if (!platform::create_output(name, file)) return false;
    if (!platform::write_output(file, header.bytes, kWavHeaderBytes) ||
        !platform::write_output(file, track.frames, wav_data_bytes(frame_count))) {
        platform::discard_output(file);
        return false;
    }
    return true;
}

}  // namespace mousewav
