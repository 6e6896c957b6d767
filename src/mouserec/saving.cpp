/*
 * Takes a recording's files from their names to their final places. The calls go in order:
 * check_outputs before anything is created, prepare_outputs to make the temporaries, then
 * save_outputs, or abandon_outputs if nothing is to be kept. PreparedOutputs carries the state
 * between these steps, and outputs_of gives the later ones its files, log first. drop_reports may
 * come between preparing and saving, and reduces the pair to the log alone.
 */
#include "mouserec/saving.h"

#include <string_view>
#include <vector>

#include "cli/display.h"
#include "platform/platform.h"

namespace mousewav::record {
namespace {

// The encoded log, as large as the largest; static, like the records.
std::uint8_t g_log_bytes[kMaxLogBytes];

// Record i goes to byte 8 * i, so a full log of 32,768 records takes 262,144 bytes. The returned
// view points into g_log_bytes and holds only until the next call overwrites it.
std::string_view encode_log(const Recording& recording) {
    for (std::uint32_t i = 0; i < recording.record_count; ++i) {
        encode_mouse_record(recording.records[i], g_log_bytes + i * sizeof(MouseRecord));
    }
    return {reinterpret_cast<const char*>(g_log_bytes), log_size(recording)};
}

// The pointers lead into prepared itself, so they are good only while it stays in place.
// save_outputs relies on this order, log before reports.
std::vector<Output*> outputs_of(PreparedOutputs& prepared) {
    std::vector<Output*> outputs{&prepared.log};
    if (prepared.has_reports) outputs.push_back(&prepared.reports);
    return outputs;
}

}  // namespace

OutputCheck check_outputs(const OutputNames& names, bool force, const std::string& input_path) {
    Output log{names.log, "--output"};
    Output reports{names.reports, "the reports file"};
    std::vector<Output*> outputs{&log};
    if (!names.reports.empty()) outputs.push_back(&reports);
    const OutputRules rules{false, !force, "; --force replaces it, --output names another file"};
    // The first name refused ends the check with code 1. Identity is compared only once each name
    // has passed, so code 2 is never given for a name that was itself refused.
    for (Output* output : outputs) {
        const std::string refusal = examine_output(*output, rules);
        if (!refusal.empty()) return OutputCheck{1, refusal};
    }
    std::vector<std::string> inputs;
    if (!input_path.empty()) inputs.push_back(input_path);
    const std::string clash = identity_clash({outputs.begin(), outputs.end()}, inputs);
    if (!clash.empty()) return OutputCheck{2, clash};
    return {};
}

std::string prepare_outputs(const OutputNames& names, PreparedOutputs& prepared) {
    prepared.log = Output{names.log, "--output"};
    prepared.reports = Output{names.reports, "the reports file"};
    prepared.has_reports = !names.reports.empty();
    const OutputRules rules{};
    // check_outputs examined Output objects of its own, so these are examined afresh before
    // create_temporaries gets them.
    for (Output* output : outputs_of(prepared)) {
        const std::string refusal = examine_output(*output, rules);
        if (!refusal.empty()) return refusal;
    }
    return create_temporaries(outputs_of(prepared), "cannot write");
}

SaveResult save_outputs(const Recording& recording, const std::string& reports_text,
                        PreparedOutputs& prepared, bool force) {
    // The bytes must stand in the order of outputs_of, one entry per output. They are views, so
    // reports_text has to outlive finish_outputs.
    std::vector<std::string_view> bytes{encode_log(recording)};
    if (prepared.has_reports) bytes.emplace_back(reports_text);
    const FinishResult finished =
        finish_outputs(outputs_of(prepared), bytes,
                       force ? platform::Existing::replace : platform::Existing::keep,
                       platform::Durability::synced, Unplaced::keep, Placing::in_turn);
    // A negative index means that no output failed. Being overtaken by another run still counts as
    // saved, but brings a notice.
    if (finished.failed < 0) {
        if (!finished.overtaken) return SaveResult{true, {}, {}};
        std::string names = printable(prepared.log.name);
        if (prepared.has_reports) names += " and " + printable(prepared.reports.name);
        return SaveResult{true, {},
                          names + (prepared.has_reports ? " were" : " was") +
                              " saved by another program while this recording ran; this "
                              "recording has replaced " + (prepared.has_reports ? "them" : "it")};
    }
    std::string message = finished.message;
    std::string kept;
    // Entries may be empty and are skipped; two names are joined as "a and b".
    for (const std::string& name : finished.kept) {
        if (name.empty()) continue;
        kept += (kept.empty() ? "" : " and ") + printable(name);
    }
    if (!kept.empty()) message += "; what was recorded is kept as " + kept;
    return SaveResult{false, message};
}

bool writes_standard_output(const PreparedOutputs& prepared) {
    // has_reports is tested before reports.way, which says nothing when there is no reports file.
    return prepared.log.way == OutputWay::standard_output ||
           (prepared.has_reports && prepared.reports.way == OutputWay::standard_output);
}

void drop_reports(PreparedOutputs& prepared) {
    if (!prepared.has_reports) return;
    // The temporary goes before the flag is cleared; afterwards outputs_of no longer lists the
    // reports file, so saving and abandoning both pass over it. A second call does nothing.
    discard_outputs({&prepared.reports});
    prepared.has_reports = false;
}

// Covers the log and, unless drop_reports gave it up, the reports file. run_mouserec calls this
// when the capture fails, nothing moved or memory ran out.
void abandon_outputs(PreparedOutputs& prepared) { discard_outputs(outputs_of(prepared)); }

}  // namespace mousewav::record
