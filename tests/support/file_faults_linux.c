/* Preloaded into a real program by the tests: file faults that a real file
 * system gives only now and then, and a trace of what was made durable and
 * named in which order.
 *
 *   MOUSEWAV_FAULTS      comma-separated:
 *                        tmpfile_unsupported  open with O_TMPFILE fails with EOPNOTSUPP
 *                        temporary_taken_once the name of the first linkat is
 *                                             taken by another file just before
 *                                             it, so that it fails with EEXIST;
 *                                             that file goes once a later linkat
 *                                             gives a name
 *   MOUSEWAV_FILE_TRACE  a file to which each fsync, link, linkat and rename
 *                        is appended as a line: "fsync file PATH",
 *                        "fsync folder PATH", "link FROM TO", "rename FROM TO" */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int has_fault(const char* name) {
    const char* faults = getenv("MOUSEWAV_FAULTS");
    if (faults == NULL) return 0;
    const size_t length = strlen(name);
    for (const char* at = strstr(faults, name); at != NULL; at = strstr(at + 1, name)) {
        if ((at == faults || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) return 1;
    }
    return 0;
}

static void trace(const char* what, const char* a, const char* b) {
    const char* path = getenv("MOUSEWAV_FILE_TRACE");
    if (path == NULL) return;
    FILE* file = fopen(path, "a");
    if (file == NULL) return;
    fprintf(file, "%s %s%s%s\n", what, a, b != NULL ? " " : "", b != NULL ? b : "");
    fclose(file);
}

static int tmpfile_refused(int flags) {
    if ((flags & O_TMPFILE) == O_TMPFILE && has_fault("tmpfile_unsupported")) {
        errno = EOPNOTSUPP;
        return 1;
    }
    return 0;
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

// The mode that open passes only with O_CREAT or O_TMPFILE, read from the
// arguments after flags.
#define MODE_ARGUMENT(flags, mode)                                          \
    if (((flags) & O_CREAT) != 0 || ((flags) & O_TMPFILE) == O_TMPFILE) { \
        va_list rest;                                                     \
        va_start(rest, flags);                                            \
        (mode) = (mode_t)va_arg(rest, int);                               \
        va_end(rest);                                                     \
    }

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (tmpfile_refused(flags)) return -1;
    return NEXT("open", OpenFunction)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (tmpfile_refused(flags)) return -1;
    return NEXT("open64", OpenFunction)(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    if (tmpfile_refused(flags)) return -1;
    return NEXT("openat", OpenAtFunction)(folder, path, flags, mode);
}

int fsync(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    path[length < 0 ? 0 : length] = '\0';
    struct stat info;
    const int folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    const int result = NEXT("fsync", int (*)(int))(fd);
    trace(folder ? "fsync folder" : "fsync file", path, NULL);
    return result;
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    // The name taken for real, so that only another name can succeed.
    static int taken;
    static char taker[4096];
    if (!taken && has_fault("temporary_taken_once")) {
        taken = 1;
        const int fd = NEXT("openat", OpenAtFunction)(to_folder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            snprintf(taker, sizeof taker, "%s", to);
        }
    }
    const int result =
        NEXT("linkat", int (*)(int, const char*, int, const char*, int))(from_folder, from, to_folder, to, flags);
    if (result == 0) {
        trace("link", from, to);
        if (taker[0] != '\0') {
            const int saved = errno;
            unlinkat(to_folder, taker, 0);
            errno = saved;
            taker[0] = '\0';
        }
    }
    return result;
}

int link(const char* from, const char* to) {
    const int result = NEXT("link", int (*)(const char*, const char*))(from, to);
    if (result == 0) trace("link", from, to);
    return result;
}

int rename(const char* from, const char* to) {
    const int result = NEXT("rename", int (*)(const char*, const char*))(from, to);
    if (result == 0) trace("rename", from, to);
    return result;
}
