// Each pass of the conversion on the largest log, already in memory:
// 32,768 records at 0, 2, 4, ..., 65,534 ms with movement in both axes.
#include <benchmark/benchmark.h>

#include "mouse_log/mouse_log.h"
#include "polling/polling.h"
#include "render/wav_file.h"
#include "render/moving_sum.h"

namespace mousewav {
namespace {

// Shared by the benchmarks below; each one that reads the log fills it first, so it can run alone
// under a filter.
MouseLog g_log;
FrameTrack g_track;
WavHeader g_header;
PollingHistogram g_histogram;

// Movement cycles through -6 to 6 in one axis and 5 to -5 in the other; as 13 and 11 share no
// factor, the pair repeats only every 143 records.
void fill_largest_log() {
    for (std::uint32_t i = 0; i < kMaxRecords; ++i) {
        g_log.records[i] = MouseRecord{2 * i, static_cast<std::int16_t>(i % 13 - 6),
                                       static_cast<std::int16_t>(5 - i % 11)};
    }
    // The length is in bytes, not records.
    g_log.length = kMaxLogBytes;
}

// 2 * 32,767 = 65,534, within the 65,535 ms that a log may hold.
constexpr std::uint32_t kLastTimeStamp = 2 * (kMaxRecords - 1);

void BM_TimeStampCheck(benchmark::State& state) {
    fill_largest_log();
    for (auto _ : state) benchmark::DoNotOptimize(time_stamps_fit(g_log));
    state.SetBytesProcessed(state.iterations() * kMaxLogBytes);
}
BENCHMARK(BM_TimeStampCheck);

void BM_PollingEstimate(benchmark::State& state) {
    fill_largest_log();
    for (auto _ : state) benchmark::DoNotOptimize(estimate_polling_interval(g_log, g_histogram));
    state.SetBytesProcessed(state.iterations() * kMaxLogBytes);
}
BENCHMARK(BM_PollingEstimate);

void BM_FrameTrack(benchmark::State& state) {
    fill_largest_log();
    for (auto _ : state) {
        build_frame_track(g_log, g_track);
        // Makes the compiler assume the track is read, so its stores are not dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kMaxLogBytes);
}
BENCHMARK(BM_FrameTrack);

void BM_MovingSum(benchmark::State& state) {
    fill_largest_log();
    // Built once, outside the timed loop, so only the sum is measured.
    build_frame_track(g_log, g_track);
    for (auto _ : state) {
        // The sum runs in place; the track it leaves is a fine input again.
        benchmark::DoNotOptimize(apply_moving_sum(g_track, kLastTimeStamp));
        benchmark::ClobberMemory();
    }
    // Counts the track's frame data before the sum, not the log's bytes as above.
    state.SetBytesProcessed(state.iterations() * wav_data_bytes(kLastTimeStamp));
}
BENCHMARK(BM_MovingSum);

// Needs no log: the header is set from the frame count alone.
void BM_WavHeader(benchmark::State& state) {
    for (auto _ : state) {
        set_wav_header(g_header, kLastTimeStamp);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWavHeaderBytes);
}
BENCHMARK(BM_WavHeader);

}  // namespace
}  // namespace mousewav

BENCHMARK_MAIN();
