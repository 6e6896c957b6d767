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

// Closes the output and puts it in place under name. False when the close,
// the flush or the replace fails, or when name exists and is to be kept; the
// temporary file is then removed and a previous file called name is left as
// it was.
bool finish_output(OutputFile& file, Existing existing = Existing::replace,
                   Durability durability = Durability::normal);

// Closes the output and removes its temporary file; name is not touched.
void discard_output(OutputFile& file);

// False when something called name exists that a finished output could
// not replace now: a folder, or a file that another program holds open
// without letting others delete it.
bool can_replace(const char* name);

// Puts two written outputs in place, first then second, each replacing its
// name. Both names are checked first, so a name that cannot be replaced
// changes neither. Only a replace that fails in spite of its check, once the
// first is in place, leaves the first one's new file beside the second one's
// old file: two names cannot change in one step.
inline bool finish_output_pair(OutputFile& first, OutputFile& second) {
    if (!can_replace(first.name) || !can_replace(second.name)) {
        discard_output(first);
        discard_output(second);
        return false;
    }
    if (!finish_output(first)) {
        discard_output(second);
        return false;
    }
    return finish_output(second);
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
