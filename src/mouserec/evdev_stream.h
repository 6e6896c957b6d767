// Linux input events, as the kernel's evdev interface delivers them, made
// into reports: the numbers of the kernel's ABI, the 24-byte event records
// of 64-bit Linux, and the rule that a report ends at SYN_REPORT. Plain
// code over plain numbers, so it builds and is tested anywhere.
//
// One event on 64-bit Linux, little-endian (struct input_event):
//   offset 0   s64 seconds       time stamp
//   offset 8   s64 microseconds
//   offset 16  u16 type
//   offset 18  u16 code
//   offset 20  s32 value
#pragma once

#include <cstddef>
#include <cstdint>

#include "mouserec/recording.h"

namespace mousewav::record {

// Event types and codes of <linux/input-event-codes.h>: fixed numbers of
// the kernel's user-space ABI.
inline constexpr std::uint16_t kEvSyn = 0x00;
inline constexpr std::uint16_t kEvRel = 0x02;
inline constexpr std::uint16_t kSynReport = 0;
inline constexpr std::uint16_t kSynDropped = 3;
inline constexpr std::uint16_t kRelX = 0x00;
inline constexpr std::uint16_t kRelY = 0x01;
inline constexpr std::uint16_t kEvMax = 0x1f;  // the highest event type

struct InputEvent {
    std::int64_t time_us;
    std::uint16_t type;
    std::uint16_t code;
    std::int32_t value;
};

// Sums the events of the report being assembled.
struct ReportAssembler {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    bool dropping = false;  // after SYN_DROPPED, until the next SYN_REPORT
};

enum class Assembled {
    nothing,  // the event belongs to a report still being assembled, or is dropped
    report,   // a SYN_REPORT ended a report, now in the report argument
    gap,      // SYN_DROPPED: reports were lost here
};

// Takes one event. At SYN_REPORT the report is complete, stamped with that
// event's time. SYN_DROPPED drops the report being assembled and every event
// up to and including the next SYN_REPORT; a second SYN_DROPPED before it
// is the same gap.
Assembled assemble_event(ReportAssembler& assembler, const InputEvent& event, Report& report);

// Ends a gap where the device layer itself has discarded everything up to
// a report boundary, as libevdev does when it resynchronises after
// SYN_DROPPED: the next event starts a new report.
inline void end_drop(ReportAssembler& assembler) { assembler = ReportAssembler{}; }

// Hands one event through the assembler to the recording: a complete report
// is added, a gap counted. Returns true while the recording goes on.
bool record_event(Recording& recording, ReportAssembler& assembler, const InputEvent& event);

inline constexpr std::size_t kInputEventBytes = 24;

// Reads one event from its kInputEventBytes bytes.
InputEvent decode_event(const unsigned char* bytes);

// True when bytes, the first size bytes of a file, read as a dump of
// events: at least one whole event, each whole one with its microseconds
// below a second, its seconds not negative and a type the kernel knows,
// and among them a SYN_REPORT and an event of another type. A mouse log's
// records, or a file of zeros, never line up so.
bool is_event_dump(const unsigned char* bytes, std::size_t size);

// Cuts a byte stream of events, read in pieces of any size, into events;
// keeps the bytes of an event split between two pieces.
struct EventDecoder {
    unsigned char partial[kInputEventBytes];
    std::size_t partial_bytes = 0;
};

// Decodes the events that size more bytes complete, calling on_event(event)
// for each in order; stops early when on_event returns false, and returns
// false then. Bytes after such an event are not kept.
template <typename OnEvent>
bool decode_events(EventDecoder& decoder, const unsigned char* bytes, std::size_t size,
                   OnEvent&& on_event) {
    if (decoder.partial_bytes > 0) {
        std::size_t take = kInputEventBytes - decoder.partial_bytes;
        if (take > size) take = size;
        for (std::size_t i = 0; i < take; ++i) decoder.partial[decoder.partial_bytes + i] = bytes[i];
        decoder.partial_bytes += take;
        bytes += take;
        size -= take;
        if (decoder.partial_bytes < kInputEventBytes) return true;
        decoder.partial_bytes = 0;
        if (!on_event(decode_event(decoder.partial))) return false;
    }
    while (size >= kInputEventBytes) {
        if (!on_event(decode_event(bytes))) return false;
        bytes += kInputEventBytes;
        size -= kInputEventBytes;
    }
    for (std::size_t i = 0; i < size; ++i) decoder.partial[i] = bytes[i];
    decoder.partial_bytes = size;
    return true;
}

// Bytes of an event that the stream ended inside of: a trailing partial
// event, which is ignored with a warning.
inline std::size_t partial_event_bytes(const EventDecoder& decoder) { return decoder.partial_bytes; }

}  // namespace mousewav::record
