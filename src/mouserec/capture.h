// What mouserec's one sequence (session.h) asks of the platform it runs
// on: how its texts are laid out, what devices it can list, how it
// captures a recording and how it shows what the sequence has to say.
// Portable declarations; each platform implements them once: Linux, a
// terminal program, in linux/capture_linux.cpp (the device list in
// linux/devices_linux.cpp), Windows, a GUI program with message boxes, in
// win32/capture_win32.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "cli/command_line.h"
#include "mouserec/options.h"
#include "mouserec/recording.h"
#include "mouserec/recording_summary.h"
#include "mouserec/saving.h"

namespace mousewav::record {

// How this platform's command line and summary look.
struct RecorderForms {
    DeviceOptions devices;  // whether --device and --list are offered
    HelpLayout help;
    SummaryLayout summary;
};

RecorderForms recorder_forms();

// What --list finds: the text to show, or why there is nothing to show.
struct DeviceList {
    std::string text;     // one line a device, its path and name, escaped already
    std::string warning;  // devices out of reach while others are listed; empty: none
    std::string failure;  // no device to list: why; empty: text holds them
};

DeviceList list_devices();

// Readies the platform before the recording's memory is taken and it
// starts, so that from here on a stop by the user ends the capture rather
// than the program.
void prepare_capture();

// What a capture found out about the recording, besides its reports.
struct CaptureResult {
    std::string device_name;  // what the summary calls it: a device's name, or a stream's path
    bool stream = false;      // a dump or pipe of events, whose stamps are its own
    std::string device_id;    // a device's bus, vendor and product, or its system path
    std::string clock;        // what a device's stamps are on
    std::string started;      // the wall-clock time of time 0, ISO 8601; empty when unknown
    std::string failure;      // before recording: why nothing could be recorded
    std::string read_error;   // why reading ended early; what came before counts
    std::size_t partial_bytes = 0;  // bytes of a trailing partial event of a stream, ignored
};

// Records into recording, already started, until it stops: from the device
// options name, or from the first device that moves. Shows its own
// progress while it runs.
CaptureResult capture_recording(Recording& recording, const RecordOptions& options);

// The exit code when the recording is saved but the summary could not be
// shown.
inline constexpr int kSummaryLostExitCode = 1;

// What was asked for on the command line (the help, the version, the
// device list); false when it could not be shown.
bool show_answer(const std::string& text);

// A whole error text, made already: a usage error of the command line.
void show_error(const std::string& text);

// A usage error found after the command line was read, without the
// program's name ("--output a.bin is the input a.bin; ...").
void show_usage_error(const std::string& what);

// A failure or a warning, without the program's name, escaped where shown.
void show_failure(const std::string& message);
void show_warning(const std::string& message);

// Where a terminal program shows the summary: on standard output, or on
// standard error where standard output carries the log or its reports.
enum class SummaryPlace { standard_output, standard_error };

// The summary of a recording saved in names; returns the exit code: 0, or
// kSummaryLostExitCode when it was lost, which is then said.
int show_summary(const std::string& summary, const OutputNames& names, SummaryPlace place);

}  // namespace mousewav::record
