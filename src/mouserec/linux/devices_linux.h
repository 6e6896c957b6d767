// The devices of mouserec on Linux: evdev devices that report relative X
// and Y motion, read through libevdev, and dumps or pipes of their events.
#pragma once

#include <cstddef>
#include <string>

#include "mouserec/recording.h"
#include "mouserec/linux/status_linux.h"

namespace mousewav::record {

// Makes SIGINT, SIGTERM and SIGHUP (the terminal closed) stop a
// recording: from here on they are delivered only while waiting for
// input, and set the stop flag then; one that is pending when the input
// is ready at once stops it too. SIGPIPE is ignored, so that a standard
// output that nobody reads is a failed write, after the recording is saved.
void catch_stop_signals();

// Prints each device that could be recorded, its path and name, on
// standard output. Returns the exit code; failures are said on standard error.
int list_devices();

struct Capture {
    std::string device_name;       // what was recorded: a device's name, or the path of a stream
    bool stream = false;           // a dump or pipe, with stamps of its own
    std::string device_id;         // a device's bus, vendor and product
    std::string started;           // the wall-clock time of time 0, ISO 8601; empty for a stream
    std::string failure;           // before recording: why nothing could be recorded
    std::string read_error;        // why reading ended early; what came before counts
    std::size_t partial_bytes = 0;  // of a trailing partial event of a stream
};

// Records into recording, already started, until it stops: from path, a
// device or a dump or pipe of events, or for an empty path from the first
// device that moves. Publishes its progress into status.
Capture capture_recording(Recording& recording, const std::string& path, LiveStatus& status);

}  // namespace mousewav::record
