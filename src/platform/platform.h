// The services the conversion needs from the operating system: one input
// file read whole, output files put in place only when complete, a message
// box and the end of the process. What the companion programs need beyond
// that is in companion_platform.h. One source file per system implements
// each header; the build picks it. No OS type or error code leaves this
// layer.
#pragma once

#include <cstdint>

namespace mousewav::platform {

enum class MessageIcon { error, information };

// The button that closes a message box.
inline constexpr int kButtonOk = 1;

struct InputFile {
    std::intptr_t handle;
};

// Room for the path of the temporary file that stands in for an output
// while it is written, with its NUL: as long as the longest path Linux
// takes (PATH_MAX), beyond Windows' MAX_PATH.
inline constexpr int kMaxTempNameChars = 4096;

struct OutputFile {
    std::intptr_t handle;
    const char* name;                      // the name it takes when finished
    char temp_name[kMaxTempNameChars];     // where it is written until then
};

// Opens an existing regular file for reading, shared with no other process
// while it is open. False when it is missing, not a regular file, held by
// another process or otherwise cannot be opened.
bool open_input(const char* name, InputFile& file);

// The whole length of an open input in bytes. False when it cannot be told.
bool input_size(const InputFile& file, std::uint64_t& size);

// Reads exactly size bytes from the start of the input. False when the read
// fails or delivers fewer bytes.
bool read_input(const InputFile& file, void* buffer, std::uint32_t size);

// Reads on from where the input stands until its end or until most bytes,
// into got: for a file whose length the system does not tell (a file in
// /proc gives 0). False when a read fails.
bool read_input_to_end(const InputFile& file, void* buffer, std::uint32_t most,
                       std::uint32_t& got);

void close_input(InputFile& file);

// Starts an output: a new temporary file beside name, which a later
// finish_output puts in place of name. False when it cannot be created.
bool create_output(const char* name, OutputFile& file);

// Writes all size bytes at the end of the output. False when any is not written.
bool write_output(OutputFile& file, const void* data, std::uint32_t size);

// What finish_output does where a file called name already exists:
// replace it, or keep it and fail.
enum class Existing { replace, keep };

// normal: the file is put in place once the system has all of it. synced:
// its bytes are on the disk before it is put in place, and so is the name
// after, so that a crash or power loss cannot leave a half file.
enum class Durability { normal, synced };

// The first step of finish_output: makes the temporary's bytes durable
// (when synced), gives it a lasting name of its own beside name, in
// temp_name, and closes it. False when that fails; the temporary is then gone.
bool keep_output(OutputFile& file, Durability durability);

// The second step: puts a kept output in place under name, then (when
// synced) makes the name durable. False when name cannot be taken: the
// output is then still there under temp_name; or when the name taken could
// not be made durable.
bool place_output(OutputFile& file, Existing existing, Durability durability);

// Closes the output when it is open and removes its temporary file, at any
// stage; name is not touched. Nothing to do for one already put in place.
void discard_output(OutputFile& file);

// Closes the output and puts it in place under name: keep_output and then
// place_output. False when the close, the flush or the replace fails, or
// when name exists and is to be kept; the temporary file is then removed
// and a previous file called name is left as it was.
inline bool finish_output(OutputFile& file, Existing existing = Existing::replace,
                          Durability durability = Durability::normal) {
    if (!keep_output(file, durability)) return false;
    if (place_output(file, existing, durability)) return true;
    discard_output(file);
    return false;
}

// False when something called name exists that a finished output could
// not replace now: a folder, or a file that another program holds open
// without letting others delete it.
bool can_replace(const char* name);

// The pair writer: every program puts its files in place through it, two of
// them or one, each written whole to its temporary first. seal_pair keeps
// each under a temporary name of its own (its bytes on the disk first, when
// synced) and then checks every name; only then does place_pair put each in
// place, in order. Between the two a program may do what must follow the
// checks and come before any name changes. So a failure before place_pair
// leaves every name as it was; only a replace that fails in spite of its
// check, once the first is in place, leaves the first one's new file beside
// the second one's old file: two names cannot change in one step.
inline constexpr int kMaxPairOutputs = 2;

// The steps of one output, as a half of this layer gives them: a type of
// four static functions keep, can_take, place and discard, as the steps of
// finish_output, can_replace and discard_output. The conversion's are
// below, the companions' (UTF-8 names on Windows) in companion_platform.h;
// each keeps the rules of its half. Called directly, never through a
// pointer.
struct ConversionSteps {
    static bool keep(OutputFile& file, Durability durability) {
        return keep_output(file, durability);
    }
    static bool can_take(const char* name, Existing) { return can_replace(name); }
    static bool place(OutputFile& file, Existing existing, Durability durability) {
        return place_output(file, existing, durability);
    }
    static void discard(OutputFile& file) { discard_output(file); }
};

struct OutputPair {
    OutputFile* files[kMaxPairOutputs];
    int count;  // 1 or 2
    Existing existing;
    Durability durability;
};

// How a stage of the pair writer went: done of the files, from the first,
// went through it (kept, or put in place); failed is the index of the one
// that failed, or -1. A failed keep has removed that file's temporary; a
// failed check or place leaves every kept file under its temporary name.
struct PairStage {
    int done = 0;
    int failed = -1;
};

// Keeps the first count files (count at most pair.count), then checks every
// name: a check is on all the pair's names, so a keep of fewer checks none.
template <typename Steps>
PairStage seal_pair(const OutputPair& pair, int count) {
    PairStage stage;
    for (; stage.done < count; ++stage.done) {
        if (!Steps::keep(*pair.files[stage.done], pair.durability)) {
            stage.failed = stage.done;
            return stage;
        }
    }
    for (int i = 0; count == pair.count && i < pair.count; ++i) {
        if (!Steps::can_take(pair.files[i]->name, pair.existing)) {
            stage.failed = i;
            return stage;
        }
    }
    return stage;
}

template <typename Steps>
PairStage place_pair(const OutputPair& pair) {
    PairStage stage;
    for (; stage.done < pair.count; ++stage.done) {
        if (!Steps::place(*pair.files[stage.done], pair.existing, pair.durability)) {
            stage.failed = stage.done;
            return stage;
        }
    }
    return stage;
}

// Seals and places a pair; on any failure removes what is not in place.
template <typename Steps>
bool finish_pair(const OutputPair& pair) {
    if (seal_pair<Steps>(pair, pair.count).failed < 0 && place_pair<Steps>(pair).failed < 0) {
        return true;
    }
    for (int i = 0; i < pair.count; ++i) Steps::discard(*pair.files[i]);
    return false;
}

// The conversion's two WAV files, each replacing its name.
inline bool finish_output_pair(OutputFile& first, OutputFile& second) {
    return finish_pair<ConversionSteps>(
        OutputPair{{&first, &second}, 2, Existing::replace, Durability::normal});
}

// True when something, of any kind, is called name.
bool file_exists(const char* name);

// What the system said about the last failed call of this layer, for a
// message ("No such file or directory"); never null.
const char* last_error_text();

// Shows a modal box with one OK button. A null caption shows the system's
// default caption. Returns the button that closed it.
int show_message(const char* text, const char* caption, MessageIcon icon);

[[noreturn]] void exit_process(int code);

}  // namespace mousewav::platform
