// The file services of the companion programs, beyond the conversion's in
// platform.h, which they use too. Every name is UTF-8; on Windows it is
// converted at this boundary and opened through the wide-character
// functions, so it names exactly the file that the user named. None of
// these is used by the conversion, whose functions keep their own rules.
// companion_platform_posix.cpp and companion_platform_win32.cpp implement
// them; the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace mousewav::platform {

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

// The name that an output called name replaces, into target: name itself,
// or where name is a symbolic link the name it finally leads to, each link
// followed in turn and a relative one taken from the folder of the link,
// whether or not anything is there. False, with the reason, when the links
// do not end or one cannot be read. On Windows name itself, as its outputs
// have always taken it.
bool final_target(const char* name, std::string& target);

// True when name reaches the very file that the process's standard output
// is, by identity, whatever name it is given by (on Linux /dev/stdout,
// /proc/self/fd/1, a link to it, or the file that it is redirected to).
// Always false on Windows, whose programs take only "-" for it.
bool is_standard_output(const char* name);

// An advisory lock on the folder of name, which runs that put a set of
// outputs in place there take in turn; nothing else takes it, so a program
// that only reads is never stopped by it. handle is -1 when none is held.
struct FolderLock {
    std::intptr_t handle = -1;
};

// Takes the lock, waiting for another holder at most wait_ms. False when it
// is not taken: the folder cannot be opened, the system gives no such lock,
// or the wait ran out; the caller goes on without it. No lock on Windows.
bool lock_folder_of(const char* name, std::uint32_t wait_ms, FolderLock& lock);

void unlock_folder(FolderLock& lock);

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
// the system removes if the process ends before keep_companion_output (on
// POSIX it has no name until then; on Windows it is marked for deletion).
bool create_companion_output(const char* name, OutputFile& file);

// keep_output for a companion output, its names UTF-8; on Windows it also
// lifts the mark for deletion.
bool keep_companion_output(OutputFile& file, Durability durability);

// place_output for a companion output, its names UTF-8.
bool place_companion_output(OutputFile& file, Existing existing, Durability durability);

// Removes a companion output at any stage: closes it when open and removes
// its temporary, whatever name it has; name is not touched.
void discard_companion_output(OutputFile& file);

// The companions' steps for the pair writer (platform.h), their names
// checked by can_take.
struct CompanionSteps {
    static bool keep(OutputFile& file, Durability durability) {
        return keep_companion_output(file, durability);
    }
    static bool can_take(const char* name, Existing existing) {
        return platform::can_take(name, existing);
    }
    static bool place(OutputFile& file, Existing existing, Durability durability) {
        return place_companion_output(file, existing, durability);
    }
    static void discard(OutputFile& file) { discard_companion_output(file); }
};

// Opens an existing stream (see NameKind) to be written into directly, or,
// for a null name, takes the standard output. write_output writes into it.
bool open_stream_output(const char* name, OutputFile& file);

// Closes a stream output; the standard output is only flushed. False when
// the system reports an error.
bool close_stream_output(OutputFile& file);

// Readies a companion's process before it does anything else. On POSIX:
// descriptors 0, 1 and 2 are open (on the null device where one was
// closed), so that no file the program opens takes their place and no text
// meant for a terminal lands in it; and a write past a file-size limit
// fails ("File too large") rather than ending the process. Nothing to do on
// Windows.
void start_companion();

// Asks the system to back the bytes bytes at start, memory about to be
// filled from its start (a long reports file's reports, some megabytes),
// with large pages where it has them, so that it is not taken 4 KB at a
// time: each first touch of a 4 KB page costs about as much as 20,000
// instructions. On Linux by transparent huge pages (MADV_HUGEPAGE), where
// the system offers them; nothing to do on Windows, whose large pages need
// a right that a user is not given.
void advise_large_pages(void* start, std::size_t bytes);

// The width in columns of the terminal that standard output is, or nothing
// when it is none (a file, a pipe) or the system cannot tell: on POSIX the
// terminal's window size, on Windows the console's window.
std::optional<std::size_t> terminal_columns();

// Whether text written to standard output may hold UTF-8 beyond ASCII
// ("\u00b5", "\u00b1"): on POSIX where the locale's character set is UTF-8,
// by the first of LC_ALL, LC_CTYPE and LANG that is set, as the C library
// chooses it; on Windows where the console's output code page is 65001.
bool output_takes_utf8();

// The arguments as UTF-8: on POSIX argv itself; on Windows the command line
// of the process in UTF-16, converted (GetCommandLineW), and count set to
// their number. The strings last as long as the process.
char** utf8_arguments(int& count, char** argv);

// show_message for a companion: text and caption are UTF-8.
int show_companion_message(const char* text, const char* caption, MessageIcon icon);

// True when the process has a console that no other process shares: on
// Windows, one the system made for it alone, as it does for a console
// program started from the shell by a double-click (GetConsoleProcessList
// counts only this process). From a command prompt, a script or a terminal
// the console is shared, or there is none: false. Always false on POSIX.
bool has_own_console();

// Leaves the process's console: one that no other process shares closes,
// window and all. Nothing to do on POSIX.
void leave_console();

// Asks the system's shell to open the file name with the program chosen for
// its kind (a page in the browser) and returns without waiting for it. The
// shell shows no box of its own: false, with the reason in last_error_text,
// when it cannot (no program for the kind). On POSIX always false.
bool open_in_shell(const char* name);

}  // namespace mousewav::platform
