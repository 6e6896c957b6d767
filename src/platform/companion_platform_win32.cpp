// Win32 file services of the companions. Their names are UTF-8, converted
// here to UTF-16 for the wide-character functions.
#include "platform/companion_platform.h"

#include <windows.h>

#include <cstring>

#include "platform/file_services_win32.h"

namespace mousewav::platform {

using namespace win32;

namespace {

// Names beyond this many UTF-16 units are refused; without the "\\?\" form
// the system takes no longer paths anyway.
constexpr int kWideChars = 1024;
using WideName = wchar_t[kWideChars];

bool to_wide(const char* name, WideName& wide) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kWideChars) > 0 ||
           fail("The file name is too long or not valid UTF-8");
}

HANDLE open_for_facts(const wchar_t* name) {
    // No data access is asked, so a file that another program holds
    // without sharing still answers; a folder opens too.
    return CreateFileW(name, FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool wide_identity(const wchar_t* name, FileIdentity& identity) {
    const HANDLE h = open_for_facts(name);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool told = GetFileInformationByHandle(h, &info) != 0 || fail_last_error();
    CloseHandle(h);
    if (!told) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the last part of name begins.
int last_part(const wchar_t* name) {
    int start = 0;
    for (int i = 0; name[i] != L'\0'; ++i) {
        if (is_separator(name[i]) || (i == 1 && name[i] == L':')) start = i + 1;
    }
    return start;
}

// Marks an open file to be removed when its last handle closes, or not.
bool set_deletion(HANDLE h, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool is_device_name(const wchar_t* part, int length) {
    // The part before its first dot, without trailing spaces, is what names
    // a device: "nul.txt" and "CON " are devices too.
    int end = 0;
    while (end < length && part[end] != L'.') ++end;
    while (end > 0 && part[end - 1] == L' ') --end;
    wchar_t base[5] = {};
    if (end < 3 || end > 4) return false;
    for (int i = 0; i < end; ++i) {
        const wchar_t c = part[i];
        base[i] = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    if (end == 3) {
        return lstrcmpW(base, L"CON") == 0 || lstrcmpW(base, L"PRN") == 0 ||
               lstrcmpW(base, L"AUX") == 0 || lstrcmpW(base, L"NUL") == 0;
    }
    const bool numbered = base[3] >= L'1' && base[3] <= L'9';
    base[3] = L'\0';
    return numbered && (lstrcmpW(base, L"COM") == 0 || lstrcmpW(base, L"LPT") == 0);
}

HANDLE g_standard_output = INVALID_HANDLE_VALUE;

// A function of a system DLL, found when asked for, so that the companions
// import no DLL beyond kernel32, user32 and msvcrt; null where it is missing.
template <typename Function>
Function system_function(const wchar_t* library, const char* name) {
    const HMODULE module = LoadLibraryW(library);
    return module == nullptr ? nullptr
                             : reinterpret_cast<Function>(
                                   reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool identity_of(const char* name, FileIdentity& identity) {
    WideName wide;
    return to_wide(name, wide) && wide_identity(wide, identity);
}

NameKind kind_of(const char* name) {
    WideName wide;
    if (!to_wide(name, wide)) return NameKind::absent;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return NameKind::absent;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NameKind::folder;
    const HANDLE h = open_for_facts(wide);
    if (h == INVALID_HANDLE_VALUE) return NameKind::regular;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (type == FILE_TYPE_DISK) return NameKind::regular;
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return NameKind::stream;
    return NameKind::unusable;
}

bool final_target(const char* name, std::string& target) {
    target = name;
    return true;
}

bool is_standard_output(const char*) { return false; }

bool lock_folder_of(const char*, std::uint32_t, FolderLock& lock) {
    lock.handle = -1;
    return fail("No lock on Windows");
}

void unlock_folder(FolderLock& lock) { lock.handle = -1; }

bool names_one_file(const char* a, const char* b) {
    WideName wide_a;
    WideName wide_b;
    if (!to_wide(a, wide_a) || !to_wide(b, wide_b)) return false;
    FileIdentity first{};
    FileIdentity second{};
    const bool a_exists = wide_identity(wide_a, first);
    const bool b_exists = wide_identity(wide_b, second);
    if (a_exists || b_exists) return a_exists && b_exists && same_file(first, second);
    // Neither exists: the same last part, as the system compares names (any
    // case, trailing dots and spaces dropped), in one folder.
    const int start_a = last_part(wide_a);
    const int start_b = last_part(wide_b);
    int end_a = lstrlenW(wide_a);
    int end_b = lstrlenW(wide_b);
    while (end_a > start_a && (wide_a[end_a - 1] == L'.' || wide_a[end_a - 1] == L' ')) --end_a;
    while (end_b > start_b && (wide_b[end_b - 1] == L'.' || wide_b[end_b - 1] == L' ')) --end_b;
    if (CompareStringOrdinal(wide_a + start_a, end_a - start_a, wide_b + start_b,
                             end_b - start_b, TRUE) != CSTR_EQUAL) {
        return false;
    }
    const auto folder_end = [](WideName& wide, int start) {
        if (start == 0) {
            wide[0] = L'.';
            wide[1] = L'\0';
        } else if (start == 1 || (start == 3 && wide[1] == L':') || wide[start - 1] == L':') {
            wide[start] = L'\0';  // "\x", "C:\x", "C:x" lie in the root or the drive's folder
        } else {
            wide[start - 1] = L'\0';
        }
    };
    folder_end(wide_a, start_a);
    folder_end(wide_b, start_b);
    return wide_identity(wide_a, first) && wide_identity(wide_b, second) && same_file(first, second);
}

bool can_take(const char* name, Existing existing) {
    WideName wide;
    if (!to_wide(name, wide)) return false;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail("Is a folder");
    if (existing == Existing::keep) return fail("The file exists");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail("The file is read-only");
    const HANDLE h = CreateFileW(wide, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK || fail("Not a regular file");
}

bool name_can_be_created(const char* name) {
    WideName wide;
    if (!to_wide(name, wide)) return false;
    if (wide[0] == L'\0') return fail("The file name is empty");
    const int length = lstrlenW(wide);
    // The temporary is the name and ".xxxxxx", in UTF-8 within the output's
    // buffer and in UTF-16 within the system's path limit.
    if (length + 8 > MAX_PATH || std::strlen(name) + 8 > sizeof OutputFile{}.temp_name) {
        return fail("The file name is too long for its temporary file");
    }
    int start = 0;
    if (((wide[0] >= L'A' && wide[0] <= L'Z') || (wide[0] >= L'a' && wide[0] <= L'z')) &&
        wide[1] == L':') {
        start = 2;  // a drive
    }
    if (is_separator(wide[0]) && is_separator(wide[1]) && (wide[2] == L'?' || wide[2] == L'.')) {
        return fail("A device path is no file name");
    }
    for (int i = start; i <= length; ++i) {
        if (i < length && !is_separator(wide[i])) {
            const wchar_t c = wide[i];
            if (c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' ||
                c == L'?' || c == L'*') {
                return fail("The name holds a character that Windows does not allow in file names");
            }
            continue;
        }
        if (is_device_name(wide + start, i - start)) {
            return fail("The name is one that Windows keeps for a device");
        }
        start = i + 1;
    }
    return true;
}

bool open_shared_input(const char* name, InputFile& file) {
    WideName wide;
    if (!to_wide(name, wide)) return false;
    // Others may read, write or rename it meanwhile: a reader does not stand
    // in their way.
    const HANDLE h = CreateFileW(wide, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return fail("Not a regular file");
    }
    file.handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool create_companion_output(const char* name, OutputFile& file) {
    file.name = name;
    file.temp_name[0] = '\0';
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    const std::size_t length = std::strlen(name);
    if (length + 8 > sizeof file.temp_name) return fail("The file name is too long");
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned tag = (static_cast<unsigned>(GetCurrentProcessId()) * 2654435761U) ^
                             (GetTickCount() << 8) ^ counter++;
        wsprintfA(file.temp_name, "%s.%06x", name, tag & 0xFFFFFFU);
        WideName wide;
        if (!to_wide(file.temp_name, wide)) break;
        // DELETE lets the handle mark the file for deletion, so that a
        // process killed while it is written leaves nothing.
        const HANDLE h = CreateFileW(wide, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            fail_last_error();
            break;
        }
        // Where the file system cannot mark it, a killed process leaves it.
        set_deletion(h, true);
        file.handle = reinterpret_cast<std::intptr_t>(h);
        return true;
    }
    file.temp_name[0] = '\0';
    return false;
}

bool keep_companion_output(OutputFile& file, Durability durability) {
    const HANDLE h = handle_of(file.handle);
    bool kept = durability == Durability::normal || FlushFileBuffers(h) != 0 || fail_last_error();
    if (kept) kept = set_deletion(h, false) || fail_last_error();
    kept = (CloseHandle(h) != 0 || fail_last_error()) && kept;
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (!kept) {
        WideName wide;
        if (to_wide(file.temp_name, wide)) DeleteFileW(wide);
        file.temp_name[0] = '\0';
    }
    return kept;
}

bool place_companion_output(OutputFile& file, Existing existing, Durability durability) {
    WideName from;
    WideName to;
    if (!to_wide(file.temp_name, from) || !to_wide(file.name, to)) return false;
    DWORD flags = 0;
    if (existing == Existing::replace) flags |= MOVEFILE_REPLACE_EXISTING;
    if (durability == Durability::synced) flags |= MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(from, to, flags) == 0) return fail_last_error();
    file.temp_name[0] = '\0';
    return true;
}

void discard_companion_output(OutputFile& file) {
    const HANDLE h = handle_of(file.handle);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);  // marked, it goes with its handle
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    WideName wide;
    if (file.temp_name[0] != '\0' && to_wide(file.temp_name, wide)) DeleteFileW(wide);
    file.temp_name[0] = '\0';
}

bool open_stream_output(const char* name, OutputFile& file) {
    file.temp_name[0] = '\0';
    if (name == nullptr) {
        g_standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (g_standard_output == INVALID_HANDLE_VALUE || g_standard_output == nullptr) {
            return fail("There is no standard output");
        }
        file.handle = reinterpret_cast<std::intptr_t>(g_standard_output);
        return true;
    }
    WideName wide;
    if (!to_wide(name, wide)) return false;
    const HANDLE h = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_last_error();
    file.handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool close_stream_output(OutputFile& file) {
    const HANDLE h = handle_of(file.handle);
    file.handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (h == g_standard_output) return true;
    return CloseHandle(h) != 0 || fail_last_error();
}

void start_companion() {}

std::optional<std::size_t> terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Fails where standard output is no console: a file or a pipe.
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns <= 0) return std::nullopt;
    return static_cast<std::size_t>(columns);
}

bool output_takes_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

char** utf8_arguments(int& count, char** argv) {
    // CommandLineToArgvW is shell32's; the conversion imports nothing
    // beyond kernel32 and user32, so it is found when a companion asks.
    using Split = LPWSTR* (WINAPI*)(LPCWSTR, int*);
    const auto split = system_function<Split>(L"shell32.dll", "CommandLineToArgvW");
    int wide_count = 0;
    LPWSTR* wide = split == nullptr ? nullptr : split(GetCommandLineW(), &wide_count);
    if (wide == nullptr) return argv;
    const HANDLE heap = GetProcessHeap();
    auto** arguments = static_cast<char**>(
        HeapAlloc(heap, 0, sizeof(char*) * (static_cast<std::size_t>(wide_count) + 1)));
    if (arguments == nullptr) return argv;
    for (int i = 0; i < wide_count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        arguments[i] = size > 0 ? static_cast<char*>(HeapAlloc(heap, 0, static_cast<SIZE_T>(size)))
                                : nullptr;
        if (arguments[i] == nullptr) return argv;
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arguments[i], size, nullptr, nullptr);
    }
    arguments[wide_count] = nullptr;
    LocalFree(wide);
    count = wide_count;
    return arguments;
}

int show_companion_message(const char* text, const char* caption, MessageIcon icon) {
    // Texts hold names, which may be long; cut rather than fail.
    static wchar_t wide_text[8192];
    static wchar_t wide_caption[256];
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide_text, 8192) == 0) {
        wide_text[8191] = L'\0';
    }
    const bool captioned =
        caption != nullptr && MultiByteToWideChar(CP_UTF8, 0, caption, -1, wide_caption, 256) > 0;
    // In front and taking the keys where the system allows it: a console
    // program has no window of its own that would bring it there.
    const UINT style = static_cast<UINT>(
        MB_OK | MB_SETFOREGROUND | (icon == MessageIcon::error ? MB_ICONERROR : MB_ICONINFORMATION));
    return MessageBoxW(nullptr, wide_text, captioned ? wide_caption : nullptr, style);
}

bool has_own_console() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void leave_console() { FreeConsole(); }

void advise_large_pages(void*, std::size_t) {}

bool open_in_shell(const char* name) {
    WideName wide;
    if (!to_wide(name, wide)) return false;
    // Some handlers of a kind are COM objects, which want the thread's
    // apartment first.
    using Initialize = HRESULT(WINAPI*)(LPVOID, DWORD);
    const auto initialize = system_function<Initialize>(L"ole32.dll", "CoInitializeEx");
    if (initialize != nullptr) {
        initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    }
    using Execute = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    const auto execute = system_function<Execute>(L"shell32.dll", "ShellExecuteExW");
    if (execute == nullptr) return fail_last_error();
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // No box of the shell's own when nothing opens the kind: the caller
    // says so in its own. The request is complete when the call returns.
    request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpFile = wide;
    request.nShow = SW_SHOWNORMAL;
    if (execute(&request) != 0) return true;
    if (GetLastError() == ERROR_NO_ASSOCIATION) return fail("No program is set to open it");
    return fail_last_error();
}

}  // namespace mousewav::platform
