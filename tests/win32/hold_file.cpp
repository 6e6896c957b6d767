// Test helper: holds a file open, as another Windows program might, for the
// given number of seconds.
//   hold_file <path> alone|writing <seconds>
// alone opens it for reading with share mode 0; writing opens it for
// writing while letting others read and write it, as a logger that still
// writes the file would. Prints "held" once the file is open, or "failed"
// and exits with 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const bool writing = std::strcmp(argv[2], "writing") == 0;
    const HANDLE h = writing ? CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr)
                             : CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::puts("failed");
        return 2;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    CloseHandle(h);
    return 0;
}
