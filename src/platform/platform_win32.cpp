// Win32 file services of the conversion, its message box and process exit.
// Its files are opened without sharing through the ANSI functions; an
// output is written to a temporary file beside it and moved over its name,
// so a failed write never leaves a half file there.
#include "platform/platform.h"

#include <windows.h>

#include <cstring>

#include "platform/file_services_win32.h"

namespace mousewav::platform {
namespace {

// The folder part of name, without its separator; "." for a bare name.
void folder_of(const char* name, char (&folder)[kMaxTempNameChars]) {
    int end = -1;
    for (int i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '\\' || name[i] == '/') end = i;
    }
    if (end < 0 || end >= kMaxTempNameChars) {
        folder[0] = '.';
        folder[1] = '\0';
        return;
    }
    for (int i = 0; i < end; ++i) folder[i] = name[i];
    folder[end] = '\0';
}

}  // namespace

namespace win32 {

namespace {

char g_last_error[256];

}  // namespace

bool fail_last_error() {
    const DWORD code = GetLastError();
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       0, g_last_error, sizeof g_last_error, nullptr);
    if (length == 0) {
        wsprintfA(g_last_error, "Windows error %lu", code);
        return false;
    }
    // The system's texts end with a full stop and a line break.
    DWORD end = length;
    while (end > 0 && (g_last_error[end - 1] == '\r' || g_last_error[end - 1] == '\n' ||
                       g_last_error[end - 1] == ' ' || g_last_error[end - 1] == '.')) {
        --end;
    }
    g_last_error[end] = '\0';
    return false;
}

bool fail(const char* text) {
    lstrcpynA(g_last_error, text, sizeof g_last_error);
    return false;
}

}  // namespace win32

using namespace win32;

bool open_input(const char* name, InputFile& file) {
    const HANDLE h = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();  // also a folder of that name
    // A pipe or a device (under Wine, a FIFO or /dev/zero) is no log.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return fail("Not a regular file");
    }
    file.handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool input_size(const InputFile& file, std::uint64_t& size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(handle_of(file.handle), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return fail_last_error();
    size = static_cast<std::uint64_t>(high) << 32 | low;
    return true;
}

bool read_input(const InputFile& file, void* buffer, std::uint32_t size) {
    DWORD got = 0;
    if (ReadFile(handle_of(file.handle), buffer, size, &got, nullptr) == 0) {
        return fail_last_error();
    }
    return got == size || fail("The file shrank while it was read");
}

bool read_input_to_end(const InputFile& file, void* buffer, std::uint32_t most,
                       std::uint32_t& got) {
    char* bytes = static_cast<char*>(buffer);
    got = 0;
    while (got < most) {
        DWORD part = 0;
        if (ReadFile(handle_of(file.handle), bytes + got, most - got, &part, nullptr) == 0) {
            return fail_last_error();
        }
        if (part == 0) break;
        got += part;
    }
    return true;
}

void close_input(InputFile& file) {
    CloseHandle(handle_of(file.handle));
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

bool create_output(const char* name, OutputFile& file) {
    char folder[kMaxTempNameChars];
    folder_of(name, folder);
    static_assert(kMaxTempNameChars >= MAX_PATH, "GetTempFileNameA writes up to MAX_PATH");
    // Creates a new, uniquely named empty file in that folder.
    if (GetTempFileNameA(folder, "mwv", 0, file.temp_name) == 0) return fail_last_error();
    const HANDLE h =
        CreateFileA(file.temp_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail_last_error();
        DeleteFileA(file.temp_name);
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(h);
    file.name = name;
    return true;
}

bool write_output(OutputFile& file, const void* data, std::uint32_t size) {
    DWORD written = 0;
    if (WriteFile(handle_of(file.handle), data, size, &written, nullptr) == 0) {
        return fail_last_error();
    }
    return written == size || fail("Not all was written");
}

bool keep_output(OutputFile& file, Durability durability) {
    // GetTempFileNameA has named it already.
    const HANDLE h = handle_of(file.handle);
    bool kept = durability == Durability::normal || FlushFileBuffers(h) != 0 || fail_last_error();
    kept = (CloseHandle(h) != 0 || fail_last_error()) && kept;
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (!kept) {
        DeleteFileA(file.temp_name);
        file.temp_name[0] = '\0';
    }
    return kept;
}

bool place_output(OutputFile& file, Existing existing, Durability durability) {
    DWORD flags = 0;
    if (existing == Existing::replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (durability == Durability::synced) flags |= MOVEFILE_WRITE_THROUGH;
    if (MoveFileExA(file.temp_name, file.name, flags) == 0) return fail_last_error();
    file.temp_name[0] = '\0';
    return true;
}

void discard_output(OutputFile& file) {
    const HANDLE h = handle_of(file.handle);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (file.temp_name[0] != '\0') DeleteFileA(file.temp_name);
    file.temp_name[0] = '\0';
}

bool can_replace(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing there, or the move will tell
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail("Is a folder");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail("The file is read-only");
    // Replacing deletes the old file: ask for that much, sharing everything.
    const HANDLE h = CreateFileA(name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();
    CloseHandle(h);
    return true;
}

bool file_exists(const char* name) {
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

const char* last_error_text() { return g_last_error; }

int show_message(const char* text, const char* caption, MessageIcon icon) {
    const UINT style =
        static_cast<UINT>(MB_OK | (icon == MessageIcon::error ? MB_ICONERROR : MB_ICONINFORMATION));
    return MessageBoxA(nullptr, text, caption, style);
}

void exit_process(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace mousewav::platform
