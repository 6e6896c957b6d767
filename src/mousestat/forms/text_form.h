// The summary for a person on standard output: the figures aligned in two
// columns (the polling period first), the notes, and the histogram as rows
// of text bars.
#pragma once

#include <string>
#include <vector>

#include "mousestat/figures/figures.h"
#include "mousestat/forms/summary.h"

namespace mousewav {

inline constexpr std::size_t kTextBarWidth = 40;  // characters of the longest bar

// more_rows follow the figures' rows, aligned with them; more_notes follow
// their notes.
std::string format_text(const InputFigures& figures, const std::string& file,
                        const std::vector<SummaryRow>& more_rows = {},
                        const std::vector<std::string>& more_notes = {});

}  // namespace mousewav
