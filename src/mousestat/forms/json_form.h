// The figures as one JSON object for scripts and notebooks: numbers as
// numbers, null for what is unknown, the keys named as in the summary. A
// log's object holds the keys it always had; both kinds end with "kind"
// ("mouse_log" or "reports_file"), the "polling" and the "movement" object.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

// The object of one input, or an array of the objects of several,
// indented, with a final line break. Bytes of a name that are not UTF-8
// become U+FFFD.
std::string format_json(const std::vector<InputView>& views, const FormOptions& options);

// value indented as format_json writes it, with a final line break.
std::string json_text(const nlohmann::ordered_json& value);

// value as a JSON number or string, or null when there is none.
template <typename T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The polling object: period_us and period_band_us, rate_hz and
// rate_band_hz, fit and fit_tolerance_us, nearest_standard_hz,
// closest_standard_hz and closest_standard_off_percent, jitter_us and
// jitter_max_us (null unless measured; the jitter null for a log too),
// grid_us, schedule, intervals, verdict ("measured", "too_few", "no_fit",
// "log_cannot_tell", "clock_too_coarse", "merged") and source, the name of
// the file the figures come from.
nlohmann::ordered_json polling_json(const PollingPeriod& polling, const std::string& source);

}  // namespace mousewav
