// evdev devices through libevdev, and streams of input_event records,
// handed to the portable recording. Every read takes what is there in one
// call, many events at once; between reads the program waits in ppoll,
// the only place where SIGINT and SIGTERM are let through, so a stop
// never cuts a batch of events in half.
#include "mouserec/linux/devices_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "cli/display.h"
#include "mouserec/evdev_stream.h"
#include "mouserec/reports_facts.h"

namespace mousewav::record {
namespace {

constexpr char kInputFolder[] = "/dev/input";
constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

volatile std::sig_atomic_t g_stop_requested = 0;
sigset_t g_wait_mask;  // the signal mask while waiting: stop signals let through

void on_stop_signal(int) { g_stop_requested = 1; }

std::int64_t clock_us(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::int64_t monotonic_us() { return clock_us(CLOCK_MONOTONIC); }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A stop signal that waits, blocked, while ppoll returned at once: input
// that is always there (a zero device) never lets ppoll deliver it.
bool stop_signal_pending() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (const int stop : kStopSignals) {
        if (sigismember(&pending, stop) == 1) return true;
    }
    return false;
}

enum class Wait { ready, stop_signal, deadline };

// Waits until one of fds has input (or has hung up), a stop signal
// arrives, or the monotonic clock reaches deadline_us. Input that is there
// already wins over a deadline that has passed.
Wait wait_for_input(pollfd* fds, nfds_t count, std::int64_t deadline_us) {
    for (;;) {
        if (g_stop_requested != 0) return Wait::stop_signal;
        timespec timeout{};
        timespec* limit = nullptr;
        if (deadline_us != kNoDeadline) {
            const std::int64_t left = std::max<std::int64_t>(deadline_us - monotonic_us(), 0);
            timeout.tv_sec = static_cast<time_t>(left / 1'000'000);
            timeout.tv_nsec = static_cast<long>(left % 1'000'000) * 1000;
            limit = &timeout;
        }
        const int ready = ::ppoll(fds, count, limit, &g_wait_mask);
        if (ready > 0) return stop_signal_pending() ? Wait::stop_signal : Wait::ready;
        if (ready == 0) return Wait::deadline;
        // EINTR: a stop signal, seen above; anything else cannot happen
        // with valid descriptors, and waiting again is safe.
    }
}

std::string error_text(int error) { return std::strerror(error); }

std::string permission_text(const std::vector<std::string>& paths) {
    std::string where = paths.front();
    if (paths.size() > 1) where += " and " + std::to_string(paths.size() - 1) + " more";
    return "permission denied on " + where +
           ": give your user the mouse with a udev rule that says TAG+=\"uaccess\" (the README "
           "shows it), or run mouserec with sudo; the input group works too, but lets every "
           "program you run read every keyboard";
}

// Which devices stay out of reach while others can be read: one of them
// may be the mouse that is moved. Empty when none.
std::string denied_warning(const std::vector<std::string>& denied) {
    return denied.empty() ? std::string() : permission_text(denied);
}

constexpr char kNoMouseText[] =
    "no mouse found: no /dev/input/event* device reports relative X and Y motion";

void close_device(Device& device) {
    if (device.evdev != nullptr) libevdev_free(device.evdev);
    if (device.fd >= 0) ::close(device.fd);
    device.evdev = nullptr;
    device.fd = -1;
}

bool is_mouse(const Device& device) {
    return libevdev_has_event_code(device.evdev, EV_REL, REL_X) == 1 &&
           libevdev_has_event_code(device.evdev, EV_REL, REL_Y) == 1;
}

enum class Opened { evdev, stream, failed, denied };

// Opens path as an evdev device or, where the evdev ioctls do not apply
// (ENOTTY: a regular file or a pipe), as a stream of events. Never grabs:
// the user keeps the mouse. The descriptor does not block; every read
// comes after ppoll has said there is something.
Opened open_device(const std::string& path, Device& device, std::string& failure) {
    device = Device{};
    device.path = path;
    device.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (device.fd < 0) {
        const int error = errno;
        failure = "cannot open " + path + ": " + error_text(error);
        return error == EACCES || error == EPERM ? Opened::denied : Opened::failed;
    }
    struct stat info {};
    if (::fstat(device.fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        failure = "cannot read " + path + ": " + error_text(EISDIR);
        close_device(device);
        return Opened::failed;
    }
    // A regular file or a pipe is a stream whatever its file system says
    // to an evdev ioctl; any other file is asked, and ENOTTY makes it one.
    const bool plain_file = S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode);
    const int rc = plain_file ? -ENOTTY : libevdev_new_from_fd(device.fd, &device.evdev);
    if (rc == -ENOTTY) {
        device.evdev = nullptr;
        device.name = path;
        return Opened::stream;
    }
    if (rc < 0) {
        device.evdev = nullptr;
        failure = "cannot read " + path + " as an input device: " + error_text(-rc);
        close_device(device);
        return Opened::failed;
    }
    // libevdev's own notes ("you're not keeping up") would break into the
    // status line; what matters of them the summary says.
    libevdev_set_log_priority(LIBEVDEV_LOG_ERROR);
    const char* name = libevdev_get_name(device.evdev);
    device.name = name != nullptr ? name : "";
    char id[64];
    std::snprintf(id, sizeof id, "bus %04x, vendor %04x, product %04x",
                  static_cast<unsigned>(libevdev_get_id_bustype(device.evdev)) & 0xFFFFU,
                  static_cast<unsigned>(libevdev_get_id_vendor(device.evdev)) & 0xFFFFU,
                  static_cast<unsigned>(libevdev_get_id_product(device.evdev)) & 0xFFFFU);
    device.id = id;
    return Opened::evdev;
}

// Event times of a mouse to record on the clock that never jumps, as the
// device stamps them. False, with the failure, when it cannot be set.
bool use_monotonic_clock(Device& device, std::string& failure) {
    const int clock = libevdev_set_clock_id(device.evdev, CLOCK_MONOTONIC);
    if (clock == 0) return true;
    failure = "cannot use the monotonic clock for " + device.path + ": " + error_text(-clock);
    return false;
}

// The /dev/input/event* names in the order of their numbers.
std::vector<std::string> event_device_paths() {
    std::vector<std::pair<long, std::string>> found;
    if (DIR* folder = ::opendir(kInputFolder)) {
        while (const dirent* entry = ::readdir(folder)) {
            const char* name = entry->d_name;
            if (std::strncmp(name, "event", 5) != 0 || name[5] < '0' || name[5] > '9') continue;
            found.emplace_back(std::strtol(name + 5, nullptr, 10), std::string(kInputFolder) + "/" + name);
        }
        ::closedir(folder);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return paths;
}

// Every evdev device that reports relative X and Y motion, opened, and
// the devices that could not be opened for want of permission; the
// failure when no mouse could be opened.
std::vector<Device> open_mice(std::vector<std::string>& denied, std::string& failure) {
    std::vector<Device> mice;
    for (const std::string& path : event_device_paths()) {
        Device device;
        std::string why;
        switch (open_device(path, device, why)) {
            case Opened::evdev:
                if (is_mouse(device) && use_monotonic_clock(device, why)) {
                    mice.push_back(std::move(device));
                    continue;
                }
                break;
            case Opened::denied:
                denied.push_back(path);
                break;
            case Opened::stream:
            case Opened::failed:
                break;
        }
        close_device(device);
    }
    if (mice.empty()) failure = denied.empty() ? kNoMouseText : permission_text(denied);
    return mice;
}

InputEvent event_of(const input_event& event) {
    return InputEvent{static_cast<std::int64_t>(event.input_event_sec) * 1'000'000 +
                          static_cast<std::int64_t>(event.input_event_usec),
                      event.type, event.code, event.value};
}

// After SYN_DROPPED, libevdev discards what the kernel still holds and
// hands the changed state (keys, not motion) as its sync events; they are
// read and discarded too, so that the next event starts a report.
void resynchronise(Device& device) {
    input_event event{};
    int rc = 0;
    do {
        rc = libevdev_next_event(device.evdev, LIBEVDEV_READ_FLAG_SYNC, &event);
    } while (rc == LIBEVDEV_READ_STATUS_SYNC);
    end_drop(device.assembler);
}

enum class Drained { all_read, moved, stopped, gone, failed };

// Takes every event libevdev has of device now. Its queue is refilled
// with one large read when empty, and -EAGAIN ends the batch. Before the
// recording has started, stops at the first report with movement, which
// it leaves in first; after, hands every event to the recording.
Drained drain_device(Device& device, Recording* recording, Report* first, int& error) {
    constexpr unsigned kFlags = LIBEVDEV_READ_FLAG_NORMAL | LIBEVDEV_READ_FLAG_BLOCKING;
    for (;;) {
        input_event event{};
        const int rc = libevdev_next_event(device.evdev, kFlags, &event);
        if (rc == -EAGAIN) return Drained::all_read;
        if (rc < 0) {
            error = -rc;
            return rc == -ENODEV ? Drained::gone : Drained::failed;
        }
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            if (recording != nullptr) record_event(*recording, device.assembler, event_of(event));
            resynchronise(device);
            continue;
        }
        if (recording != nullptr) {
            if (!record_event(*recording, device.assembler, event_of(event))) return Drained::stopped;
            continue;
        }
        Report report{};
        if (assemble_event(device.assembler, event_of(event), report) == Assembled::report &&
            (report.dx != 0 || report.dy != 0)) {
            *first = report;
            return Drained::moved;
        }
    }
}

// A device that reports an error or a hang-up and, read to the end,
// gives nothing more is gone, even where its read does not say ENODEV.
bool hung_up(const pollfd& fd) { return (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0; }

// Waits for the first of devices to move; returns its index, or -1 when
// the recording stopped first (a stop signal, every device gone).
int first_to_move(std::vector<Device>& devices, Recording& recording, Report& first) {
    std::vector<pollfd> fds;
    for (const Device& device : devices) fds.push_back(pollfd{device.fd, POLLIN, 0});
    std::size_t open_count = devices.size();
    for (;;) {
        if (wait_for_input(fds.data(), fds.size(), kNoDeadline) == Wait::stop_signal) {
            stop_recording(recording, StopReason::user);
            return -1;
        }
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            int error = 0;
            const Drained drained = drain_device(devices[i], nullptr, &first, error);
            if (drained == Drained::moved) return static_cast<int>(i);
            if (drained == Drained::gone || drained == Drained::failed ||
                (drained == Drained::all_read && hung_up(fds[i]))) {
                close_device(devices[i]);
                fds[i].fd = -1;  // ppoll skips it
                --open_count;
            }
        }
        if (open_count == 0) {
            stop_recording(recording, StopReason::device_gone);
            return -1;
        }
    }
}

// Records device until the recording stops. The monotonic clock ends it
// at its time limits while the mouse rests, since the stamps are on it.
void record_device(Device& device, Recording& recording, LiveStatus& status, std::string& read_error) {
    pollfd fd{device.fd, POLLIN, 0};
    status.live_clock.store(true);
    for (;;) {
        int error = 0;
        const Drained drained = drain_device(device, &recording, nullptr, error);
        publish(status, recording);
        if (drained == Drained::gone || (drained == Drained::all_read && hung_up(fd))) {
            stop_recording(recording, StopReason::device_gone);
        }
        if (drained == Drained::failed) {
            read_error = "reading " + device.path + " failed: " + error_text(error);
            stop_recording(recording, StopReason::input_failed);
        }
        if (!recording_goes_on(recording)) return;
        switch (wait_for_input(&fd, 1, end_time_us(recording))) {
            case Wait::stop_signal:
                stop_recording(recording, StopReason::user);
                return;
            case Wait::deadline:
                stop_recording(recording, time_limit_at(recording, monotonic_us()));
                break;
            case Wait::ready:
                break;
        }
    }
}

// Records a stream of input_event records, with the time stamps it holds,
// until it ends or the recording stops.
void record_stream(Device& device, Recording& recording, LiveStatus& status, CaptureResult& capture) {
    static unsigned char buffer[kInputEventBytes * 4096];
    EventDecoder decoder;
    pollfd fd{device.fd, POLLIN, 0};
    // The stream's stamps are its own, and a stream that goes silent brings
    // none that reach --seconds; so --seconds also runs on the monotonic
    // clock, from when the first motion report was read.
    std::int64_t silent_deadline_us = kNoDeadline;
    while (recording_goes_on(recording)) {
        const Wait wait = wait_for_input(&fd, 1, silent_deadline_us);
        if (wait == Wait::stop_signal) {
            stop_recording(recording, StopReason::user);
            break;
        }
        if (wait == Wait::deadline) {
            stop_recording(recording, StopReason::seconds);
            break;
        }
        const ssize_t got = ::read(device.fd, buffer, sizeof buffer);
        if (got < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EINTR) continue;
            if (error == ENODEV) {
                stop_recording(recording, StopReason::device_gone);
            } else {
                capture.read_error = "reading " + device.path + " failed: " + error_text(error);
                stop_recording(recording, StopReason::input_failed);
            }
            break;
        }
        if (got == 0) {
            stop_recording(recording, StopReason::end_of_input);
            capture.partial_bytes = partial_event_bytes(decoder);
            break;
        }
        decode_events(decoder, buffer, static_cast<std::size_t>(got),
                      [&](const InputEvent& event) { return record_event(recording, device.assembler, event); });
        if (silent_deadline_us == kNoDeadline && recording.started && recording.limits.seconds != 0) {
            silent_deadline_us = monotonic_us() + std::int64_t{recording.limits.seconds} * 1'000'000;
        }
        publish(status, recording);
    }
    publish(status, recording);
}

}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait returns at once
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    for (const int stop : kStopSignals) {
        ::sigaction(stop, &action, nullptr);
        sigaddset(&stop_signals, stop);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // Blocked from here on, in every thread started later too; ppoll lets
    // them through while it waits.
    ::pthread_sigmask(SIG_BLOCK, &stop_signals, &g_wait_mask);
    for (const int stop : kStopSignals) sigdelset(&g_wait_mask, stop);
}

DeviceList list_devices() {
    DeviceList list;
    std::vector<std::string> denied;
    std::vector<Device> mice = open_mice(denied, list.failure);
    if (mice.empty()) return list;
    list.warning = denied_warning(denied);
    for (Device& mouse : mice) {
        list.text += printable(mouse.path) + "\t" + printable(mouse.name) + "\n";
        close_device(mouse);
    }
    return list;
}

OpenedInputs open_inputs(const std::string& path) {
    OpenedInputs inputs;
    if (path.empty()) {
        std::vector<std::string> denied;
        inputs.devices = open_mice(denied, inputs.failure);
        if (!inputs.devices.empty()) inputs.warning = denied_warning(denied);
        return inputs;
    }
    Device device;
    switch (open_device(path, device, inputs.failure)) {
        case Opened::denied:
            inputs.failure = permission_text({path});
            return inputs;
        case Opened::failed:
            return inputs;
        case Opened::evdev:
            if (!is_mouse(device)) {
                inputs.failure = path + " (" + device.name +
                                 ") does not report relative X and Y motion; --list shows the "
                                 "devices that do";
                close_device(device);
                return inputs;
            }
            if (!use_monotonic_clock(device, inputs.failure)) {
                close_device(device);
                return inputs;
            }
            break;
        case Opened::stream:
            inputs.stream = true;
            break;
    }
    inputs.devices.push_back(std::move(device));
    return inputs;
}

CaptureResult record_inputs(OpenedInputs& inputs, Recording& recording, LiveStatus& status) {
    CaptureResult capture;
    std::vector<Device>& devices = inputs.devices;
    if (inputs.stream) {
        Device& stream = devices.front();
        set_device_name(status, stream.name);
        capture.device_name = stream.name;
        capture.stream = true;
        record_stream(stream, recording, status, capture);
        close_device(stream);
        return capture;
    }
    set_device_name(status, devices.size() == 1 ? devices.front().name : std::string());
    Report first{};
    const int chosen = first_to_move(devices, recording, first);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (static_cast<int>(i) != chosen) close_device(devices[i]);
    }
    if (chosen < 0) return capture;
    Device& mouse = devices[static_cast<std::size_t>(chosen)];
    capture.device_name = mouse.name;
    capture.device_id = mouse.id;
    capture.clock = "CLOCK_MONOTONIC";
    set_device_name(status, mouse.name);
    add_report(recording, first);
    record_device(mouse, recording, status, capture.read_error);
    close_device(mouse);
    // Time 0 on the wall clock: the stamps are on the monotonic clock,
    // which runs at the wall clock's pace but from another origin.
    capture.started = iso8601_utc(clock_us(CLOCK_REALTIME) - (monotonic_us() - recording.start_us));
    return capture;
}

}  // namespace mousewav::record
