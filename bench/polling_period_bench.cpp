// The polling period of 2,097,152 report times, the most mousestat reads:
// mice moved slowly (one poll in two to five carrying movement) with jitter
// of a tenth of the period and rests, stamps of no period at all, and a
// 1,000 Hz mouse moved in every poll as bench/mousestat_reports.py writes
// it (stamps off by up to 40 us, a rest of 0.2 to 0.9 s every 4,000
// reports); the time per report.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "polling/polling_period.h"

namespace mousewav {
namespace {

constexpr std::size_t kReports = 2'097'152;

// period_us 0 gives intervals of 1 to 20 ms at random.
std::vector<std::int64_t> report_times(double period_us) {
    std::mt19937 random(14);
    std::uniform_int_distribution<int> polls(2, 5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> any_interval(1'000, 20'000);
    std::vector<std::int64_t> times;
    times.reserve(kReports);
    double poll = 1e6;
    for (std::size_t i = 0; i < kReports; ++i) {
        if (period_us == 0.0) {
            poll += any_interval(random);
            times.push_back(static_cast<std::int64_t>(poll));
            continue;
        }
        poll += period_us * polls(random);
        if (i % 100 == 99) poll += period_us * std::floor(300'000.0 / period_us);  // a rest
        times.push_back(static_cast<std::int64_t>(std::llround(poll + 0.1 * period_us * unit(random))));
    }
    return times;
}

// A 1,000 Hz mouse reporting in every poll.
std::vector<std::int64_t> every_poll_times() {
    std::mt19937 random(1000);
    std::uniform_int_distribution<int> off(-40, 40);
    std::uniform_int_distribution<int> rest_ms(200, 900);
    std::vector<std::int64_t> times;
    times.reserve(kReports);
    std::int64_t poll = 1'000'000;
    for (std::size_t i = 0; i < kReports; ++i) {
        poll += 1000;
        if (i % 4000 == 3999) poll += 1000 * rest_ms(random);
        times.push_back(poll + off(random));
    }
    return times;
}

void time_estimate(benchmark::State& state, const std::vector<std::int64_t>& times) {
    PollingPeriod period{};
    for (auto _ : state) {
        period = estimate_polling_period(times.data(), times.size());
        benchmark::DoNotOptimize(period);
    }
    state.counters["rate_hz"] = period.rate_hz.value_or(0.0);
    state.counters["ns_per_report"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(kReports),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PollingPeriod(benchmark::State& state) {
    time_estimate(state, report_times(static_cast<double>(state.range(0)) / 1000.0));
}
// The period in nanoseconds: 125 Hz, 1,000 Hz, 8,000 Hz, and none.
BENCHMARK(BM_PollingPeriod)
    ->Arg(8'000'000)
    ->Arg(1'000'000)
    ->Arg(125'000)
    ->Arg(0)
    ->ArgName("period_ns")
    ->Unit(benchmark::kMillisecond);

void BM_PollingPeriodEveryPoll(benchmark::State& state) { time_estimate(state, every_poll_times()); }
BENCHMARK(BM_PollingPeriodEveryPoll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mousewav

BENCHMARK_MAIN();
