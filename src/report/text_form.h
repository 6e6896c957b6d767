// The summary for a person on standard output: the figures aligned in two
// columns (the polling period first), the notes, and the histogram as rows
// of text bars.
#pragma once

#include <string>

#include "report/figures.h"

namespace mousewav {

inline constexpr std::size_t kTextBarWidth = 40;  // characters of the longest bar

std::string format_text(const InputFigures& figures, const std::string& file);

}  // namespace mousewav
