// Test helper: prints the whole text of the message box captioned
// <caption> once one shows, as the box holds it, line breaks included.
// Wine's own trace of a box's text stops after 200 characters. With a
// window class, the text of that window's static control instead.
//   box_text <caption> [<class>]
// Exits with 2 when no such window shows with a text within 30 seconds.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

char g_text[16384];

// Keeps the longest text of a static control that shows no icon.
BOOL CALLBACK take_text(HWND child, LPARAM) {
    char class_name[16];
    if (GetClassNameA(child, class_name, sizeof class_name) == 0) return TRUE;
    if (lstrcmpiA(class_name, "Static") != 0) return TRUE;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    char text[sizeof g_text];
    const int length = GetWindowTextA(child, text, sizeof text);
    if (length > 0 && static_cast<std::size_t>(length) > std::strlen(g_text)) {
        lstrcpynA(g_text, text, sizeof g_text);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const char* window_class = argc == 3 ? argv[2] : "#32770";
    _setmode(_fileno(stdout), _O_BINARY);  // the text as it is, "\r\n" included
    for (int tries = 0; tries < 300; ++tries) {
        const HWND box = FindWindowA(window_class, argv[1]);
        if (box != nullptr && IsWindowVisible(box)) {
            EnumChildWindows(box, take_text, 0);
            if (g_text[0] != '\0') {
                std::fwrite(g_text, 1, std::strlen(g_text), stdout);
                return 0;
            }
        }
        Sleep(100);
    }
    return 2;
}
