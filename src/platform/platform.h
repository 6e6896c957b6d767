// The services the conversion needs from the operating system: one input
// file read whole, output files put in place only when complete, a message
// box and the end of the process; and, further down, what the companion
// programs need beyond that. One source file per system implements these;
// the build picks it. No OS type or error code leaves this layer.
#pragma once

#include <cstdint>

namespace mousewav::platform {

enum class MessageIcon { error, information };

// The button that closes a message box.
inline constexpr int kButtonOk = 1;

struct InputFile {
    std::intptr_t handle;
};

// Longest path of the temporary file that stands in for an output while it
// is written; the outputs are short names in the working directory.
inline constexpr int kMaxTempNameChars = 260;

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
inline bool finish_outputs(OutputFile& first, OutputFile& second) {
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

// The companions' file services. Every name is UTF-8; on Windows it is
// converted at this boundary and opened through the wide-character
// functions, so it names exactly the file that the user named. None of
// these is used by the conversion, whose functions above keep their rules.

// What makes a file the one it is, whatever name reaches it: the device and
// inode on POSIX, the volume serial and file index on Windows.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
};

inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}

// The identity of the file that name reaches, through any symbolic link.
// False when nothing is there or it cannot be told.
bool identity_of(const char* name, FileIdentity& identity);

// What an existing name is, as an output sees it: absent; a regular file,
// which a finished output replaces; a stream (a FIFO, a character device, a
// terminal), written into directly; a folder; or anything else (a socket, a
// block device), which no output may be.
enum class NameKind { absent, regular, stream, folder, unusable };

// Through any symbolic link; a link that leads nowhere is absent.
NameKind kind_of(const char* name);

// True when a and b reach one file: one existing file by identity, or,
// where neither exists yet, the same entry of one folder ("out.csv" and
// "./out.csv"; on Windows also "OUT.CSV" and "out.csv.").
bool names_one_file(const char* a, const char* b);

// False, with the reason in last_error_text, when a kept output could not
// take name now: a folder, something that is neither absent nor a regular
// file, an existing file that is to be kept, or on Windows a file that is
// read-only or held open without letting others delete it.
bool can_take(const char* name, Existing existing);

// False, with the reason in last_error_text, when the system cannot create a
// file called name: on Windows a character it forbids (< > : " | ? * and
// control characters) or a device name (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, with any extension) in any part of it; or when name or its
// temporary would be longer than the system allows. True otherwise.
bool name_can_be_created(const char* name);

// Opens an existing regular file for reading, taking no lock: other
// readers, and a program holding it with a shared lock, do not stand in the
// way. False as for open_input.
bool open_shared_input(const char* name, InputFile& file);

// Starts an output of a companion: a new temporary file beside name, which
// the system removes if the process ends before keep_output (on POSIX it
// has no name until then; on Windows it is marked for deletion).
bool create_companion_output(const char* name, OutputFile& file);

// Makes the temporary's bytes durable (when synced), gives it a lasting name
// of its own beside name, in temp_name ("mouse.bin.3f9a0c"), and closes it.
// False when that fails; the temporary is then gone.
bool keep_output(OutputFile& file, Durability durability);

// Puts a kept output in place under name, then (when synced) makes the name
// durable. False when name cannot be taken: the output is then still there
// under temp_name, for the caller to keep or to remove.
bool place_output(OutputFile& file, Existing existing, Durability durability);

// Removes a companion output at any stage: closes it when open and removes
// its temporary, whatever name it has; name is not touched.
void discard_companion_output(OutputFile& file);

// Opens an existing stream (see NameKind) to be written into directly, or,
// for a null name, takes the standard output. write_output writes into it.
bool open_stream_output(const char* name, OutputFile& file);

// Closes a stream output; the standard output is only flushed. False when
// the system reports an error.
bool close_stream_output(OutputFile& file);

// The arguments as UTF-8: on POSIX argv itself; on Windows the command line
// of the process in UTF-16, converted (GetCommandLineW), and count set to
// their number. The strings last as long as the process.
char** utf8_arguments(int& count, char** argv);

// show_message for a companion: text and caption are UTF-8.
int show_companion_message(const char* text, const char* caption, MessageIcon icon);

// What the system said about the last failed call of this layer, for a
// message ("No such file or directory"); never null.
const char* last_error_text();

// Shows a modal box with one OK button. A null caption shows the system's
// default caption. Returns the button that closed it.
int show_message(const char* text, const char* caption, MessageIcon icon);

[[noreturn]] void exit_process(int code);

}  // namespace mousewav::platform
