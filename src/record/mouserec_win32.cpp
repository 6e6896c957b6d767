// mouserec for Windows: one small window that records the first mouse to
// move through Raw Input, until Esc, the window's close, --seconds or one of
// the recording's own limits ends it. Every report is stamped with the
// performance counter when its WM_INPUT is handled, since raw input carries
// no time of its own. What a report becomes is the recording's business;
// this file only turns messages into reports.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "companion/command_line.h"
#include "platform/platform.h"
#include "record/raw_input.h"
#include "record/recording.h"

namespace mousewav {
namespace {

constexpr char kName[] = "mouserec";
constexpr char kClassName[] = "mouserec";
constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusIntervalMs = 250;
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 120;

// The layout of GetRawInputData's answer is the program's own.
static_assert(offsetof(RAWINPUT, data.mouse) == raw_input_header_bytes(RawInputLayout::bits32));
static_assert(sizeof(RAWMOUSE) == kRawMouseDataBytes);
static_assert(offsetof(RAWMOUSE, lLastX) == 12 && offsetof(RAWMOUSE, lLastY) == 16);
static_assert(RIM_TYPEMOUSE == kRawInputTypeMouse && MOUSE_MOVE_ABSOLUTE == kRawMouseMoveAbsolute);

// Room for a few hundred reports per buffered read in either layout,
// aligned for the 64-bit one.
alignas(8) unsigned char g_blocks[32768];
alignas(8) unsigned char g_in_hand[256];

struct Capture {
    HWND window;
    HWND status;
    RawInputLayout buffer_layout;
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    bool have_device;
    std::uint32_t device;
};

Capture g_capture;

std::int64_t now_us() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return microseconds_of_ticks(now.QuadPart - g_capture.start.QuadPart,
                                 g_capture.frequency.QuadPart);
}

void stop(StopReason reason);

// One report of a block read: recorded when it comes from the device being
// recorded, or moves and no device is chosen yet.
void take(const RawMouseReport& report, std::int64_t time_us, bool batched) {
    if (!report.is_mouse) return;
    if (g_capture.have_device && report.device != g_capture.device) return;
    if ((report.flags & kRawMouseMoveAbsolute) != 0) {
        note_absolute_report();
        return;
    }
    if (!g_capture.have_device) {
        if (report.dx == 0 && report.dy == 0) return;
        g_capture.have_device = true;
        g_capture.device = report.device;
    }
    if (batched) note_batched_report();
    const StopReason reason = add_report(time_us, report.dx, report.dy);
    if (reason != StopReason::none) stop(reason);
}

// The WM_INPUT in hand first, since the next GetMessage frees it, then all
// that queued up behind it, one buffered read at a time.
void on_input(HRAWINPUT input) {
    const std::int64_t in_hand_us = now_us();
    UINT size = sizeof g_in_hand;
    const UINT got = GetRawInputData(input, RID_INPUT, g_in_hand, &size, sizeof(RAWINPUTHEADER));
    if (got != static_cast<UINT>(-1)) {
        RawInputBlocks walk{g_in_hand, got, RawInputLayout::bits32, 0};
        RawMouseReport report;
        if (next_raw_input_block(walk, report)) take(report, in_hand_us, false);
    }
    while (!stopped()) {
        UINT first = 0;
        if (GetRawInputBuffer(nullptr, &first, sizeof(RAWINPUTHEADER)) != 0 || first == 0) return;
        if (raw_input_buffer_bytes(first, g_capture.buffer_layout) > sizeof g_blocks) return;
        UINT capacity = sizeof g_blocks;
        const UINT count = GetRawInputBuffer(reinterpret_cast<RAWINPUT*>(g_blocks), &capacity,
                                             sizeof(RAWINPUTHEADER));
        if (count == 0 || count == static_cast<UINT>(-1)) return;
        // The batch arrived before this moment, when, the system does not say.
        const std::int64_t batch_us = now_us();
        RawInputBlocks walk{g_blocks, sizeof g_blocks, g_capture.buffer_layout, 0};
        RawMouseReport report;
        for (UINT i = 0; i < count && !stopped() && next_raw_input_block(walk, report); ++i) {
            take(report, batch_us, true);
        }
    }
}

void show_status() {
    const std::string text = status_text(now_us());
    SetWindowTextA(g_capture.status, text.c_str());
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INPUT:
        on_input(reinterpret_cast<HRAWINPUT>(lparam));
        // Input that came while the window was in front must be cleaned up
        // by the system.
        if (GET_RAWINPUT_CODE_WPARAM(wparam) == RIM_INPUT) {
            return DefWindowProcA(window, message, wparam, lparam);
        }
        return 0;
    case WM_INPUT_DEVICE_CHANGE:
        if (wparam == GIDC_REMOVAL && g_capture.have_device &&
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                reinterpret_cast<HANDLE>(lparam))) == g_capture.device) {
            stop(StopReason::device_gone);
        }
        return 0;
    case WM_TIMER: {
        const StopReason reason = check_time(now_us());
        if (reason != StopReason::none) {
            stop(reason);
        } else {
            show_status();
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE) stop(StopReason::user);
        return 0;
    case WM_CLOSE:
        stop(StopReason::user);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

void stop(StopReason reason) {
    if (stopped()) return;
    end_recording(reason);
    KillTimer(g_capture.window, kStatusTimer);
    DestroyWindow(g_capture.window);
}

// The layout of GetRawInputBuffer's blocks for this process.
RawInputLayout buffer_layout() {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) != 0 && wow64 != FALSE) {
        return RawInputLayout::bits64;
    }
    return RawInputLayout::bits32;
}

bool open_window(std::string& error) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    if (RegisterClassA(&window_class) == 0) {
        error = "cannot open the window";
        return false;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    g_capture.window = CreateWindowA(kClassName, kName, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                     frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                     nullptr, instance, nullptr);
    if (g_capture.window == nullptr) {
        error = "cannot open the window";
        return false;
    }
    g_capture.status =
        CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 10, kClientWidth - 24,
                      kClientHeight - 20, g_capture.window, nullptr, instance, nullptr);
    SendMessageA(g_capture.status, WM_SETFONT,
                 reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // Every mouse, also while the window is behind others, and word when a
    // device goes away.
    const RAWINPUTDEVICE mice{1, 2, RIDEV_INPUTSINK | RIDEV_DEVNOTIFY, g_capture.window};
    if (RegisterRawInputDevices(&mice, 1, sizeof mice) == 0) {
        error = "cannot receive raw mouse input";
        DestroyWindow(g_capture.window);
        return false;
    }
    show_status();
    ShowWindow(g_capture.window, SW_SHOWNORMAL);
    UpdateWindow(g_capture.window);
    SetTimer(g_capture.window, kStatusTimer, kStatusIntervalMs, nullptr);
    return true;
}

int fail(const std::string& text) {
    platform::show_message(text.c_str(), kName, platform::MessageIcon::error);
    return 1;
}

}  // namespace
}  // namespace mousewav

// A GUI program: the runtime still hands main the command line.
int main(int argc, char** argv) {
    using namespace mousewav;
    QueryPerformanceFrequency(&g_capture.frequency);
    QueryPerformanceCounter(&g_capture.start);
    g_capture.buffer_layout = buffer_layout();

    return 0;
}
