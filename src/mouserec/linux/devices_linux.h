// The devices of mouserec on Linux: evdev devices that report relative X
// and Y motion, read through libevdev, and dumps or pipes of their events.
// What they have to say they hand back as text; nothing here prints.
// list_devices (capture.h) is implemented here.
#pragma once

#include <string>
#include <vector>

#include "mouserec/capture.h"
#include "mouserec/evdev_stream.h"
#include "mouserec/recording.h"
#include "mouserec/linux/status_linux.h"

struct libevdev;

namespace mousewav::record {

// Makes SIGINT, SIGTERM and SIGHUP (the terminal closed) stop a
// recording: from here on they are delivered only while waiting for
// input, and set the stop flag then; one that is pending when the input
// is ready at once stops it too. SIGPIPE is ignored, so that a standard
// output that nobody reads is a failed write, after the recording is saved.
void catch_stop_signals();

// One input: an evdev device, or a dump or pipe of its events.
struct Device {
    int fd = -1;
    libevdev* evdev = nullptr;  // null for a stream of events
    std::string path;
    std::string name;
    std::string id;  // bus, vendor and product of an evdev device
    ReportAssembler assembler;
};

// The inputs of one recording, opened before it waits for movement.
struct OpenedInputs {
    std::vector<Device> devices;  // one stream, one device, or every mouse found
    bool stream = false;          // devices holds one stream
    std::string failure;          // nothing to record from: why; devices is empty then
    std::string warning;          // mice out of reach while others were opened; empty: none
};

// Opens path, a device or a dump or pipe of its events, or for an empty
// path every device that reports relative X and Y motion.
OpenedInputs open_inputs(const std::string& path);

// Records from inputs into recording, already started, until it stops: a
// stream to its end, or the first of the devices to move. Publishes its
// progress into status; closes every input.
CaptureResult record_inputs(OpenedInputs& inputs, Recording& recording, LiveStatus& status);

}  // namespace mousewav::record
