// mousestat's reader of reports files on the text of a long 8,000 Hz
// recording in memory (262,144 rows, 32,768 merged records of 8 reports),
// and the figures of what it read; the bytes and the rows per second. Then
// the metadata alone, from 4,096 gap lines up to the 65,536 a recording
// places, with a line of a key for every 16 of them (4,096 at the most):
// read and shown as the JSON, its time fitted against the number of lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mousestat/figures/figures.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/input.h"
#include "mousestat/view.h"

namespace mousewav {
namespace {

constexpr std::size_t kRows = 262'144;

std::string reports_text() {
    std::mt19937 random(8);
    std::uniform_int_distribution<int> polls(1, 3);
    std::uniform_int_distribution<int> jitter(-6, 6);
    std::string text = "# mousewav-reports 1\n# device: Bench Mouse\ntime_us,dx,dy\n";
    std::int64_t poll = 0;
    for (std::size_t k = 0; k < kRows; ++k) {
        poll += polls(random);
        text += std::to_string(poll * 125 + jitter(random)) + "," +
                std::to_string(static_cast<int>(k % 9) - 4) + "," +
                std::to_string(2 - static_cast<int>(k % 5)) + "\n";
    }
    return text;
}

void read_rows(benchmark::State& state) {
    const std::string text = reports_text();
    for (auto _ : state) {
        Input input;
        benchmark::DoNotOptimize(read_reports(text, "bench.csv", input));
        benchmark::DoNotOptimize(input.motions.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(read_rows)->Unit(benchmark::kMillisecond);

void figures_of_rows(benchmark::State& state) {
    Input input;
    (void)read_reports(reports_text(), "bench.csv", input);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compute_figures(input));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(figures_of_rows)->Unit(benchmark::kMillisecond);

std::string metadata_text(std::int64_t gap_lines) {
    std::string text = "# mousewav-reports 1\n";
    for (std::int64_t k = 0; k < gap_lines; ++k) {
        text += "# gap_at_us: " + std::to_string(125 * k) + "\n";
        if (k % 16 == 0) text += "# key_" + std::to_string(k) + ": value " + std::to_string(k) + "\n";
    }
    return text + "time_us,dx,dy\n0,1,1\n125,1,1\n";
}

void read_and_show_metadata(benchmark::State& state) {
    const std::string text = metadata_text(state.range(0));
    for (auto _ : state) {
        std::vector<Input> inputs(1);
        benchmark::DoNotOptimize(read_reports(text, "bench.csv", inputs[0]));
        const std::vector<InputView> views = view_inputs(std::move(inputs), kDefaultWindowMs);
        benchmark::DoNotOptimize(format_json(views, FormOptions{}));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_and_show_metadata)
    ->RangeMultiplier(2)
    ->Range(4'096, 65'536)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mousewav

BENCHMARK_MAIN();
