#include "mouserec/linux/status_linux.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "mouserec/recording_summary.h"

namespace mousewav::record {
namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(250);

std::mutex g_lock;
std::condition_variable g_wake;
bool g_stopping = false;
std::thread g_thread;

std::int64_t monotonic_us() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Blocks this thread only, however slow the terminal.
void write_text(const std::string& text) {
    const char* bytes = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

void draw(LiveStatus& status, LiveRate& rate) {
    const std::int64_t now = monotonic_us();
    StatusFacts facts{};
    facts.reports = status.reports.load(std::memory_order_relaxed);
    facts.records_left = status.records_left.load(std::memory_order_relaxed);
    facts.moved = status.moved.load(std::memory_order_relaxed);
    facts.elapsed_ms = (status.live_clock.load(std::memory_order_relaxed)
                            ? now - status.start_us.load(std::memory_order_relaxed)
                            : status.elapsed_us.load(std::memory_order_relaxed)) /
                       1000;
    if (facts.elapsed_ms < 0) facts.elapsed_ms = 0;
    facts.reports_per_second = update_live_rate(rate, facts.reports, now);
    std::string name;
    {
        const std::lock_guard<std::mutex> hold(status.name_lock);
        name = status.device_name;
    }
    // Back to the start of the line, the status, then clear what is left
    // of a longer line before.
    std::string line = "\r";
    line += status_text(name, facts, "Ctrl+C stops");
    line += "\x1b[K";
    write_text(line);
}

void redraw_until_stopped(LiveStatus* status) {
    LiveRate rate;
    std::unique_lock<std::mutex> hold(g_lock);
    while (!g_stopping) {
        hold.unlock();
        draw(*status, rate);
        hold.lock();
        g_wake.wait_for(hold, kRedrawPeriod, [] { return g_stopping; });
    }
}

}  // namespace

void set_device_name(LiveStatus& status, const std::string& name) {
    const std::lock_guard<std::mutex> hold(status.name_lock);
    status.device_name = name;
}

void start_status_line(LiveStatus& status) {
    if (::isatty(STDERR_FILENO) != 1) return;
    g_stopping = false;
    g_thread = std::thread(redraw_until_stopped, &status);
}

void stop_status_line() {
    if (!g_thread.joinable()) return;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        g_stopping = true;
    }
    g_wake.notify_all();
    g_thread.join();
    write_text("\r\x1b[K");
}

}  // namespace mousewav::record
