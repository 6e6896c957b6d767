// POSIX file services of the conversion, with the Windows semantics the
// tool is built on: an input opened without sharing is held under an
// exclusive flock, an output is written to an unnamed (or, where that
// cannot be, a named) temporary file and then put in place under its name,
// and a message box is one block on standard error.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_services_posix.h"

namespace mousewav::platform {
namespace {

bool append(char* buffer, std::size_t capacity, std::size_t& used, const char* text) {
    const std::size_t length = std::strlen(text);
    if (used + length >= capacity) return false;
    std::memcpy(buffer + used, text, length);
    used += length;
    return true;
}

}  // namespace

namespace posix {

bool write_all(int fd, const void* data, std::uint32_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        bytes += written;
        size -= static_cast<std::uint32_t>(written);
    }
    return true;
}

namespace {

const char* g_last_error = "";

}  // namespace

bool fail(const char* text) {
    g_last_error = text;
    return false;
}

bool fail_errno() { return fail(std::strerror(errno)); }

bool folder_of(const char* name, char (&folder)[kMaxTempNameChars]) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        std::memcpy(folder, ".", 2);
        return true;
    }
    const auto length = static_cast<std::size_t>(slash - name);
    if (length + 1 >= sizeof folder) return false;
    std::memcpy(folder, name, length == 0 ? 1 : length);  // "/x" lies in "/"
    folder[length == 0 ? 1 : length] = '\0';
    return true;
}

bool temporary_beside(const char* name, const char* suffix, char (&temp)[kMaxTempNameChars]) {
    static_assert(kMaxTempNameChars >= PATH_MAX, "a temporary's path fits as any path does");
    const std::size_t length = std::strlen(name);
    const std::size_t extra = std::strlen(suffix);
    const char* slash = std::strrchr(name, '/');
    const std::size_t folder = slash == nullptr ? 0 : static_cast<std::size_t>(slash + 1 - name);
    // The last part's bytes that fit both limits beside the suffix.
    const std::size_t last = length - folder;
    std::size_t kept = last;
    if (kept + extra > NAME_MAX) kept = NAME_MAX > extra ? NAME_MAX - extra : 0;
    if (folder + kept + extra + 1 > PATH_MAX) {
        kept = PATH_MAX > folder + extra + 1 ? PATH_MAX - folder - extra - 1 : 0;
    }
    if (kept == 0 && last > 0) return fail("File name too long for its temporary file");
    // Not inside a UTF-8 character: back off over its continuation bytes.
    while (kept < last && kept > 0 && (static_cast<unsigned char>(name[folder + kept]) & 0xC0) == 0x80) {
        --kept;
    }
    std::memcpy(temp, name, folder + kept);
    std::memcpy(temp + folder + kept, suffix, extra + 1);
    return true;
}

namespace {

// Gives the unnamed file fd a fresh name beside file.name, in temp_name.
// linkat never replaces, so a taken name is simply tried again.
bool link_unnamed(int fd, OutputFile& file) {
    char source[32];
    std::snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned tag = (static_cast<unsigned>(::getpid()) * 2654435761U) ^ counter++;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", tag & 0xFFFFFFU);
        if (!temporary_beside(file.name, suffix, file.temp_name)) break;
        if (::linkat(AT_FDCWD, source, AT_FDCWD, file.temp_name, AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    fail_errno();
    file.temp_name[0] = '\0';
    return false;
}

// Makes a new or changed name in the folder of name durable.
bool sync_folder_of(const char* name) {
    char folder[kMaxTempNameChars];
    if (!folder_of(name, folder)) return fail("file name too long");
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail_errno();
    const bool synced = ::fsync(fd) == 0 || fail_errno();
    ::close(fd);
    return synced;
}

}  // namespace

void remove_temporary(OutputFile& file) {
    if (file.temp_name[0] != '\0') ::unlink(file.temp_name);
    file.temp_name[0] = '\0';
}

int open_regular_input(const char* name, bool exclusive) {
    // O_NONBLOCK keeps a FIFO of that name from stalling the open; such a
    // file is then refused as not regular.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail_errno();
        return -1;
    }
    struct stat info {};
    bool usable = ::fstat(fd, &info) == 0 || fail_errno();
    if (usable && !S_ISREG(info.st_mode)) {
        usable = fail(S_ISDIR(info.st_mode) ? "Is a directory" : "Not a regular file");
    }
    if (usable && exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        usable = fail(errno == EWOULDBLOCK ? "Held open by another program" : std::strerror(errno));
    }
    if (usable) return fd;
    ::close(fd);
    return -1;
}

}  // namespace posix

using namespace posix;

bool open_input(const char* name, InputFile& file) {
    file.handle = open_regular_input(name, true);
    return file.handle >= 0;
}

bool input_size(const InputFile& file, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(fd_of(file.handle), &info) != 0) return fail_errno();
    if (info.st_size < 0) return fail("Invalid file size");
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool read_input(const InputFile& file, void* buffer, std::uint32_t size) {
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::read(fd_of(file.handle), bytes, size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail_errno();
        }
        if (got == 0) return fail("The file shrank while it was read");
        bytes += got;
        size -= static_cast<std::uint32_t>(got);
    }
    return true;
}

bool read_input_to_end(const InputFile& file, void* buffer, std::uint32_t most,
                       std::uint32_t& got) {
    char* bytes = static_cast<char*>(buffer);
    got = 0;
    while (got < most) {
        const ssize_t part = ::read(fd_of(file.handle), bytes + got, most - got);
        if (part < 0) {
            if (errno == EINTR) continue;
            return fail_errno();
        }
        if (part == 0) break;
        got += static_cast<std::uint32_t>(part);
    }
    return true;
}

void close_input(InputFile& file) {
    ::close(fd_of(file.handle));  // also releases the lock
    file.handle = -1;
}

bool create_output(const char* name, OutputFile& file) {
    // A write past a file-size limit is then a failed write, which the
    // caller reports, not the end of the process.
    ::signal(SIGXFSZ, SIG_IGN);
    file.name = name;
    file.temp_name[0] = '\0';
    char folder[kMaxTempNameChars];
    if (!folder_of(name, folder)) return fail("file name too long");
    // Unnamed while it is written, so a run killed midway leaves nothing.
    // The mode is what the umask gives a new file. Where the file system or
    // /proc cannot link it in later, a named file stands in.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.handle = fd;
            return true;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail_errno();
    }
    if (!temporary_beside(name, kTemporarySuffix, file.temp_name)) return false;
    // mkstemp creates the file exclusively, so an existing file or link of
    // the temporary name is never followed.
    const int fd = ::mkstemp(file.temp_name);
    if (fd < 0) {
        file.temp_name[0] = '\0';
        return fail_errno();
    }
    // mkstemp leaves the file owner-only; the outputs are ordinary files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        fail_errno();
        ::close(fd);
        remove_temporary(file);
        return false;
    }
    file.handle = fd;
    return true;
}

bool write_output(OutputFile& file, const void* data, std::uint32_t size) {
    return write_all(fd_of(file.handle), data, size) || fail_errno();
}

bool keep_output(OutputFile& file, Durability durability) {
    const int fd = fd_of(file.handle);
    bool kept = durability == Durability::normal || ::fsync(fd) == 0 || fail_errno();
    if (kept && file.temp_name[0] == '\0') kept = link_unnamed(fd, file);
    kept = (::close(fd) == 0 || fail_errno()) && kept;
    file.handle = -1;
    if (!kept) remove_temporary(file);
    return kept;
}

bool place_output(OutputFile& file, Existing existing, Durability durability) {
    // A name to be kept is linked, which fails where it exists; the
    // temporary name then goes.
    const bool placed = existing == Existing::replace
                            ? ::rename(file.temp_name, file.name) == 0 || fail_errno()
                            : ::link(file.temp_name, file.name) == 0 || fail_errno();
    if (!placed) return false;
    if (existing == Existing::keep) ::unlink(file.temp_name);
    file.temp_name[0] = '\0';
    return durability == Durability::normal || sync_folder_of(file.name);
}

void discard_output(OutputFile& file) {
    if (file.handle >= 0) ::close(fd_of(file.handle));
    file.handle = -1;
    remove_temporary(file);
}

bool can_replace(const char* name) {
    struct stat info {};
    return ::lstat(name, &info) != 0 || !S_ISDIR(info.st_mode) || fail("Is a directory");
}

bool file_exists(const char* name) {
    struct stat info {};
    return ::lstat(name, &info) == 0;
}

const char* last_error_text() { return g_last_error; }

int show_message(const char* text, const char* caption, MessageIcon icon) {
    // The whole box goes out in one write so that it cannot interleave:
    //   [caption] (icon)
    //   text, with each CR LF as a line break
    static char block[1024];
    std::size_t used = 0;
    const char* icon_name = icon == MessageIcon::error ? "error" : "information";
    bool fits = append(block, sizeof block, used, "[") &&
                append(block, sizeof block, used, caption != nullptr ? caption : "Error") &&
                append(block, sizeof block, used, "] (") &&
                append(block, sizeof block, used, icon_name) &&
                append(block, sizeof block, used, ")\n");
    for (const char* c = text; fits && *c != '\0'; ++c) {
        if (c[0] == '\r' && c[1] == '\n') continue;
        fits = used + 1 < sizeof block;
        if (fits) block[used++] = *c;
    }
    if (fits && used + 1 < sizeof block) block[used++] = '\n';
    // The text is a courtesy: a standard error that nobody reads must not
    // end the process with SIGPIPE or change its exit code.
    ::signal(SIGPIPE, SIG_IGN);
    write_all(STDERR_FILENO, block, static_cast<std::uint32_t>(used));
    return kButtonOk;
}

void exit_process(int code) { ::_exit(code); }

}  // namespace mousewav::platform
