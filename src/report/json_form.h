// The figures as one JSON object for scripts and notebooks: numbers as
// numbers, null for what is unknown, the keys named as in the summary.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "report/figures.h"

namespace mousewav {

// The object, indented, with a final line break. Bytes of file that are
// not UTF-8 become U+FFFD.
std::string format_json(const LogFigures& figures, const std::string& file);

// The object of format_json, to add to or to gather in an array.
nlohmann::ordered_json json_object(const LogFigures& figures, const std::string& file);

// value indented as format_json writes it, with a final line break.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace mousewav
