// POSIX file services, with the Windows semantics the tool is built on:
// an input opened without sharing is held under an exclusive flock, an
// output is written to a temporary file and renamed over its name, and a
// message box is one block on standard error.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mousewav::platform {
namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Retries writes cut short by a signal or a partial transfer; false on any
// error, including a full disk.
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

bool append(char* buffer, std::size_t capacity, std::size_t& used, const char* text) {
    const std::size_t length = std::strlen(text);
    if (used + length >= capacity) return false;
    std::memcpy(buffer + used, text, length);
    used += length;
    return true;
}

}  // namespace

bool open_input(const char* name, InputFile& file) {
    // O_NONBLOCK keeps a FIFO of that name from stalling the open; such a
    // file is then refused as not regular.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool input_size(const InputFile& file, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(fd_of(file.handle), &info) != 0 || info.st_size < 0) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool read_input(const InputFile& file, void* buffer, std::uint32_t size) {
    char* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::read(fd_of(file.handle), bytes, size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;  // the file shrank since its size was taken
        bytes += got;
        size -= static_cast<std::uint32_t>(got);
    }
    return true;
}

void close_input(InputFile& file) {
    ::close(fd_of(file.handle));  // also releases the lock
    file.handle = -1;
}

bool create_output(const char* name, OutputFile& file) {
    static constexpr char kSuffix[] = ".XXXXXX";
    const std::size_t length = std::strlen(name);
    if (length + sizeof kSuffix > sizeof file.temp_name) return false;
    std::memcpy(file.temp_name, name, length);
    std::memcpy(file.temp_name + length, kSuffix, sizeof kSuffix);
    // mkstemp creates the file exclusively, so an existing file or link of
    // the temporary name is never followed.
    const int fd = ::mkstemp(file.temp_name);
    if (fd < 0) return false;
    // The outputs are ordinary files; mkstemp would leave them owner-only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
        ::close(fd);
        ::unlink(file.temp_name);
        return false;
    }
    file.handle = fd;
    file.name = name;
    return true;
}

bool write_output(OutputFile& file, const void* data, std::uint32_t size) {
    return write_all(fd_of(file.handle), data, size);
}

bool finish_output(OutputFile& file) {
    const bool closed = ::close(fd_of(file.handle)) == 0;
    file.handle = -1;
    if (!closed || ::rename(file.temp_name, file.name) != 0) {
        ::unlink(file.temp_name);
        return false;
    }
    return true;
}

void discard_output(OutputFile& file) {
    ::close(fd_of(file.handle));
    file.handle = -1;
    ::unlink(file.temp_name);
}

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
    write_all(STDERR_FILENO, block, static_cast<std::uint32_t>(used));
    return kButtonOk;
}

void exit_process(int code) { ::_exit(code); }

}  // namespace mousewav::platform
