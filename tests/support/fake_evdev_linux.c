/* Stand-in evdev devices for the end-to-end tests of mouserec, loaded with
 * LD_PRELOAD, on a machine that has neither a mouse nor /dev/uinput.
 *
 * A fake device is a pseudo-terminal in raw mode: the test writes the
 * kernel's input_event records into its master side, and mouserec opens
 * the slave side, a character device, as it would an event device. This
 * library answers the evdev ioctls on it as a driver would, hands out
 * whole events only, as the kernel does, and makes a hung-up terminal
 * look unplugged (ENODEV). Everything else passes through.
 *
 *   FAKE_EVDEV       "PATH|NAME|KIND;..." for each fake device: the slave
 *                    path, the name EVIOCGNAME gives, and mouse (REL_X,
 *                    REL_Y, a wheel, buttons), x-only (REL_X alone) or
 *                    keyboard (keys alone).
 *   FAKE_INPUT_DIR   a folder that stands in for /dev/input, for opendir
 *                    and open.
 *   FAKE_EVDEV_LOG   a file that gets one line per read of a fake device,
 *                    "PATH BYTES", and one per grab or clock set.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

enum { kEventBytes = sizeof(struct input_event), kMaxFds = 256, kPendingBytes = 8192 };

struct Fake {
    char name[128];
    char kind[16];
};

struct Pending {
    unsigned char bytes[kPendingBytes];
    size_t size;
};

static struct Pending g_pending[kMaxFds];

/* The next definition of symbol, the C library's: POSIX lets a data
   pointer from dlsym become a function pointer through its bytes. */
#define NEXT(pointer, symbol)                              \
    do {                                                   \
        void* found = dlsym(RTLD_NEXT, symbol);            \
        memcpy(&(pointer), &found, sizeof(pointer));       \
    } while (0)

/* The fake device that fd is open on; false for any other file. */
static int fake_of(int fd, struct Fake* fake) {
    const char* devices = getenv("FAKE_EVDEV");
    if (devices == NULL || fd < 0) return 0;
    char link[64], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return 0;
    target[length] = '\0';
    /* A hung-up terminal's name gets this mark. */
    static const char kDeleted[] = " (deleted)";
    size_t target_length = (size_t)length;
    if (target_length > sizeof kDeleted - 1 &&
        strcmp(target + target_length - (sizeof kDeleted - 1), kDeleted) == 0) {
        target_length -= sizeof kDeleted - 1;
    }
    const char* entry = devices;
    while (*entry != '\0') {
        const char* end = strchr(entry, ';');
        if (end == NULL) end = entry + strlen(entry);
        const char* bar = memchr(entry, '|', (size_t)(end - entry));
        const char* bar2 = bar ? memchr(bar + 1, '|', (size_t)(end - bar - 1)) : NULL;
        if (bar2 != NULL && (size_t)(bar - entry) == target_length &&
            memcmp(entry, target, target_length) == 0) {
            snprintf(fake->name, sizeof fake->name, "%.*s", (int)(bar2 - bar - 1), bar + 1);
            snprintf(fake->kind, sizeof fake->kind, "%.*s", (int)(end - bar2 - 1), bar2 + 1);
            return 1;
        }
        entry = *end == ';' ? end + 1 : end;
    }
    return 0;
}

static void note(const char* format, ...) {
    const char* path = getenv("FAKE_EVDEV_LOG");
    if (path == NULL) return;
    FILE* log = fopen(path, "a");
    if (log == NULL) return;
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fclose(log);
}

static void set_bit(unsigned char* bits, size_t size, unsigned bit) {
    if (bit / 8 < size) bits[bit / 8] |= (unsigned char)(1U << (bit % 8));
}

static int answer(int fd, const struct Fake* fake, unsigned long request, void* argument) {
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    const int mouse = strcmp(fake->kind, "mouse") == 0;
    const int x_only = strcmp(fake->kind, "x-only") == 0;
    const int keyboard = strcmp(fake->kind, "keyboard") == 0;
    if (request == EVIOCSCLOCKID) {
        const int clock = *(const int*)argument;
        note("clock %d %d\n", fd, clock);
        if (clock != CLOCK_MONOTONIC && clock != CLOCK_REALTIME && clock != CLOCK_BOOTTIME) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    if (request == EVIOCGRAB) {
        note("grab %d\n", fd);
        return 0;
    }
    if (request == EVIOCGVERSION) {
        *(int*)argument = EV_VERSION;
        return 0;
    }
    if (request == EVIOCGID) {
        /* The same USB vendor and product for every fake device. */
        struct input_id* id = argument;
        memset(id, 0, sizeof *id);
        id->bustype = BUS_USB;
        id->vendor = 0x1d57;
        id->product = 0xad03;
        return 0;
    }
    if (_IOC_DIR(request) != _IOC_READ) {
        errno = EINVAL;
        return -1;
    }
    unsigned char* bytes = argument;
    memset(bytes, 0, size);
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        snprintf(argument, size, "%s", fake->name);
        return (int)(strlen(fake->name) + 1 < size ? strlen(fake->name) + 1 : size);
    }
    if (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))) {
        errno = ENOENT;
        return -1;
    }
    if (nr == _IOC_NR(EVIOCGBIT(0, 0))) {
        set_bit(bytes, size, EV_SYN);
        set_bit(bytes, size, EV_KEY);
        if (!keyboard) set_bit(bytes, size, EV_REL);
        if (mouse) set_bit(bytes, size, EV_MSC);
    } else if (nr == _IOC_NR(EVIOCGBIT(EV_REL, 0))) {
        if (mouse || x_only) set_bit(bytes, size, REL_X);
        if (mouse) set_bit(bytes, size, REL_Y);
        if (mouse) set_bit(bytes, size, REL_WHEEL);
    } else if (nr == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
        if (keyboard) {
            for (unsigned key = KEY_ESC; key <= KEY_SPACE; ++key) set_bit(bytes, size, key);
        } else {
            set_bit(bytes, size, BTN_LEFT);
            set_bit(bytes, size, BTN_RIGHT);
        }
    } else if (nr == _IOC_NR(EVIOCGBIT(EV_MSC, 0))) {
        if (mouse) set_bit(bytes, size, MSC_SCAN);
    }
    /* Every other bit mask and state (properties, keys, LEDs, switches):
       nothing set. */
    return (int)size;
}

int ioctl(int fd, unsigned long request, ...) {
    static int (*real_ioctl)(int, unsigned long, ...);
    if (real_ioctl == NULL) NEXT(real_ioctl, "ioctl");
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    struct Fake fake;
    if (_IOC_TYPE(request) == 'E' && fake_of(fd, &fake)) return answer(fd, &fake, request, argument);
    return real_ioctl(fd, request, argument);
}

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*real_read)(int, void*, size_t);
    if (real_read == NULL) NEXT(real_read, "read");
    struct Fake fake;
    if (fd >= kMaxFds || !fake_of(fd, &fake)) return real_read(fd, buffer, count);
    struct Pending* pending = &g_pending[fd];
    const ssize_t got = real_read(fd, pending->bytes + pending->size, kPendingBytes - pending->size);
    const int error = errno;
    if (got > 0) pending->size += (size_t)got;
    size_t whole = (pending->size < count ? pending->size : count) / kEventBytes * kEventBytes;
    if (whole == 0) {
        /* A hung-up terminal reads as the end, or EIO: an unplugged device. */
        errno = got == 0 || (got < 0 && error == EIO) ? ENODEV : got < 0 ? error : EAGAIN;
        return -1;
    }
    memcpy(buffer, pending->bytes, whole);
    pending->size -= whole;
    memmove(pending->bytes, pending->bytes + whole, pending->size);
    char link[64], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    target[length > 0 ? length : 0] = '\0';
    note("read %s %zu\n", target, whole);
    return (ssize_t)whole;
}

/* /dev/input/... names the same in FAKE_INPUT_DIR. */
static const char* in_fake_input_dir(const char* path, char* buffer, size_t size) {
    const char* folder = getenv("FAKE_INPUT_DIR");
    static const char kInput[] = "/dev/input";
    if (folder == NULL || strncmp(path, kInput, sizeof kInput - 1) != 0) return path;
    const char* rest = path + sizeof kInput - 1;
    if (*rest != '\0' && *rest != '/') return path;
    snprintf(buffer, size, "%s%s", folder, rest);
    return buffer;
}

DIR* opendir(const char* path) {
    static DIR* (*real_opendir)(const char*);
    if (real_opendir == NULL) NEXT(real_opendir, "opendir");
    char buffer[4096];
    return real_opendir(in_fake_input_dir(path, buffer, sizeof buffer));
}

static int open_with(const char* symbol, const char* path, int flags, mode_t mode) {
    int (*real_open)(const char*, int, ...);
    NEXT(real_open, symbol);
    char buffer[4096];
    return real_open(in_fake_input_dir(path, buffer, sizeof buffer), flags, mode);
}

/* Whether open takes a mode, as glibc decides it. */
static int needs_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return open_with("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = needs_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return open_with("open64", path, flags, mode);
}
