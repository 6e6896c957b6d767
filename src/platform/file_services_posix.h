// What the two POSIX files of the platform layer share: how a failure is
// kept for last_error_text, and the steps of an output's temporary file.
// Defined in platform_posix.cpp; no caller outside the layer sees them.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace mousewav::platform::posix {

inline int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

// Retries writes cut short by a signal or a partial transfer; false on any
// error, including a full disk.
bool write_all(int fd, const void* data, std::uint32_t size);

// Keeps text for last_error_text; false.
bool fail(const char* text);
// fail with the text of errno.
bool fail_errno();

// The folder part of name, "." for a bare name. False when it does not fit.
bool folder_of(const char* name, char (&folder)[kMaxTempNameChars]);

// A named temporary is the output's name and this suffix, whose six X
// stand for six characters that make it unique.
inline constexpr char kTemporarySuffix[] = ".XXXXXX";

// The name of a temporary beside name, into temp: name and then suffix
// (kTemporarySuffix for mkstemp, ".3f9a0c" for a kept output), the last
// part of name cut short, at a whole UTF-8 character, where the whole would
// pass what the system takes for a part (NAME_MAX) or a path (PATH_MAX).
// False when even that cannot fit.
bool temporary_beside(const char* name, const char* suffix, char (&temp)[kMaxTempNameChars]);

// Removes the temporary of file, when it has a name.
void remove_temporary(OutputFile& file);

// Opens name for reading when it is a regular file, locked as exclusive
// says: the descriptor, or -1 with the reason given.
int open_regular_input(const char* name, bool exclusive);

}  // namespace mousewav::platform::posix
