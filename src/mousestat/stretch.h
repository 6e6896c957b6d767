// A stretch of a recording: the reports from one time (included) to another
// (not included), their times kept as they are, so that one swipe in a long
// session can be read alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mousewav {

struct Input;

struct Stretch {
    std::optional<std::int64_t> from_ms;  // empty: from the first report
    std::optional<std::int64_t> to_ms;    // empty: to the last
    bool whole() const { return !from_ms && !to_ms; }
    bool holds(std::int64_t time_us) const {
        return (!from_ms || time_us >= *from_ms * 1000) && (!to_ms || time_us < *to_ms * 1000);
    }
};

// Keeps of input only the records or reports that lie in stretch, in file
// order, and so of the reports file beside a log (dropped where none of it
// lies there). False when none of input is left; input is then unchanged.
// A reports file read in pieces (Input::summary) was cut as it was read.
bool cut_to_stretch(Input& input, const Stretch& stretch);

// "from 1000 ms to 2000 ms", "from 1000 ms", "to 2000 ms": for the text and
// the page.
std::string stretch_text(const Stretch& stretch);

}  // namespace mousewav
