// Building mouse logs and reading WAV files byte by byte in the tests,
// independently of the tool's own structs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mouse_log/mouse_log.h"

namespace mousewav::testing {

struct Rec {
    std::uint32_t time_ms;
    std::int16_t vx;
    std::int16_t vy;
};

using Bytes = std::vector<std::uint8_t>;

inline Bytes encode_log(const std::vector<Rec>& records) {
    Bytes bytes;
    for (const Rec& r : records) {
        const auto vx = static_cast<std::uint16_t>(r.vx);
        const auto vy = static_cast<std::uint16_t>(r.vy);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(r.time_ms >> shift));
        }
        bytes.push_back(static_cast<std::uint8_t>(vx));
        bytes.push_back(static_cast<std::uint8_t>(vx >> 8));
        bytes.push_back(static_cast<std::uint8_t>(vy));
        bytes.push_back(static_cast<std::uint8_t>(vy >> 8));
    }
    return bytes;
}

// Puts bytes into log as a load would.
void fill_log(MouseLog& log, const Bytes& bytes);

inline std::uint32_t get_u32le(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline std::int16_t get_i16le(const Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | b[at + 1] << 8));
}

struct Frame {
    std::int16_t left;
    std::int16_t right;
    bool operator==(const Frame&) const = default;
};

// The data frames of a WAV file of the tool's layout.
std::vector<Frame> wav_frames(const Bytes& file);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

// A deliberately naive second implementation of the conversion, to compare
// the tool against: plain int arithmetic reduced to 16 bits at the end, a
// fresh 16-term sum for every output frame, a map of intervals.
std::vector<Frame> model_raw_track(const std::vector<Rec>& records, std::uint32_t frames);
std::vector<Frame> model_moving_sum(const std::vector<Frame>& raw);
std::uint32_t model_polling_interval(const std::vector<Rec>& records);

}  // namespace mousewav::testing
