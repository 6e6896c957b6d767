// The summary for a person on standard output. One input: the figures
// aligned in two columns (the polling period first), the notes, and the
// histogram as rows of text bars; several: their columns side by side.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

inline constexpr std::size_t kTextBarWidth = 40;  // characters of the longest bar

std::string format_text(const std::vector<InputView>& views, const FormOptions& options);

}  // namespace mousewav
