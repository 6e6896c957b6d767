// Synthetic streams of mouse reports for the tests of the polling estimate,
// from a seeded generator: the report times in microseconds that a reports
// file holds, and the mouse logs mouserec makes of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "mouse_log/mouse_log.h"

namespace mousewav::test {

// How a synthetic mouse moves and how its reports are stamped.
struct Mouse {
    double period_us;
    double jitter_us;                  // each stamp off by up to this, either way
    std::vector<double> step_weights;  // weight of reporting every 1, 2, 3 ... polls
    std::uint32_t reports;
    double phase_us = 0.0;             // where the first poll falls in its millisecond
    double rest_share = 0.01;          // share of reports after a rest of 150 to 600 ms
    double batch_share = 0.0;          // share of reads that take 2 to 4 reports at once
    double event_spread_us = 0.0;      // a report's stamp after its first event by up to this
    double stray_share = 0.0;          // reports of the kernel's own at random times
    bool whole_ms_stamps = false;      // stamps floored to a whole millisecond
};

// The true times of the reports, in the order they came.
inline std::vector<double> true_times(const Mouse& mouse, std::mt19937& random) {
    std::uniform_real_distribution<double> jitter(-mouse.jitter_us, mouse.jitter_us);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> rest(150'000.0, 600'000.0);
    std::uniform_real_distribution<double> spread(0.0, mouse.event_spread_us);
    std::discrete_distribution<int> step(mouse.step_weights.begin(), mouse.step_weights.end());
    std::vector<double> times;
    double poll = mouse.phase_us + 1000.0 * mouse.period_us;
    for (std::uint32_t i = 0; i < mouse.reports; ++i) {
        poll += mouse.period_us * (step(random) + 1);
        if (unit(random) < mouse.rest_share) {
            poll += mouse.period_us * std::floor(rest(random) / mouse.period_us);
        }
        times.push_back(poll + jitter(random) + spread(random));
    }
    if (mouse.stray_share > 0.0) {
        std::uniform_real_distribution<double> anywhere(times.front(), times.back());
        const auto strays = static_cast<std::size_t>(mouse.stray_share * mouse.reports);
        for (std::size_t i = 0; i < strays; ++i) times.push_back(anywhere(random));
        std::sort(times.begin(), times.end());
    }
    return times;
}

// Report times in whole microseconds, batched as a late read takes every
// report that came before it, 2 to 4 or more, and stamps them with its own
// time.
inline std::vector<std::int64_t> report_times(const Mouse& mouse, std::uint32_t seed) {
    std::mt19937 random(seed);
    const std::vector<double> times = true_times(mouse, random);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> batch_size(2, 4);
    std::vector<std::int64_t> stamps;
    for (const double t : times) {
        const double stamp = mouse.whole_ms_stamps ? 1000.0 * std::floor(t / 1000.0) : std::round(t);
        stamps.push_back(static_cast<std::int64_t>(stamp));
    }
    for (std::size_t i = 0; i + 4 < stamps.size(); ++i) {
        if (unit(random) >= mouse.batch_share) continue;
        const auto size = static_cast<std::size_t>(batch_size(random));
        const std::int64_t read_at =
            stamps[i + size - 1] + static_cast<std::int64_t>(unit(random) * 700.0);
        for (; i < stamps.size() && stamps[i] <= read_at; ++i) stamps[i] = read_at;
    }
    return stamps;
}

// The same mouse stamped by a clock that ticks every tick_us: each stamp
// the last tick before the report.
inline std::vector<std::int64_t> clock_times(const Mouse& mouse, double tick_us,
                                             std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::int64_t> stamps;
    for (const double t : true_times(mouse, random)) {
        stamps.push_back(static_cast<std::int64_t>(std::round(tick_us * std::floor(t / tick_us))));
    }
    return stamps;
}

// A mouse on a schedule of its own, period_us apart, stamped on a host's
// polls grid_us apart (a few microseconds off them): a share of its
// reports a host poll late or early, the next on time again; a share of
// the schedule's reports lost; the hand moves it every 1, 2, 3 ...
// reports of the schedule by step_weights.
struct Schedule {
    double period_us;
    double grid_us;
    double shifted_share;
    double lost_share;
    std::vector<double> step_weights;
    std::uint32_t reports;
    double stamp_jitter_us;
};

inline std::vector<std::int64_t> schedule_times(const Schedule& s, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-s.stamp_jitter_us, s.stamp_jitter_us);
    std::discrete_distribution<int> step(s.step_weights.begin(), s.step_weights.end());
    std::vector<std::int64_t> stamps;
    double slot = 1000.0 * s.period_us + 0.3 * s.grid_us;
    for (std::uint32_t i = 0; i < s.reports; ++i) {
        slot += s.period_us * (step(random) + 1);
        if (unit(random) < s.lost_share) continue;
        double t = slot;
        if (unit(random) < s.shifted_share) t += unit(random) < 0.5 ? s.grid_us : -s.grid_us;
        stamps.push_back(static_cast<std::int64_t>(std::round(t + jitter(random))));
    }
    return stamps;
}

// A steady mouse of period_us, with a share of its intervals cut in two at
// a random place by a glitch report.
inline std::vector<std::int64_t> glitch_times(double period_us, std::uint32_t reports,
                                              double glitch_share, double jitter_us,
                                              std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(-jitter_us, jitter_us);
    std::vector<std::int64_t> stamps;
    for (std::uint32_t i = 0; i < reports; ++i) {
        const double t = 300.0 + period_us * i;
        if (i > 0 && unit(random) < glitch_share) {
            stamps.push_back(static_cast<std::int64_t>(std::round(t - period_us * unit(random))));
        }
        stamps.push_back(static_cast<std::int64_t>(std::round(t + jitter(random))));
    }
    std::sort(stamps.begin(), stamps.end());
    return stamps;
}

// How a mouse log's records take the time since the first report: as
// mouserec writes them, to the nearest millisecond (a half up), or as
// older mouserecs did, floored.
enum class LogTimes { rounded, floored };

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

inline std::unique_ptr<MouseLog> mouse_log(const std::vector<std::int64_t>& times_us,
                                           LogTimes how) {
    auto log = std::make_unique<MouseLog>();
    const std::size_t count = std::min<std::size_t>(times_us.size(), kMaxRecords);
    const std::int64_t first = times_us.empty() ? 0 : times_us.front();
    for (std::size_t i = 0; i < count; ++i) {
        // Far-apart stamps are cut to what a record holds.
        const std::int64_t since =
            std::clamp<std::int64_t>(times_us[i] / 2 - first / 2, -(INT64_C(1) << 40),
                                     INT64_C(1) << 40) * 2 + (times_us[i] % 2 - first % 2);
        const std::int64_t ms =
            how == LogTimes::rounded ? floor_div(since + 500, 1000) : floor_div(since, 1000);
        log->records[i] = MouseRecord{static_cast<std::uint32_t>(ms), 1, -1};
    }
    log->length = static_cast<std::uint32_t>(count * sizeof(MouseRecord));
    return log;
}

}  // namespace mousewav::test
