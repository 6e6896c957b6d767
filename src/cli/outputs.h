// The outputs of the companion programs, finished as a set the way the
// conversion finishes its two WAV files: every file written whole to a
// temporary beside its name, every name checked, and only then each put in
// place. An output whose name is a stream (a FIFO, a character device, a
// terminal) or "-" for the standard output is written into instead, never
// replaced. An output whose name is a symbolic link is written through it:
// the file it finally leads to is replaced, in that file's own folder, and
// the link stays as it was. An output that is the program's own standard
// output, by identity and whatever its name, is written to it as "-" is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/companion_platform.h"

namespace mousewav {

// How an output reaches its name.
enum class OutputWay { replace, stream, standard_output };

struct Output {
    std::string name;   // UTF-8, as given
    std::string label;  // how messages name it, e.g. "--csv"; empty: by its name alone
    OutputWay way = OutputWay::replace;
    std::string target{};  // what a replace puts in place: name, or where its links lead
    bool existed = false;                  // target was a file when examined
    platform::FileIdentity found{0, 0};    // which one, when it was
    platform::OutputFile file{-1, nullptr, {}};
    bool temporary = false;  // a temporary of it exists, open or kept
};

struct OutputRules {
    bool standard_output = false;  // "-" names the standard output
    bool keep_existing = false;    // an existing file of that name is refused
    std::string existing_hint;     // what the refusal of an existing file adds
};

// Decides how output reaches its name and refuses a name that no output
// may take, before anything is written: empty, or the message ("out.csv:
// Is a folder"). A link to nothing is an existing name to an output that
// keeps what exists; to one that replaces, its target is written where its
// folder is there.
std::string examine_output(Output& output, const OutputRules& rules);

// The usage error when an output reaches one of the inputs, or two outputs
// one file, by file identity and whatever their spellings: empty, or the
// message naming both ("--csv ./mouse.bin is the input mouse.bin").
std::string identity_clash(const std::vector<const Output*>& outputs,
                           const std::vector<std::string>& inputs);

// Creates the temporary of each output that replaces its name (a stream is
// opened only when it is written). Empty, or the message; nothing is then
// left of any. verb begins the message ("cannot create out.csv: ...").
std::string create_temporaries(const std::vector<Output*>& outputs,
                               std::string_view verb = "cannot create");

// What to do with the written outputs where a name cannot be taken in the
// end: remove them, or keep them under their temporary names.
enum class Unplaced { discard, keep };

struct FinishResult {
    int failed = -1;        // the index of the output that failed; -1 when all are in place
    std::string message;    // why, and for kept outputs where they are
    std::vector<std::string> kept;  // the names under which unplaced outputs are kept
    bool overtaken = false;  // a name was given another file since it was examined, and replaced
};

// How the names of a set are put in place: with no regard for other runs,
// or in turn with every run that puts a set in place in the folder of the
// first output, so that two runs ending at once never leave a set made of
// both. The turn is waited for at most kPlacingTurnWaitMs; past that, or
// where no lock can be had, the set is placed all the same.
enum class Placing { at_once, in_turn };

inline constexpr std::uint32_t kPlacingTurnWaitMs = 10'000;

// Finishes outputs[i] with bytes[i], at most kMaxPairOutputs of them files,
// through the pair writer (platform.h): each file output written whole to its
// temporary (synced as durability says), then every name checked again,
// then the streams written, then each file put in place, in order. A
// failure before the names are checked leaves every name as it was; only a
// replace that fails in spite of its check, once an earlier output is in
// place, leaves that one's new file beside the later one's old name.
FinishResult finish_outputs(const std::vector<Output*>& outputs,
                            const std::vector<std::string_view>& bytes,
                            platform::Existing existing, platform::Durability durability,
                            Unplaced unplaced, Placing placing = Placing::at_once);

// Removes the temporaries of outputs that are not to be written.
void discard_outputs(const std::vector<Output*>& outputs);

}  // namespace mousewav
