// mousestat's inputs as the program reads them (a log's bytes, a reports
// file's text) and their views as its run makes them, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "log_bytes.h"
#include "mouse_log/reports_file.h"
#include "mousestat/figures/movement.h"
#include "mousestat/input.h"
#include "mousestat/view.h"

namespace mousewav::testing {

// Records at the given times; vx counts up from 1, vy down from -1, so that
// a swap of the axes shows.
// A polling estimate that says only its verdict, or measured with a
// period, a fit and a standard rate; every other figure empty.
inline PollingPeriod polling_of(PeriodVerdict verdict, std::uint32_t intervals,
                                std::optional<double> period_us = {}, double fit = 0.0,
                                std::optional<std::uint32_t> standard = {}) {
    PollingPeriod polling{};
    polling.verdict = verdict;
    polling.intervals = intervals;
    polling.fit = fit;
    if (period_us) {
        // A band of a thousandth, and the standard rate nearest by ratio.
        polling.period_us = *period_us;
        polling.rate_hz = 1e6 / *period_us;
        polling.period_low_us = *period_us * 0.9995;
        polling.period_high_us = *period_us * 1.0005;
        polling.rate_low_hz = 1e6 / *polling.period_high_us;
        polling.rate_high_hz = 1e6 / *polling.period_low_us;
        polling.closest_standard_hz = nearest_standard_rate(*polling.rate_hz);
        polling.closest_standard_off_percent =
            percent_off(*polling.rate_hz, *polling.closest_standard_hz);
    }
    polling.nearest_standard_hz = standard;
    return polling;
}

inline std::vector<Rec> at_times(const std::vector<std::uint32_t>& times) {
    std::vector<Rec> records;
    std::int16_t k = 0;
    for (std::uint32_t t : times) {
        ++k;
        records.push_back({t, k, static_cast<std::int16_t>(-k)});
    }
    return records;
}

inline std::vector<std::uint32_t> every(std::uint32_t step, std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> times;
    for (std::uint32_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

// count reports step_us apart from first_us, each moving dx, dy.
inline std::vector<Report> steady(std::int64_t first_us, std::int64_t step_us, std::size_t count,
                           std::int64_t dx, std::int64_t dy) {
    std::vector<Report> motions;
    for (std::size_t i = 0; i < count; ++i) {
        motions.push_back({first_us + static_cast<std::int64_t>(i) * step_us, dx, dy});
    }
    return motions;
}

// A square of side 100 counts, 10 counts each ms: right, down, left, up.
inline std::vector<Report> square() {
    std::vector<Report> motions;
    const std::int64_t moves[4][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    for (std::size_t side = 0; side < 4; ++side) {
        for (std::size_t k = 0; k < 10; ++k) {
            motions.push_back({static_cast<std::int64_t>(motions.size()) * 1000, moves[side][0],
                               moves[side][1]});
        }
    }
    return motions;
}

// Reports at the given times; dx counts up from 1, dy down from -1.
inline std::vector<Report> reports_at(const std::vector<std::int64_t>& times) {
    std::vector<Report> motions;
    std::int64_t k = 0;
    for (std::int64_t t : times) {
        ++k;
        motions.push_back({t, k, -k});
    }
    return motions;
}

inline std::vector<std::int64_t> every_us(std::int64_t step, std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> times;
    for (std::int64_t t = first; t <= last; t += step) times.push_back(t);
    return times;
}

// A mouse log of records, as load_input takes it.
inline Input log_input(const std::vector<Rec>& records, const std::string& name = "mouse.bin") {
    const auto log = std::make_shared<MouseLog>();
    fill_log(*log, encode_log(records));
    Input input;
    input.name = name;
    take_log(log, input);
    return input;
}

// The text of a reports file of motions with metadata's keys and gaps.
inline std::string reports_text(const std::vector<Report>& motions,
                                const ReportsMetadata& metadata = {}) {
    std::string text;
    add_reports_head(text, metadata);
    for (const Report& motion : motions) add_report_row(text, motion);
    return text;
}

// That file, read as load_input reads it.
inline Input reports_input(const std::vector<Report>& motions, const ReportsMetadata& metadata = {},
                           const std::string& name = "r.csv") {
    Input input;
    input.name = name;
    EXPECT_EQ(read_reports(reports_text(motions, metadata), name, input), "");
    return input;
}

// The views of inputs as the run makes them.
inline std::vector<InputView> views_of(std::vector<Input> inputs,
                                       std::uint32_t window_ms = kDefaultWindowMs) {
    return view_inputs(std::move(inputs), window_ms);
}

inline std::vector<InputView> views_of(Input input, std::uint32_t window_ms = kDefaultWindowMs) {
    std::vector<Input> inputs;
    inputs.push_back(std::move(input));
    return view_inputs(std::move(inputs), window_ms);
}

}  // namespace mousewav::testing
