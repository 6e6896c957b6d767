#include "mousestat/stretch.h"

namespace mousewav {

bool cut_to_stretch(Input& input, const Stretch& stretch) {
    if (stretch.whole()) return true;
    std::vector<Report> kept;
    for (const Report& motion : input.motions) {
        if (stretch.holds(motion.time_us)) kept.push_back(motion);
    }
    if (kept.empty()) return false;
    if (input.log) {
        // The records kept are those whose motions were kept: one motion
        // per whole record, in the same order.
        auto cut = std::make_unique<MouseLog>();
        const std::uint32_t count = record_count(*input.log);
        std::uint32_t kept_records = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const MouseRecord& record = input.log->records[i];
            if (stretch.holds(std::int64_t{record.time_ms} * 1000)) {
                cut->records[kept_records++] = record;
            }
        }
        cut->length = kept_records * static_cast<std::uint32_t>(sizeof(MouseRecord));
        input.log = std::move(cut);
    }
    input.motions = std::move(kept);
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
