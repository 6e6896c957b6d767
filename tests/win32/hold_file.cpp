// Test helper: holds a file open with share mode 0, as another Windows
// program might, for the given number of seconds.
//   hold_file <path> <seconds>
// Prints "held" once the file is open, or "failed" and exits with 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const HANDLE h = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::puts("failed");
        return 2;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    CloseHandle(h);
    return 0;
}
