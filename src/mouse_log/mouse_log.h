// The mouse log "mouse.bin": MouseRecords back to back, no header. Every
// field is little-endian, and the records are read in place, so the tool
// builds only for little-endian hosts.
//
//   offset 0  u32 time_ms  time of the report, also the frame it lands in
//   offset 4  i16 vx       horizontal movement, left channel
//   offset 6  i16 vy       vertical movement, right channel
#pragma once

#include <bit>
#include <cstdint>

#include "mouse_log/little_endian.h"
#include "platform/platform.h"

namespace mousewav {

static_assert(std::endian::native == std::endian::little,
              "records are read in place as little-endian");

struct MouseRecord {
    std::uint32_t time_ms;
    std::int16_t vx;
    std::int16_t vy;
};
static_assert(sizeof(MouseRecord) == 8, "a record is 8 bytes on disk");

inline constexpr char kMouseLogName[] = "mouse.bin";
inline constexpr std::uint32_t kMaxLogBytes = 262'144;
inline constexpr std::uint32_t kMaxRecords = kMaxLogBytes / sizeof(MouseRecord);
// Every time stamp names a frame of the track, so it stays below this.
inline constexpr std::uint32_t kTimeStampLimit = 65'536;

// The loaded file: its bytes from offset 0, seen as records. A trailing
// partial record is loaded but never read. Aligned for 16-byte loads.
struct alignas(16) MouseLog {
    MouseRecord records[kMaxRecords];
    std::uint32_t length;  // bytes loaded
};
static_assert(sizeof(MouseLog::records) == kMaxLogBytes);

enum class LoadError {
    none,
    open_failed,
    too_large,
    no_records,
    read_failed,
    time_stamp_too_large,
};

// Reads the log called name (by default "mouse.bin" in the working
// directory) whole into log and checks every whole record. The log is held
// exclusive while it is read, as the conversion holds it: no other program
// may have it open. On any error but none, log holds nothing to use.
LoadError load_mouse_log(MouseLog& log, const char* name = kMouseLogName);

// load_mouse_log from a file that the caller opened and closes; a program
// that only reports on a log opens it shared, taking no lock. never
// open_failed.
LoadError read_mouse_log(MouseLog& log, const platform::InputFile& file);

// True when every whole record's time stamp is below kTimeStampLimit.
bool time_stamps_fit(const MouseLog& log);

// Writes record as the 8 bytes of the file format.
inline void encode_mouse_record(const MouseRecord& record, std::uint8_t* bytes) {
    put_u32le(bytes, record.time_ms);                             // offset 0
    put_u16le(bytes + 4, static_cast<std::uint16_t>(record.vx));  // offset 4
    put_u16le(bytes + 6, static_cast<std::uint16_t>(record.vy));  // offset 6
}

// The number of whole records.
inline std::uint32_t record_count(const MouseLog& log) { return log.length / sizeof(MouseRecord); }

// The track length T: the time stamp of the last whole record. Needs at
// least one record, which a successful load guarantees.
inline std::uint32_t last_time_stamp(const MouseLog& log) {
    return log.records[record_count(log) - 1].time_ms;
}

}  // namespace mousewav
