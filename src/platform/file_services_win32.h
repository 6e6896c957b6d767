// What the two Win32 files of the platform layer share: an open file's
// handle and how a failure is kept for last_error_text. Defined in
// platform_win32.cpp; no caller outside the layer sees them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace mousewav::platform::win32 {

inline HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Keeps the system's text for the calling thread's last error; false.
bool fail_last_error();

// Keeps text for last_error_text; false.
bool fail(const char* text);

}  // namespace mousewav::platform::win32
