// The status line of a recording on a terminal, drawn by a thread of its
// own, so that a slow terminal never stands between two reads of the
// device: the reading thread only stores a few numbers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "mouserec/recording.h"

namespace mousewav::record {

// What the reading thread publishes for the status line.
struct LiveStatus {
    std::atomic<std::uint64_t> reports{0};
    std::atomic<std::uint32_t> records_left{kMaxRecords};
    std::atomic<bool> moved{false};
    // The device time of the first movement on CLOCK_MONOTONIC, for a live
    // device; for a stream, whose stamps are its own, the time of its
    // latest report since then.
    std::atomic<bool> live_clock{false};
    std::atomic<std::int64_t> start_us{0};
    std::atomic<std::int64_t> elapsed_us{0};

    std::mutex name_lock;
    std::string device_name;
};

// Stores the recording's counts; cheap enough for every read.
inline void publish(LiveStatus& status, const Recording& recording) {
    status.reports.store(recording.counts.reports, std::memory_order_relaxed);
    status.records_left.store(records_left(recording), std::memory_order_relaxed);
    status.start_us.store(recording.start_us, std::memory_order_relaxed);
    status.elapsed_us.store(duration_us(recording), std::memory_order_relaxed);
    status.moved.store(recording.started, std::memory_order_relaxed);
}

void set_device_name(LiveStatus& status, const std::string& name);

// Starts redrawing the status line on standard error a few times a
// second, where standard error is a terminal; otherwise does nothing.
void start_status_line(LiveStatus& status);

// Stops it and clears the line.
void stop_status_line();

}  // namespace mousewav::record
