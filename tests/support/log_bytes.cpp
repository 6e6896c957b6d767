/*
 * Moves log and WAV bytes between tests, memory and disk, and computes reference results directly
 * from records. model_raw_track makes one frame per millisecond, a form that model_moving_sum
 * accepts as its input. Both narrow their sums through wrap16, so overflow wraps alike in the two.
 */
#include "log_bytes.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace mousewav::testing {

void fill_log(MouseLog& log, const Bytes& bytes) {
    // Checked before the copy, so an oversized input throws with log still unchanged.
    if (bytes.size() > kMaxLogBytes) throw std::length_error("log too large for the buffer");
    std::memcpy(log.records, bytes.data(), bytes.size());
    log.length = static_cast<std::uint32_t>(bytes.size());
}

std::vector<Frame> wav_frames(const Bytes& file) {
    std::vector<Frame> frames;
    // Samples start after 44 header bytes, 4 bytes to a frame. A trailing partial frame is
    // dropped: a 50-byte file yields one frame, since 48 + 4 exceeds 50.
    for (std::size_t at = 44; at + 4 <= file.size(); at += 4) {
        frames.push_back(Frame{get_i16le(file, at), get_i16le(file, at + 2)});
    }
    return frames;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {
// Keeps the low 16 bits as a two's complement value: 40000 becomes -25536.
std::int16_t wrap16(long value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}
}  // namespace

std::vector<Frame> model_raw_track(const std::vector<Rec>& records, std::uint32_t frames) {
    std::vector<Frame> track;
    for (std::uint32_t k = 0; k < frames; ++k) {
        long left = 0;
        long right = 0;
        for (const Rec& r : records) {
            // Records sharing a millisecond add up, whatever their order; those at or past the
            // last frame never match.
            if (r.time_ms == k) {
                left += r.vx;
                right += r.vy;
            }
        }
        track.push_back(Frame{wrap16(left), wrap16(right)});
    }
    return track;
}

std::vector<Frame> model_moving_sum(const std::vector<Frame>& raw) {
    std::vector<Frame> out;
    // Output i sums raw i+1 to i+16 and leaves out raw[i] itself, so 20 raw frames give 4, and 16
    // or fewer give none.
    for (std::size_t i = 0; i + 16 < raw.size(); ++i) {
        long left = 0;
        long right = 0;
        for (std::size_t k = i + 1; k <= i + 16; ++k) {
            left += raw[k].left;
            right += raw[k].right;
        }
        out.push_back(Frame{wrap16(left), wrap16(right)});
    }
    return out;
}

std::uint32_t model_polling_interval(const std::vector<Rec>& records) {
    std::map<long long, int> seen;
    long long previous = 0;
    for (const Rec& r : records) {
        // The first record is measured from time 0. Signed 64-bit arithmetic makes a step back in
        // time negative, so the range check below drops it.
        long long d = static_cast<long long>(r.time_ms) - previous;
        if (d == 0) d = 1;
        if (d >= 1 && d <= 15) ++seen[d];
        previous = r.time_ms;
    }
    std::uint32_t best = 1;
    int best_count = 0;
    for (const auto& [d, count] : seen) {
        // The map runs in ascending order, so the strict comparison lets the shortest interval win
        // a tie. Times 2, 4, 4, 6 count interval 1 once and 2 three times, giving 2; no counted
        // interval gives 1.
        if (count > best_count) {
            best = static_cast<std::uint32_t>(d);
            best_count = count;
        }
    }
    return best;
}

}  // namespace mousewav::testing
