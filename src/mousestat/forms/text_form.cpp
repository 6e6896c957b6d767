#include "mousestat/forms/text_form.h"

#include <algorithm>

#include "cli/display.h"
#include "mousestat/forms/summary.h"

namespace mousewav {

std::string format_text(const InputFigures& figures, const std::string& file,
                        const std::vector<SummaryRow>& more_rows,
                        const std::vector<std::string>& more_notes) {
    std::string text = figures.kind == InputKind::mouse_log ? "mouse log " : "reports file ";
    text += printable(file);
    text += "\n\n";

    std::vector<SummaryRow> rows = summary_rows(figures);
    rows.insert(rows.end(), more_rows.begin(), more_rows.end());
    std::size_t label_width = 0;
    for (const SummaryRow& row : rows) label_width = std::max(label_width, row.label.size());
    for (const SummaryRow& row : rows) {
        text += "  " + padded_right(row.label, label_width) + "  " + row.value + "\n";
    }

    for (const std::string& note : summary_notes(figures)) text += "\n" + note + "\n";
    for (const std::string& note : more_notes) text += "\n" + note + "\n";

    text += '\n';
    text += histogram_title(figures);
    text += '\n';
    const std::vector<HistogramBar> bars = histogram_bars(figures);
    std::uint32_t highest = 0;
    std::size_t label_chars = 0;
    std::size_t count_chars = 0;
    for (const HistogramBar& bar : bars) {
        highest = std::max(highest, bar.count);
        label_chars = std::max(label_chars, bar.label.size());
        count_chars = std::max(count_chars, decimal(std::int64_t{bar.count}).size());
    }
    for (const HistogramBar& bar : bars) {
        // A bar of any count above 0 shows at least one mark.
        std::size_t marks = 0;
        if (bar.count > 0) {
            marks = std::max<std::size_t>(
                1, static_cast<std::size_t>(std::uint64_t{bar.count} * kTextBarWidth / highest));
        }
        text += "  " + padded_left(bar.label, label_chars) + "  " +
                padded_left(decimal(std::int64_t{bar.count}), count_chars) + "  " +
                padded_left(decimal(bar.percent, 1), 5) + " %  " + std::string(marks, '#') +
                "\n";
    }
    return text;
}

}  // namespace mousewav
