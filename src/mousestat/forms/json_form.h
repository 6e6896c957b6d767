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

// The polling object: period_us, rate_hz, fit and nearest_standard_hz (null
// unless measured), intervals and verdict ("measured", "too_few", "no_fit",
// "log_cannot_tell").
nlohmann::ordered_json polling_json(const PollingPeriod& polling);

}  // namespace mousewav
