// The figures as one JSON object for scripts and notebooks: numbers as
// numbers, null for what is unknown, the keys named as in the summary.
#pragma once

#include <string>

#include "report/figures.h"

namespace mousewav {

// The object, indented, with a final line break. Bytes of file that are
// not UTF-8 become U+FFFD.
std::string format_json(const LogFigures& figures, const std::string& file);

}  // namespace mousewav
