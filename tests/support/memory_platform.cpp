#include "memory_platform.h"

#include <cstdlib>
#include <cstring>

#include "render/frame_track.h"

namespace mousewav::memory_platform {
namespace {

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
Slot g_temp;  // at most one output is open at a time
int g_created;
Fault g_fault;
int g_fault_output;
ShownMessage g_message;

bool faulted(Fault fault) { return g_fault == fault; }

bool output_faulted(Fault fault) {
    return g_fault == fault && (g_fault_output < 0 || g_fault_output == g_created - 1);
}

Slot* find_output(const char* name) {
    for (Slot& slot : g_outputs) {
        if (slot.exists && std::strcmp(slot.name, name) == 0) return &slot;
    }
    for (Slot& slot : g_outputs) {
        if (!slot.exists) {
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
    g_temp.exists = false;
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

void set_output(const char* name, const std::uint8_t* bytes, std::uint32_t size) {
    Slot* slot = find_output(name);
    std::memcpy(slot->bytes, bytes, size);
    slot->size = size;
    slot->exists = true;
}

void inject(Fault fault, int output_index) {
    g_fault = fault;
    g_fault_output = output_index;
}

StoredFile output(const char* name) {
    for (const Slot& slot : g_outputs) {
        if (slot.exists && std::strcmp(slot.name, name) == 0) {
            return StoredFile{true, slot.size, slot.bytes};
        }
    }
    return StoredFile{false, 0, nullptr};
}

int temporary_files() { return g_temp.exists ? 1 : 0; }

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

bool input_size(const InputFile&, std::uint64_t& size) {
    if (faulted(Fault::size)) return false;
    size = g_log_size;
    return true;
}

bool read_input(const InputFile&, void* buffer, std::uint32_t size) {
    if (faulted(Fault::read) || size > g_log_size) return false;
    if (faulted(Fault::short_read)) {
        std::memcpy(buffer, g_log_bytes, size - 1);
        return false;
    }
    std::memcpy(buffer, g_log_bytes, size);
    return true;
}

void close_input(InputFile& file) { file.handle = -1; }

bool create_output(const char* name, OutputFile& file) {
    if (g_temp.exists) std::abort();  // two outputs open at once
    ++g_created;
    if (output_faulted(Fault::create)) return false;
    g_temp.exists = true;
    g_temp.size = 0;
    file.handle = 2;
    file.name = name;
    std::strcpy(file.temp_name, "temporary");
    return true;
}

bool write_output(OutputFile&, const void* data, std::uint32_t size) {
    const Fault fault = g_temp.size == 0 ? Fault::write_header : Fault::write_data;
    if (output_faulted(fault) || size > kFileCapacity - g_temp.size) return false;
    std::memcpy(g_temp.bytes + g_temp.size, data, size);
    g_temp.size += size;
    return true;
}

bool finish_output(OutputFile& file) {
    g_temp.exists = false;
    if (output_faulted(Fault::finish)) return false;
    Slot* slot = find_output(file.name);
    std::memcpy(slot->bytes, g_temp.bytes, g_temp.size);
    slot->size = g_temp.size;
    slot->exists = true;
    return true;
}

void discard_output(OutputFile&) { g_temp.exists = false; }

int show_message(const char* text, const char* caption, MessageIcon icon) {
    g_message = ShownMessage{g_message.count + 1, text, caption, icon};
    return kButtonOk;
}

void exit_process(int code) { std::_Exit(code); }

}  // namespace mousewav::platform
