// mousestat's inputs as the program reads them (a log's bytes, a reports
// file's text) and their views as its run makes them, for the tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log_bytes.h"
#include "mouse_log/reports_file.h"
#include "mousestat/figures/movement.h"
#include "mousestat/input.h"
#include "mousestat/view.h"

namespace mousewav::testing {

// A mouse log of records, as load_input takes it.
inline Input log_input(const std::vector<Rec>& records, const std::string& name = "mouse.bin") {
    const auto log = std::make_unique<MouseLog>();
    fill_log(*log, encode_log(records));
    Input input;
    input.name = name;
    take_log(*log, input);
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
