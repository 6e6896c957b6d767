// A build of the platform layer that keeps "mouse.bin" and the outputs in
// memory and can make any file service fail on request. It stands in for
// faults this machine cannot cause for real, and keeps the fuzzer off the
// disk; the shipped tool always links the real file services.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace mousewav::memory_platform {

enum class Fault {
    none,
    open,          // the log cannot be opened
    size,          // its length cannot be told
    short_read,    // the read delivers one byte less than asked
    read,          // the read fails
    create,        // an output cannot be created
    write_header,  // the first write to an output fails (a full disk)
    write_data,    // the second write to an output fails
    keep,          // the flush or the close of an output fails
    finish,        // the replace of an output fails
};

struct StoredFile {
    bool exists;
    std::uint32_t size;
    const std::uint8_t* bytes;
};

// Forgets every file and fault. The log, when given, is used in place and
// must outlive the run.
void reset();
void set_log(const std::uint8_t* bytes, std::uint64_t size);
// Puts an earlier output in place, as a previous run would have left it.
void set_output(const char* name, const std::uint8_t* bytes, std::uint32_t size);
// Makes the given service fail; for output faults, only on the output with
// that index in the order of creation (0 is the first), or on every output
// when output_index is negative.
void inject(Fault fault, int output_index = -1);

StoredFile output(const char* name);
// How many temporary files are open or left behind.
int temporary_files();

struct ShownMessage {
    int count;
    const char* text;
    const char* caption;
    platform::MessageIcon icon;
};
ShownMessage shown_message();

}  // namespace mousewav::memory_platform
