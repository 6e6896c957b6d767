#include "cli/outputs.h"

#include <algorithm>
#include <cstdint>

#include "cli/display.h"

namespace mousewav {
namespace {

// The output's name, and where it is a link the file it leads to.
std::string shown(const Output& output) {
    if (output.target.empty() || output.target == output.name) return printable(output.name);
    return printable(output.name) + " (a link to " + printable(output.target) + ")";
}

std::string failure(const Output& output) {
    return "cannot write " + shown(output) + ": " + platform::last_error_text();
}

std::string named(const Output& output) {
    const std::string name = printable(output.name);
    return output.label.empty() ? name : output.label + " " + name;
}

// Takes the target of output that is to be replaced, through its links, and
// what is there now.
std::string take_target(Output& output) {
    output.way = OutputWay::replace;
    if (!platform::final_target(output.name.c_str(), output.target)) return failure(output);
    if (output.target != output.name && !platform::name_can_be_created(output.target.c_str())) {
        return failure(output);
    }
    output.existed = platform::identity_of(output.target.c_str(), output.found);
    return {};
}

// Whether a name of outputs to be replaced has been given another file
// since it was examined.
bool overtaken(const std::vector<Output*>& outputs) {
    for (const Output* output : outputs) {
        if (output->way != OutputWay::replace) continue;
        platform::FileIdentity now{};
        const bool exists = platform::identity_of(output->target.c_str(), now);
        if (exists != output->existed || (exists && !platform::same_file(now, output->found))) {
            return true;
        }
    }
    return false;
}

// The turn of a set of outputs to be put in place, held until it goes.
struct PlacingTurn {
    platform::FolderLock lock;
    PlacingTurn() = default;
    PlacingTurn(const PlacingTurn&) = delete;
    PlacingTurn& operator=(const PlacingTurn&) = delete;
    ~PlacingTurn() { platform::unlock_folder(lock); }
};

// Writes all of bytes, in pieces that a 32-bit size can say.
bool write_whole(platform::OutputFile& file, std::string_view bytes) {
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kPiece);
        if (!platform::write_output(file, bytes.data(), static_cast<std::uint32_t>(size))) {
            return false;
        }
        bytes.remove_prefix(size);
    }
    return true;
}

// Keeps bytes under a fresh name beside name, as an output that cannot take
// its name is kept: that name, or empty where even this fails.
std::string keep_beside(const std::string& name, std::string_view bytes,
                        platform::Durability durability) {
    platform::OutputFile file{};
    if (!platform::create_companion_output(name.c_str(), file)) return {};
    if (!write_whole(file, bytes) || !platform::keep_companion_output(file, durability)) {
        platform::discard_companion_output(file);
        return {};
    }
    return file.temp_name;
}

bool write_stream(Output& output, std::string_view bytes) {
    const char* name = output.way == OutputWay::standard_output ? nullptr : output.name.c_str();
    if (!platform::open_stream_output(name, output.file)) return false;
    const bool written = write_whole(output.file, bytes);
    return platform::close_stream_output(output.file) && written;
}

}  // namespace

std::string examine_output(Output& output, const OutputRules& rules) {
    output.target = output.name;
    output.existed = false;
    if (rules.standard_output && output.name == "-") {
        output.way = OutputWay::standard_output;
        return {};
    }
    // The standard output by another name is written as "-" is: never
    // replaced under the program, and nothing else mixed into it.
    if (platform::is_standard_output(output.name.c_str())) {
        output.way = OutputWay::standard_output;
        return {};
    }
    if (!platform::name_can_be_created(output.name.c_str())) return failure(output);
    switch (platform::kind_of(output.name.c_str())) {
        case platform::NameKind::absent:
            // A symbolic link that leads nowhere is a name that exists all
            // the same: an output that keeps what exists must not take it.
            if (rules.keep_existing && platform::file_exists(output.name.c_str())) {
                return printable(output.name) + " exists (a link to nothing)" + rules.existing_hint;
            }
            return take_target(output);
        case platform::NameKind::regular:
            if (rules.keep_existing) return printable(output.name) + " exists" + rules.existing_hint;
            return take_target(output);
        case platform::NameKind::stream:
            output.way = OutputWay::stream;
            return {};
        case platform::NameKind::folder:
            return "cannot write " + printable(output.name) + ": it is a folder";
        case platform::NameKind::unusable:
            break;
    }
    return "cannot write " + printable(output.name) +
           ": it is not a file, a FIFO or a character device";
}

std::string identity_clash(const std::vector<const Output*>& outputs,
                           const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Output& output = *outputs[i];
        if (output.way == OutputWay::standard_output) {
            for (std::size_t j = i + 1; j < outputs.size(); ++j) {
                if (outputs[j]->way == OutputWay::standard_output) {
                    return named(output) + " and " + named(*outputs[j]) +
                           " both name the standard output";
                }
            }
            continue;
        }
        for (const std::string& input : inputs) {
            if (platform::names_one_file(output.name.c_str(), input.c_str())) {
                return named(output) + " is the input " + printable(input) +
                       "; it would be replaced";
            }
        }
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            // By their targets, so that a link to nothing and the name it
            // leads to are one file too.
            if (outputs[j]->way != OutputWay::standard_output &&
                platform::names_one_file(output.target.c_str(), outputs[j]->target.c_str())) {
                return named(output) + " and " + named(*outputs[j]) + " name one file";
            }
        }
    }
    return {};
}

std::string create_temporaries(const std::vector<Output*>& outputs, std::string_view verb) {
    for (Output* output : outputs) {
        if (output->way != OutputWay::replace) continue;
        if (!platform::create_companion_output(output->target.c_str(), output->file)) {
            const std::string message = std::string(verb) + " " + shown(*output) + ": " +
                                        platform::last_error_text();
            discard_outputs(outputs);
            return message;
        }
        output->temporary = true;
    }
    return {};
}

FinishResult finish_outputs(const std::vector<Output*>& outputs,
                            const std::vector<std::string_view>& bytes,
                            platform::Existing existing, platform::Durability durability,
                            Unplaced unplaced, Placing placing) {
    FinishResult result;
    result.kept.assign(outputs.size(), std::string());
    // The outputs that replace their names are the pair writer's, in order;
    // at[k] is the index in outputs of its file k.
    platform::OutputPair pair{{}, 0, existing, durability};
    std::size_t at[platform::kMaxPairOutputs] = {};
    std::vector<bool> sealed(outputs.size(), false);  // written whole and named
    const auto fail_at = [&](std::size_t index, std::string message) {
        result.failed = static_cast<int>(index);
        result.message = std::move(message);
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            Output& output = *outputs[i];
            if (!output.temporary) continue;
            if (unplaced == Unplaced::keep && sealed[i]) {
                result.kept[i] = output.file.temp_name;
            } else {
                platform::discard_companion_output(output.file);
            }
            output.temporary = false;
        }
        return result;
    };
    // Seals the first count files, and with all of them checks every name;
    // a file whose keep fails is gone.
    const auto seal = [&](int count) {
        const auto stage = platform::seal_pair<platform::CompanionSteps>(pair, count);
        for (int k = 0; k < stage.done; ++k) sealed[at[k]] = true;
        if (stage.failed >= 0 && stage.failed == stage.done) {
            outputs[at[stage.failed]]->temporary = false;  // removed with its failure
        }
        return stage;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i]->way != OutputWay::replace) continue;
        if (pair.count == platform::kMaxPairOutputs) {
            return fail_at(i, "cannot write " + shown(*outputs[i]) + ": more than " +
                                  std::to_string(platform::kMaxPairOutputs) + " files at once");
        }
        at[pair.count] = i;
        pair.files[pair.count++] = &outputs[i]->file;
    }
    // Every file whole beside its name. What was written before a write
    // fails is kept, where outputs are to be kept.
    for (int k = 0; k < pair.count; ++k) {
        Output& output = *outputs[at[k]];
        if (!write_whole(output.file, bytes[at[k]])) {
            std::string message = failure(output);
            if (unplaced == Unplaced::keep) seal(k);
            return fail_at(at[k], std::move(message));
        }
    }
    // Every file on the disk where asked, and every name, before any changes.
    if (const platform::PairStage stage = seal(pair.count); stage.failed >= 0) {
        return fail_at(at[stage.failed], failure(*outputs[at[stage.failed]]));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        Output& output = *outputs[i];
        if (output.way != OutputWay::replace && !write_stream(output, bytes[i])) {
            std::string message = output.way == OutputWay::standard_output
                                      ? std::string("cannot write to standard output: ") +
                                            platform::last_error_text()
                                      : failure(output);
            // What a FIFO or a device did not take is kept too, where it is
            // to be kept, in a file of its own beside it.
            if (unplaced == Unplaced::keep && output.way == OutputWay::stream) {
                result.kept[i] = keep_beside(output.name, bytes[i], durability);
            }
            return fail_at(i, std::move(message));
        }
    }
    // In turn, where asked, from here until every name is in place; the
    // turn is the first file's folder's. A run that has no turn in time
    // (its holder stopped) or cannot have one (a folder it may not read)
    // puts its set in place all the same: never waiting for ever, and
    // losing nothing recorded.
    PlacingTurn turn;
    if (placing == Placing::in_turn && pair.count > 0) {
        platform::lock_folder_of(outputs[at[0]]->target.c_str(), kPlacingTurnWaitMs, turn.lock);
        result.overtaken = overtaken(outputs);
    }
    const platform::PairStage placed = platform::place_pair<platform::CompanionSteps>(pair);
    for (int k = 0; k < placed.done; ++k) outputs[at[k]]->temporary = false;
    if (placed.failed >= 0) {
        // The file is whole under its temporary name until it is kept or
        // removed.
        return fail_at(at[placed.failed], failure(*outputs[at[placed.failed]]));
    }
    return result;
}

void discard_outputs(const std::vector<Output*>& outputs) {
    for (Output* output : outputs) {
        if (!output->temporary) continue;
        platform::discard_companion_output(output->file);
        output->temporary = false;
    }
}

}  // namespace mousewav
