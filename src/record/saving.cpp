/*
 * Turns a recording into a log file, with an optional reports file beside it, in steps that fail
 * early: names are checked, temporaries are created before capture, then the records are encoded
 * into one static buffer, written and put in place. Failures travel back as message strings, where
 * empty means success, or inside a small result struct. Because the buffer is shared, only one
 * save may run at a time, and each save encodes right before it writes.
 */
#include "record/saving.h"

#include "platform/platform.h"

namespace mousewav::record {
namespace {

// The encoded log, as large as the largest; static, like the records.
std::uint8_t g_log_bytes[kMaxLogBytes];

// Record i lands at byte 8 * i, so record 3 fills bytes 24 to 31. record_count must not exceed
// what g_log_bytes holds; a count of 0 leaves the buffer as it was, and log_size is then 0 too.
void encode_log(const Recording& recording) {
    for (std::uint32_t i = 0; i < recording.record_count; ++i) {
        encode_mouse_record(recording.records[i], g_log_bytes + i * sizeof(MouseRecord));
    }
}

// Must run before any cleanup call, since last_error_text reports the latest error and cleanup
// could replace it.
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
    // No discard follows a failure here, unlike after a failed write: finish_output is relied on
    // to clean up its own temporary.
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

OutputCheck check_outputs(const OutputNames& names, bool force, const std::string& input_path) {
    for (const std::string* name : {&names.log, &names.reports}) {
        if (name->empty()) continue;
        // Tested before force is consulted, so --force cannot turn the input into an output.
        if (*name == input_path) return OutputCheck{2, *name + " is the input; name another output"};
        const std::string refusal = output_refusal(*name, force);
        if (!refusal.empty()) return OutputCheck{1, refusal};
    }
    if (names.log == names.reports) return OutputCheck{2, names.log + " is named for both outputs"};
    return {};
}

std::string prepare_outputs(const OutputNames& names, PreparedOutputs& outputs) {
    std::string failure = prepare_output(names.log, outputs.log);
    // has_reports is not touched on this path, so outputs must arrive freshly initialised.
    if (!failure.empty() || names.reports.empty()) return failure;
    failure = prepare_output(names.reports, outputs.reports);
    if (!failure.empty()) {
        abandon_output(outputs.log);
        return failure;
    }
    outputs.has_reports = true;
    return {};
}

SaveResult save_outputs(const Recording& recording, const std::string& reports_text,
                        PreparedOutputs& outputs, bool force) {
    const std::string log_name = outputs.log.name;
    encode_log(recording);
    if (!platform::write_output(outputs.log, g_log_bytes, log_size(recording))) {
        const std::string failure = write_failure(log_name);
        abandon_outputs(outputs);
        return SaveResult{false, failure};
    }
    if (outputs.has_reports) {
        const std::string name = outputs.reports.name;
        const auto size = static_cast<std::uint32_t>(reports_text.size());
        if (!platform::write_output(outputs.reports, reports_text.data(), size)) {
            const std::string failure = write_failure(name);
            abandon_outputs(outputs);
            return SaveResult{false, failure};
        }
    }
    // Both temporaries are fully written before either takes its name, so a disk that fills up
    // during the writes leaves both names untouched.
    const platform::Existing existing = force ? platform::Existing::replace : platform::Existing::keep;
    if (!platform::finish_output(outputs.log, existing, platform::Durability::synced)) {
        const std::string failure = write_failure(log_name);
        if (outputs.has_reports) abandon_output(outputs.reports);
        return SaveResult{false, failure};
    }
    if (outputs.has_reports) {
        const std::string name = outputs.reports.name;
        if (!platform::finish_output(outputs.reports, existing, platform::Durability::synced)) {
            return SaveResult{false, write_failure(name)};
        }
    }
    return SaveResult{true, {}};
}

void abandon_outputs(PreparedOutputs& outputs) {
    abandon_output(outputs.log);
    if (outputs.has_reports) abandon_output(outputs.reports);
    outputs.has_reports = false;
}

}  // namespace mousewav::record
