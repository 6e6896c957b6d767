#include "mousestat/stretch.h"

#include "mousestat/input.h"

namespace mousewav {

bool cut_to_stretch(Input& input, const Stretch& stretch) {
    if (stretch.whole()) return true;
    // A reports file read in pieces was cut as it was read (a log is walked
    // in pieces only where the stretch is whole).
    if (input.summary) return input.summary->reports > 0;
    std::vector<Report> kept;
    for (const Report& motion : input.motions) {
        if (stretch.holds(motion.time_us)) kept.push_back(motion);
    }
    if (kept.empty()) return false;
    // The log as loaded holds the records cut away too.
    if (kept.size() != input.motions.size()) input.log.reset();
    input.motions = std::move(kept);
    // The reports file beside a log is cut to the same stretch; with none
    // of its reports left it tells nothing of it.
    if (input.beside) {
        std::vector<Report> beside;
        for (const Report& report : input.beside->motions) {
            if (stretch.holds(report.time_us)) beside.push_back(report);
        }
        if (beside.empty()) {
            input.beside.reset();
        } else {
            input.beside->motions = std::move(beside);
        }
    }
    return true;
}

std::string stretch_text(const Stretch& stretch) {
    std::string text;
    if (stretch.from_ms) text += "from " + std::to_string(*stretch.from_ms) + " ms";
    if (stretch.to_ms) {
        if (!text.empty()) text += ' ';
        text += "to " + std::to_string(*stretch.to_ms) + " ms";
    }
    return text;
}

}  // namespace mousewav
