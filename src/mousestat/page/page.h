// One self-contained page for one to four inputs: CSS in a <style>, the
// summary table with a column per input, the notes, and the five plots of
// plots.h. No script, nothing fetched.
#pragma once

#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

std::string format_html(const std::vector<InputView>& inputs, const FormOptions& options);

}  // namespace mousewav
