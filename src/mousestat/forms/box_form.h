// The summary for a message box, whose proportional font aligns no columns:
// the text's rows as one "label: value" line each, its notes, and the bars
// of the histogram that hold intervals, one line each. Each input is a
// block headed by its name.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

std::string format_box_text(const std::vector<InputView>& views, const FormOptions& options);

}  // namespace mousewav
