// mouserec's capture interface (capture.h) on Windows, a GUI program: one
// small window that records the first mouse to move through Raw Input,
// until Esc, the window's close, --seconds or one of the recording's own
// limits ends it, and message boxes for everything it says. Every report
// is stamped with the performance counter when its WM_INPUT is handled,
// since raw input carries no time of its own. What a report becomes is the
// recording's business; this file only turns messages into reports.
#include <windows.h>
// After windows.h, which it needs; its functions are C functions, which the
// header does not say.
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/display.h"
#include "platform/companion_platform.h"
#include "mouserec/capture.h"
#include "mouserec/raw_input.h"
#include "mouserec/reports_facts.h"

namespace mousewav::record {
namespace {

constexpr wchar_t kClassName[] = L"mouserec";
constexpr char kStopHint[] = "Esc or closing this window stops";
constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusIntervalMs = 250;
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 110;

// The layout of GetRawInputData's answer is the program's own.
static_assert(sizeof(RAWINPUTHEADER) == raw_input_header_bytes(RawInputLayout::bits32));
static_assert(offsetof(RAWINPUTHEADER, dwSize) == 4 && offsetof(RAWINPUTHEADER, hDevice) == 8);
static_assert(offsetof(RAWINPUT, data.mouse) == raw_input_header_bytes(RawInputLayout::bits32));
static_assert(sizeof(RAWMOUSE) == kRawMouseDataBytes);
static_assert(offsetof(RAWMOUSE, usFlags) == 0 && offsetof(RAWMOUSE, lLastX) == 12 &&
              offsetof(RAWMOUSE, lLastY) == 16);
// NEXTRAWINPUTBLOCK's own alignment, right outside WOW64.
static_assert(sizeof(DWORD_PTR) == raw_input_block_alignment(RawInputLayout::bits32));
static_assert(RIM_TYPEMOUSE == kRawInputTypeMouse && MOUSE_MOVE_ABSOLUTE == kRawMouseMoveAbsolute);

// Room for hundreds of reports per buffered read in either layout, aligned
// for the 64-bit one.
alignas(8) unsigned char g_blocks[32768];
alignas(8) unsigned char g_in_hand[256];

// What the window's capture holds between messages.
struct RawInputState {
    HWND window;
    HWND status;
    RawInputLayout buffer_layout;
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    RawDeviceChoice choice;
    std::string device_name;  // asked for outside the reading of input, once it is chosen
    std::string device_path;  // the raw input device name, the same way
    std::string output;
    LiveRate rate;
    Recording* recording;  // the one being captured
};

RawInputState g_state;

// Microseconds of the performance counter since the capture was prepared.
std::int64_t now_us() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return microseconds_of_ticks(now.QuadPart - g_state.start.QuadPart, g_state.frequency.QuadPart);
}

// text, UTF-8 as the companions hold it, in UTF-16 for the system; a byte
// that is not UTF-8 becomes U+FFFD.
std::wstring wide_of(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

// The system's UTF-16 text in UTF-8.
std::string utf8_of(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

// The raw input device name of a device, the system's path of it
// ("\\?\HID#VID_046D&PID_C077#..."); empty where it has none.
std::wstring device_path_of(HANDLE device) {
    if (device == nullptr) return {};
    wchar_t path[512];
    UINT size = 512;  // in characters, for the wide function
    const UINT got = GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, path, &size);
    if (got == static_cast<UINT>(-1) || got == 0 || path[0] == L'\0') return {};
    path[511] = L'\0';
    return path;
}

// What the summary calls a device: the product's own name where it gives
// one ("USB Optical Mouse"), else its path; input injected by a program
// comes from no device.
std::string device_name_of(HANDLE device, const std::wstring& path) {
    if (device == nullptr) return "input from no device (sent by a program)";
    if (path.empty()) return "a mouse without a name";
    // No access asked: a mouse that the system holds still answers this.
    const HANDLE hid = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (hid == INVALID_HANDLE_VALUE) return utf8_of(path);
    // A HID string is at most 126 wide characters and a terminator.
    wchar_t product[127] = {};
    const bool named = HidD_GetProductString(hid, product, sizeof product - sizeof product[0]) &&
                       product[0] != L'\0';
    CloseHandle(hid);
    const std::string name = named ? utf8_of(product) : std::string();
    return name.empty() ? utf8_of(path) : name;
}

void end_capture(StopReason reason);

// One block read, recorded when it is a report of the mouse recorded.
void take(const RawMouseReport& report, std::int64_t time_us, bool batched) {
    switch (use_of_raw_report(g_state.choice, report)) {
        case RawReportUse::ignore:
            return;
        case RawReportUse::absolute:
            count_absolute_report(*g_state.recording);
            return;
        case RawReportUse::record:
            break;
    }
    if (batched) count_batched_reports(*g_state.recording, 1);
    if (!add_report(*g_state.recording, Report{time_us, report.dx, report.dy})) {
        end_capture(g_state.recording->stop);
    }
}

// The device's handle, which its blocks hold as a number.
HANDLE device_handle() {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(g_state.choice.device));
}

// The WM_INPUT in hand first, since the next GetMessage frees it, then all
// that queued up behind it, one buffered read at a time; each read's
// reports share the time stamp taken when it returned.
void on_input(HRAWINPUT input) {
    const std::int64_t in_hand_us = now_us();
    UINT size = sizeof g_in_hand;
    const UINT got = GetRawInputData(input, RID_INPUT, g_in_hand, &size, sizeof(RAWINPUTHEADER));
    if (got != static_cast<UINT>(-1)) {
        RawInputBlocks walk{g_in_hand, got, RawInputLayout::bits32, 0};
        RawMouseReport report;
        if (next_raw_input_block(walk, report)) {
            take(report, in_hand_us, false);
        }
    }
    while (recording_goes_on(*g_state.recording)) {
        UINT first = 0;
        if (GetRawInputBuffer(nullptr, &first, sizeof(RAWINPUTHEADER)) != 0 || first == 0) return;
        if (raw_input_buffer_bytes(first, g_state.buffer_layout) > sizeof g_blocks) return;
        UINT capacity = sizeof g_blocks;
        const UINT count = GetRawInputBuffer(reinterpret_cast<RAWINPUT*>(g_blocks), &capacity,
                                             sizeof(RAWINPUTHEADER));
        if (count == 0 || count == static_cast<UINT>(-1)) return;
        const std::int64_t batch_us = now_us();
        RawInputBlocks walk{g_blocks, sizeof g_blocks, g_state.buffer_layout, 0};
        RawMouseReport report;
        for (UINT i = 0; i < count && recording_goes_on(*g_state.recording) &&
                         next_raw_input_block(walk, report);
             ++i) {
            take(report, batch_us, true);
        }
    }
}

// Names the device once one is chosen; not while input is read, since
// asking the device takes a while.
void name_device() {
    if (g_state.choice.chosen && g_state.device_name.empty()) {
        const std::wstring path = device_path_of(device_handle());
        g_state.device_path = utf8_of(path);
        g_state.device_name = device_name_of(device_handle(), path);
    }
}

void show_status(std::int64_t time_us) {
    name_device();
    const double rate = update_live_rate(g_state.rate, g_state.recording->counts.reports, time_us);
    const StatusFacts facts{
        g_state.recording->counts.reports,
        g_state.recording->started ? (time_us - g_state.recording->start_us) / 1000 : 0,
        rate,
        records_left(*g_state.recording),
        g_state.recording->started,
    };
    const std::string text = "Recording into " + printable(g_state.output) + ".\r\n\r\n" +
                             status_text(g_state.device_name, facts, kStopHint);
    // The names are UTF-8, as the companions take them.
    SetWindowTextW(g_state.status, wide_of(text).c_str());
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INPUT:
            on_input(reinterpret_cast<HRAWINPUT>(lparam));
            // Input that came while the window was in front is cleaned up
            // by the system.
            if (GET_RAWINPUT_CODE_WPARAM(wparam) == RIM_INPUT) {
                return DefWindowProcW(window, message, wparam, lparam);
            }
            return 0;
        case WM_INPUT_DEVICE_CHANGE:
            if (wparam == GIDC_REMOVAL && g_state.choice.chosen &&
                reinterpret_cast<HANDLE>(lparam) == device_handle()) {
                end_capture(StopReason::device_gone);
            }
            return 0;
        case WM_TIMER: {
            // A mouse held still sends nothing, so the clock alone can reach
            // --seconds.
            const std::int64_t time_us = now_us();
            const StopReason reason = time_limit_at(*g_state.recording, time_us);
            if (reason != StopReason::none) {
                end_capture(reason);
            } else {
                show_status(time_us);
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE) end_capture(StopReason::user);
            return 0;
        case WM_CLOSE:
            end_capture(StopReason::user);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Ends the recording (the reason it has, or reason when it goes on) and
// closes the window, which ends the message loop.
void end_capture(StopReason reason) {
    stop_recording(*g_state.recording, reason);
    if (g_state.window == nullptr) return;
    const RAWINPUTDEVICE none{1, 2, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&none, 1, sizeof none);
    KillTimer(g_state.window, kStatusTimer);
    const HWND window = g_state.window;
    g_state.window = nullptr;
    DestroyWindow(window);
}

// The layout of GetRawInputBuffer's blocks for this process.
RawInputLayout buffer_layout() {
    BOOL wow64 = FALSE;
    if (IsWow64Process(GetCurrentProcess(), &wow64) != 0 && wow64 != FALSE) {
        return RawInputLayout::bits64;
    }
    return RawInputLayout::bits32;
}

// Opens the window and registers it for every mouse's raw input, also
// while it is behind other windows, and for word when a device goes away.
// Empty on success, otherwise why not.
std::string open_window() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    // IDC_ARROW, a resource number that either form of the call takes.
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    if (RegisterClassW(&window_class) == 0) return "cannot open a window";
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    g_state.window = CreateWindowW(kClassName, wide_of(kProgramName).c_str(), style, CW_USEDEFAULT,
                                   CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                   nullptr, nullptr, instance, nullptr);
    if (g_state.window == nullptr) return "cannot open a window";
    // Device names hold "&", which is no mnemonic here.
    const DWORD text_style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX;
    g_state.status = CreateWindowW(L"STATIC", L"", text_style, 12, 10, kClientWidth - 24,
                                   kClientHeight - 20, g_state.window, nullptr, instance, nullptr);
    if (g_state.status != nullptr) {
        SendMessageW(g_state.status, WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    const RAWINPUTDEVICE mice{1, 2, RIDEV_INPUTSINK | RIDEV_DEVNOTIFY, g_state.window};
    if (RegisterRawInputDevices(&mice, 1, sizeof mice) == 0) {
        DestroyWindow(g_state.window);
        g_state.window = nullptr;
        return "cannot receive the raw input of the mice";
    }
    show_status(now_us());
    ShowWindow(g_state.window, SW_SHOWNORMAL);
    UpdateWindow(g_state.window);
    SetTimer(g_state.window, kStatusTimer, kStatusIntervalMs, nullptr);
    return {};
}

void run_message_loop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Microseconds since 1970 on the system's wall clock.
std::int64_t unix_now_us() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // 100 ns ticks since 1601-01-01; 11,644,473,600 s lie between the two origins.
    const std::uint64_t ticks = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10) - 11'644'473'600'000'000;
}

void show_box(const std::string& text, platform::MessageIcon icon) {
    platform::show_companion_message(text.c_str(), kProgramName, icon);
}

}  // namespace

RecorderForms recorder_forms() {
    // Raw input names no device by a path to give on the command line, and
    // a box's proportional font aligns no columns.
    return RecorderForms{DeviceOptions::absent, HelpLayout::lines, SummaryLayout::one_space};
}

DeviceList list_devices() {
    // Not reached: without device options there is no --list.
    DeviceList none;
    none.failure = "no devices are listed here: the first mouse that moves is recorded";
    return none;
}

void prepare_capture() {
    QueryPerformanceFrequency(&g_state.frequency);
    QueryPerformanceCounter(&g_state.start);
    g_state.buffer_layout = buffer_layout();
}

CaptureResult capture_recording(Recording& recording, const RecordOptions& options) {
    CaptureResult capture;
    g_state.recording = &recording;
    g_state.output = options.output;
    capture.failure = open_window();
    if (!capture.failure.empty()) return capture;
    run_message_loop();
    name_device();
    capture.device_name = g_state.device_name;
    capture.device_id = g_state.device_path;
    capture.clock = "QueryPerformanceCounter at " + std::to_string(g_state.frequency.QuadPart) + " Hz";
    // Time 0 on the wall clock: the stamps are the performance counter's.
    if (recording.started) capture.started = iso8601_utc(unix_now_us() - (now_us() - recording.start_us));
    return capture;
}

bool show_answer(const std::string& text) {
    show_box(text, platform::MessageIcon::information);
    return true;
}

void show_error(const std::string& text) { show_box(text, platform::MessageIcon::error); }

// A box holds the message alone; the help is one --help away.
void show_usage_error(const std::string& what) { show_failure(what); }

void show_failure(const std::string& message) { show_error(printable(message)); }

// Raw input has no partial reads and no read errors, so no capture here
// brings a warning; one would come in a box of its own before the summary.
void show_warning(const std::string& message) { show_answer("warning: " + printable(message)); }

int show_summary(const std::string& summary, const OutputNames&, SummaryPlace) {
    show_answer(summary);
    return 0;
}

}  // namespace mousewav::record
