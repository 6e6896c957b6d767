// The whole life of the process: convert "mouse.bin" in the working
// directory into "Vx_Vy_NF.wav" and "Vx_Vy_60Hz.wav", then show one box.
#pragma once

#include "platform/platform.h"

namespace mousewav {

inline constexpr char kRawOutputName[] = "Vx_Vy_NF.wav";
inline constexpr char kMovingSumOutputName[] = "Vx_Vy_60Hz.wav";
inline constexpr char kResultCaption[] = "Rezult of operation";
inline constexpr int kFailureExitCode = 1;

// The box that ends a run. A failure box has no caption, so the system shows
// its default one, and ends the process with kFailureExitCode; the result
// box ends it with the button that closed it.
struct RunOutcome {
    const char* text;
    const char* caption;
    platform::MessageIcon icon;
    bool failed;
};

// Loads the log and writes both outputs; returns the box to show.
RunOutcome convert_mouse_log();

// convert_mouse_log, the box, and the end of the process.
[[noreturn]] void run_conversion();

}  // namespace mousewav
