#include "record/saving.h"

#include "platform/platform.h"

namespace mousewav::record {
namespace {

// The encoded log, as large as the largest; static, like the records.
std::uint8_t g_log_bytes[kMaxLogBytes];

void encode_log(const Recording& recording) {
    for (std::uint32_t i = 0; i < recording.record_count; ++i) {
        encode_mouse_record(recording.records[i], g_log_bytes + i * sizeof(MouseRecord));
    }
}

std::string write_failure(const std::string& name) {
    return "cannot write " + name + ": " + platform::last_error_text();
}

}  // namespace

std::string output_refusal(const std::string& name, bool force) {
    if (force || !platform::file_exists(name.c_str())) return {};
    return name + " exists; --force replaces it, --output names another file";
}

std::string prepare_output(const std::string& name, platform::OutputFile& file) {
    if (!platform::create_output(name.c_str(), file)) return write_failure(name);
    return {};
}

std::string finish_recording(const Recording& recording, platform::OutputFile& file, bool force) {
    const std::string name = file.name;
    encode_log(recording);
    if (!platform::write_output(file, g_log_bytes, log_size(recording))) {
        const std::string failure = write_failure(name);
        platform::discard_output(file);
        return failure;
    }
    const platform::Existing existing = force ? platform::Existing::replace : platform::Existing::keep;
    if (!platform::finish_output(file, existing, platform::Durability::synced)) {
        return write_failure(name);
    }
    return {};
}

std::string save_recording(const Recording& recording, const std::string& name, bool force) {
    platform::OutputFile file{};
    std::string failure = prepare_output(name, file);
    if (failure.empty()) failure = finish_recording(recording, file, force);
    return failure;
}

}  // namespace mousewav::record
