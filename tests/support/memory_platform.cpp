/*
 * Serves the platform's file calls from static buffers, with one injected fault at a time. An
 * output passes through create_output, write_output, keep_output and place_output; its bytes
 * gather in g_temps and reach g_outputs only on placement. Until it is kept, the handle identifies
 * its temporary; afterwards the first character of temp_name does. All state is global, so reset
 * must run between independent runs.
 */
#include "memory_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/wav_file.h"

namespace mousewav::memory_platform {
namespace {

// Each slot holds one whole WAV of kTrackFrames frames; write_output refuses anything beyond that.
constexpr std::uint32_t kFileCapacity = wav_file_bytes(kTrackFrames);
constexpr int kOutputSlots = 2;

struct Slot {
    char name[32];
    bool exists;
    std::uint32_t size;
    std::uint8_t bytes[kFileCapacity];
};

const std::uint8_t* g_log_bytes;
std::uint64_t g_log_size;
bool g_log_exists;
Slot g_outputs[kOutputSlots];
Slot g_temps[kOutputSlots];  // the outputs being written, by order of creation
int g_created;
Fault g_fault;
int g_fault_output;
ShownMessage g_message;

bool faulted(Fault fault) { return g_fault == fault; }

bool output_faulted(Fault fault, int index) {
    return g_fault == fault && (g_fault_output < 0 || g_fault_output == index);
}

// An output's handle is its index in the order of creation.
int index_of(const platform::OutputFile& file) { return static_cast<int>(file.handle); }

// Returns the slot already holding name, or else claims a free one. A claimed slot gets its name
// but stays marked as absent, so the caller must fill it and set exists.
Slot* find_output(const char* name) {
    for (Slot& slot : g_outputs) {
        if (slot.exists && std::strcmp(slot.name, name) == 0) return &slot;
    }
    for (Slot& slot : g_outputs) {
        if (!slot.exists) {
            // Copies at most 31 characters; the last byte of the static array is never written and
            // stays zero, which ends a long name.
            std::strncpy(slot.name, name, sizeof slot.name - 1);
            return &slot;
        }
    }
    std::abort();  // the tool writes two outputs, no more
}

}  // namespace

void reset() {
    g_log_bytes = nullptr;
    g_log_size = 0;
    g_log_exists = false;
    for (Slot& slot : g_outputs) {
        slot.exists = false;
        slot.size = 0;
        slot.name[0] = '\0';
    }
    // Sizes and bytes may stay stale here, because create_output sets the size to 0 before a
    // temporary is used again.
    for (Slot& temp : g_temps) temp.exists = false;
    g_created = 0;
    g_fault = Fault::none;
    g_fault_output = -1;
    g_message = ShownMessage{0, nullptr, nullptr, platform::MessageIcon::error};
}

void set_log(const std::uint8_t* bytes, std::uint64_t size) {
    g_log_bytes = bytes;
    g_log_size = size;
    g_log_exists = true;
}

// The size must not exceed kFileCapacity, as the copy is made without a check.
void set_output(const char* name, const std::uint8_t* bytes, std::uint32_t size) {
    Slot* slot = find_output(name);
    std::memcpy(slot->bytes, bytes, size);
    slot->size = size;
    slot->exists = true;
}

// Replaces any earlier fault; the fault stays active until the next inject or reset.
void inject(Fault fault, int output_index) {
    g_fault = fault;
    g_fault_output = output_index;
}

// The result points into the slot itself, so placing or setting the same output again changes the
// bytes seen through it.
StoredFile output(const char* name) {
    for (const Slot& slot : g_outputs) {
        if (slot.exists && std::strcmp(slot.name, name) == 0) {
            return StoredFile{true, slot.size, slot.bytes};
        }
    }
    return StoredFile{false, 0, nullptr};
}

int temporary_files() {
    int count = 0;
    for (const Slot& temp : g_temps) count += temp.exists ? 1 : 0;
    return count;
}

ShownMessage shown_message() { return g_message; }

}  // namespace mousewav::memory_platform

namespace mousewav::platform {

using namespace memory_platform;

bool open_input(const char* name, InputFile& file) {
    if (!g_log_exists || std::strcmp(name, kMouseLogName) != 0 || faulted(Fault::open)) {
        return false;
    }
    file.handle = 1;
    return true;
}

// Shares open_input, so Fault::open makes both ways of opening the log fail.
bool open_shared_input(const char* name, InputFile& file) { return open_input(name, file); }

bool input_size(const InputFile&, std::uint64_t& size) {
    if (faulted(Fault::size)) return false;
    size = g_log_size;
    return true;
}

bool read_input(const InputFile&, void* buffer, std::uint32_t size) {
    if (faulted(Fault::read) || size > g_log_size) return false;
    // The buffer is filled up to its last byte and the call still fails, so a caller meets partly
    // written data along with the error.
    if (faulted(Fault::short_read)) {
        std::memcpy(buffer, g_log_bytes, size - 1);
        return false;
    }
    std::memcpy(buffer, g_log_bytes, size);
    return true;
}

bool read_input_to_end(const InputFile&, void* buffer, std::uint32_t most, std::uint32_t& got) {
    if (faulted(Fault::read)) return false;
    // Compared in 64 bits before narrowing, so a log size above 32 bits is capped at most rather
    // than truncated.
    got = static_cast<std::uint32_t>(std::min<std::uint64_t>(most, g_log_size));
    std::memcpy(buffer, g_log_bytes, got);
    return true;
}

void close_input(InputFile& file) { file.handle = -1; }

bool create_output(const char* name, OutputFile& file) {
    // The index is used up even when creation fails, so a fault aimed at output 1 still hits the
    // second attempt. Failed attempts also count towards the two allowed before a reset.
    const int index = g_created++;
    if (index >= kOutputSlots) std::abort();  // the tool writes two outputs, no more
    if (output_faulted(Fault::create, index)) return false;
    Slot& temp = g_temps[index];
    temp.exists = true;
    temp.size = 0;
    file.handle = index;
    file.name = name;
    file.temp_name[0] = '\0';  // unnamed until it is kept
    return true;
}

bool write_output(OutputFile& file, const void* data, std::uint32_t size) {
    Slot& temp = g_temps[index_of(file)];
    // An empty temporary marks the first write, taken as the header; once bytes are stored, later
    // writes count as data.
    const Fault fault = temp.size == 0 ? Fault::write_header : Fault::write_data;
    // Subtracting from the capacity avoids the wraparound that adding size to temp.size could
    // cause.
    if (output_faulted(fault, index_of(file)) || size > kFileCapacity - temp.size) return false;
    std::memcpy(temp.bytes + temp.size, data, size);
    temp.size += size;
    return true;
}

bool keep_output(OutputFile& file, Durability) {
    Slot& temp = g_temps[index_of(file)];
    const int index = index_of(file);
    // The handle is given up on success and failure alike. The index had to be read first, since
    // index_of would return -1 from here on.
    file.handle = -1;
    if (output_faulted(Fault::keep, index)) {
        temp.exists = false;
        file.temp_name[0] = '\0';
        return false;
    }
    // The temporary's name carries its index, as the handle did.
    file.temp_name[0] = static_cast<char>('0' + index);
    file.temp_name[1] = '\0';
    return true;
}

// Needs a prior successful keep_output, whose digit in temp_name selects the temporary. Both
// failure returns leave the temporary and its name in place, so discard_output can still remove
// it.
bool place_output(OutputFile& file, Existing existing, Durability) {
    const int index = file.temp_name[0] - '0';
    if (output_faulted(Fault::finish, index)) return false;
    // With Existing::keep, an output already stored under this name is left untouched and the
    // placement fails.
    if (existing == Existing::keep && output(file.name).exists) return false;
    Slot& temp = g_temps[index];
    Slot* slot = find_output(file.name);
    std::memcpy(slot->bytes, temp.bytes, temp.size);
    slot->size = temp.size;
    slot->exists = true;
    temp.exists = false;
    file.temp_name[0] = '\0';
    return true;
}

// Works at either stage: an open output is found by its handle, a kept one by its temp_name. Both
// marks are cleared, so a second call, or one after a successful placement, changes nothing.
void discard_output(OutputFile& file) {
    if (file.handle >= 0) g_temps[index_of(file)].exists = false;
    if (file.temp_name[0] != '\0') g_temps[file.temp_name[0] - '0'].exists = false;
    file.handle = -1;
    file.temp_name[0] = '\0';
}

bool can_replace(const char*) { return true; }

bool file_exists(const char* name) {
    return (g_log_exists && std::strcmp(name, kMouseLogName) == 0) || output(name).exists;
}

const char* last_error_text() { return "injected fault"; }

int show_message(const char* text, const char* caption, MessageIcon icon) {
    // Stores the text and caption pointers without copying, so both must still be valid when a
    // test reads shown_message. Only the latest message is held, but count covers all since reset.
    g_message = ShownMessage{g_message.count + 1, text, caption, icon};
    return kButtonOk;
}

// Ends the process at once, without running atexit handlers or static destructors.
void exit_process(int code) { std::_Exit(code); }

}  // namespace mousewav::platform
