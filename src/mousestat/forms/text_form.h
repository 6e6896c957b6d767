// The summary for a person on standard output, wrapped to the width of
// options: one input as its headline, its figures aligned in two columns,
// its notes and its histogram as rows of text bars; several side by side,
// a column each, or one block each where the columns would not fit.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

inline constexpr std::size_t kTextBarWidth = 40;  // characters of the longest bar

std::string format_text(const std::vector<InputView>& views, const FormOptions& options);

}  // namespace mousewav
