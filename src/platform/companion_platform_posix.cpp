// POSIX file services of the companions: file identity, the kinds of
// names an output may take, unlocked reads, outputs kept and placed as
// separate steps, and streams written into.
#include "platform/companion_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "platform/file_services_posix.h"

namespace mousewav::platform {

using namespace posix;

bool identity_of(const char* name, FileIdentity& identity) {
    struct stat info {};
    if (::stat(name, &info) != 0) return fail_errno();
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

NameKind kind_of(const char* name) {
    struct stat info {};
    if (::stat(name, &info) != 0) return NameKind::absent;
    if (S_ISREG(info.st_mode)) return NameKind::regular;
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return NameKind::stream;
    if (S_ISDIR(info.st_mode)) return NameKind::folder;
    return NameKind::unusable;
}

bool final_target(const char* name, std::string& target) {
    // As many links as the system itself follows in one path (its ELOOP).
    constexpr int kMaxLinks = 40;
    target = name;
    char link[kMaxTempNameChars];
    for (int step = 0; step < kMaxLinks; ++step) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0) return fail_errno();
        if (length == 0 || static_cast<std::size_t>(length) >= sizeof link) {
            return fail("File name too long");
        }
        std::string next(link, static_cast<std::size_t>(length));
        const std::size_t slash = target.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next.insert(0, target, 0, slash + 1);
        }
        target = std::move(next);
    }
    return fail("Too many levels of symbolic links");
}

bool is_standard_output(const char* name) {
    struct stat named {};
    struct stat standard {};
    return ::stat(name, &named) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
           named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

bool lock_folder_of(const char* name, std::uint32_t wait_ms, FolderLock& lock) {
    lock.handle = -1;
    // The folder is opened for reading only, and the lock is flock's on
    // it: no lock file is made, so the lock is there where the folder takes
    // no new file, and a folder that cannot be read (or a file system
    // without flock) gives none, and the caller goes on without it.
    char folder[kMaxTempNameChars];
    if (!folder_of(name, folder)) return fail("File name too long");
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail_errno();
    // Tried every 5 ms rather than waited for, so that a holder that never
    // lets go (a stopped process) delays this run by wait_ms at most.
    constexpr long kPollNs = 5'000'000;
    for (std::uint64_t waited_ns = 0;; waited_ns += kPollNs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.handle = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited_ns >= std::uint64_t{wait_ms} * 1'000'000) {
            errno = EWOULDBLOCK;
            break;
        }
        const timespec pause{0, kPollNs};
        ::nanosleep(&pause, nullptr);
    }
    fail_errno();
    ::close(fd);
    return false;
}

void unlock_folder(FolderLock& lock) {
    if (lock.handle >= 0) ::close(fd_of(lock.handle));  // which lets go of the lock
    lock.handle = -1;
}

bool names_one_file(const char* a, const char* b) {
    FileIdentity first{};
    FileIdentity second{};
    const bool a_exists = identity_of(a, first);
    const bool b_exists = identity_of(b, second);
    if (a_exists || b_exists) return a_exists && b_exists && same_file(first, second);
    // Neither exists: the same last part in one folder.
    char folder_a[kMaxTempNameChars];
    char folder_b[kMaxTempNameChars];
    if (!folder_of(a, folder_a) || !folder_of(b, folder_b)) return false;
    const char* slash_a = std::strrchr(a, '/');
    const char* slash_b = std::strrchr(b, '/');
    const char* last_a = slash_a == nullptr ? a : slash_a + 1;
    const char* last_b = slash_b == nullptr ? b : slash_b + 1;
    return std::strcmp(last_a, last_b) == 0 && identity_of(folder_a, first) &&
           identity_of(folder_b, second) && same_file(first, second);
}

bool can_take(const char* name, Existing existing) {
    struct stat info {};
    if (::lstat(name, &info) != 0) return true;
    if (S_ISDIR(info.st_mode)) return fail("Is a directory");
    if (S_ISLNK(info.st_mode) && ::stat(name, &info) != 0) {
        return existing == Existing::replace || fail("File exists");  // a link to nothing
    }
    if (!S_ISREG(info.st_mode)) return fail("Not a regular file");
    return existing == Existing::replace || fail("File exists");
}

bool name_can_be_created(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length == 0) return fail("No such file or directory");
    // What the system takes as a name, and room for a temporary beside it.
    const char* slash = std::strrchr(name, '/');
    const std::size_t last = slash == nullptr ? length : std::strlen(slash + 1);
    if (length + 1 > PATH_MAX || last > NAME_MAX) return fail("File name too long");
    char temp[kMaxTempNameChars];
    return temporary_beside(name, kTemporarySuffix, temp);
}

bool open_shared_input(const char* name, InputFile& file) {
    file.handle = open_regular_input(name, false);
    return file.handle >= 0;
}

bool create_companion_output(const char* name, OutputFile& file) {
    return create_output(name, file);
}

bool keep_companion_output(OutputFile& file, Durability durability) {
    return keep_output(file, durability);
}

bool place_companion_output(OutputFile& file, Existing existing, Durability durability) {
    return place_output(file, existing, durability);
}

void discard_companion_output(OutputFile& file) { discard_output(file); }

bool open_stream_output(const char* name, OutputFile& file) {
    // A reader that goes away is a failed write, not the end of the process.
    ::signal(SIGPIPE, SIG_IGN);
    file.temp_name[0] = '\0';
    if (name == nullptr) {
        file.handle = STDOUT_FILENO;
        return true;
    }
    // A FIFO waits here for its reader, as it does for any writer; but a
    // program that holds the stop signals blocked (mouserec, while it
    // records) would then never see them, so the open does not block: it is
    // tried again while no stop signal waits, and a stop signal ends the
    // wait with a failure. A program that takes them at once ends at them
    // as it would in a blocking open.
    int fd = -1;
    for (;;) {
        fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || errno != ENXIO) break;  // ENXIO: a FIFO with no reader yet
        sigset_t stops;
        sigemptyset(&stops);
        for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
        const timespec pause{0, 50'000'000};
        const int taken = ::sigtimedwait(&stops, nullptr, &pause);
        if (taken > 0) return fail("stopped while waiting for a program to read the FIFO");
    }
    if (fd < 0) return fail_errno();
    // Written with blocking writes, as any stream.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail_errno();
        ::close(fd);
        return false;
    }
    file.handle = fd;
    return true;
}

bool close_stream_output(OutputFile& file) {
    const int fd = fd_of(file.handle);
    file.handle = -1;
    if (fd == STDOUT_FILENO) return true;
    return ::close(fd) == 0 || fail_errno();
}

void start_companion() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor, which is fd itself.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::size_t> terminal_columns() {
    if (::isatty(STDOUT_FILENO) != 1) return std::nullopt;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return size.ws_col;
}

bool output_takes_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string lower(value);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

char** utf8_arguments(int&, char** argv) { return argv; }

int show_companion_message(const char* text, const char* caption, MessageIcon icon) {
    return show_message(text, caption, icon);
}

bool has_own_console() { return false; }

void leave_console() {}

void advise_large_pages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // The whole pages of the memory: madvise takes a range that starts on
    // one. A system without the pages, or that refuses, leaves the memory
    // as it is, which is only slower.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

bool open_in_shell(const char*) { return fail("No shell opens files here"); }

}  // namespace mousewav::platform
