// The portable path of mouserec on what an 8,000 Hz mouse sends in 4 s:
// 32,000 reports of REL_X, REL_Y and SYN_REPORT as the kernel writes them,
// 125 us apart, decoded, assembled and recorded, with or without the
// reports kept for the reports file; the time per report. And the text of
// the reports file that those reports make, written once at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mouserec/evdev_stream.h"
#include "mouserec/reports_facts.h"

namespace mousewav::record {
namespace {

constexpr int kReports = 32'000;

void put_event(std::vector<unsigned char>& bytes, std::int64_t time_us, std::uint16_t type,
               std::uint16_t code, std::int32_t value) {
    const auto put = [&bytes](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(static_cast<std::uint64_t>(time_us / 1'000'000), 8);
    put(static_cast<std::uint64_t>(time_us % 1'000'000), 8);
    put(type, 2);
    put(code, 2);
    put(static_cast<std::uint32_t>(value), 4);
}

std::vector<unsigned char> stream_of_8000_hz() {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < kReports; ++i) {
        const std::int64_t t = 900'000'000 + 125LL * i;
        put_event(bytes, t, kEvRel, kRelX, 1 + i % 3);
        put_event(bytes, t, kEvRel, kRelY, -1 - i % 5);
        put_event(bytes, t, kEvSyn, kSynReport, 0);
    }
    return bytes;
}

Recording g_recording;
ReportTrail g_trail;

// Records bytes as mouserec does: the trail's rows reserved first (and kept
// from one call to the next), then the stream in pieces of one kernel read
// of 4,096 events.
void record_stream(const std::vector<unsigned char>& bytes, bool merge, bool reports) {
    reserve_trail(g_trail);
    start_recording(g_recording, RecordingLimits{0, merge}, reports ? &g_trail : nullptr);
    EventDecoder decoder;
    ReportAssembler assembler;
    constexpr std::size_t kPiece = kInputEventBytes * 4096;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t size = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
        decode_events(decoder, bytes.data() + at, size, [&](const InputEvent& event) {
            return record_event(g_recording, assembler, event);
        });
    }
}

void BM_StreamPath8000Hz(benchmark::State& state) {
    const std::vector<unsigned char> bytes = stream_of_8000_hz();
    for (auto _ : state) {
        record_stream(bytes, state.range(0) != 0, state.range(1) != 0);
        benchmark::DoNotOptimize(g_recording.record_count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kReports);
    state.counters["records"] = static_cast<double>(g_recording.record_count);
    state.counters["ns_per_report"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kReports,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamPath8000Hz)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"merge", "reports"});

void BM_ReportsFileText8000Hz(benchmark::State& state) {
    record_stream(stream_of_8000_hz(), true, true);
    stop_recording(g_recording, StopReason::end_of_input);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = reports_file_text(g_recording, g_trail, ReportsFacts{});
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ns_per_report"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kReports,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReportsFileText8000Hz);

}  // namespace
}  // namespace mousewav::record

BENCHMARK_MAIN();
