/*
 * Builds the message-box text in one string: for each input a headline, rows, notes and histogram
 * bars taken from summary.h, then the notes on movement.
 */
#include "mousestat/forms/box_form.h"

#include "cli/display.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/forms/summary.h"

namespace mousewav {

std::string format_box_text(const std::vector<InputView>& views, const FormOptions& options) {
    std::string text;
    for (const InputView& view : views) {
        // The text is still empty at the first input, so the blank line comes between blocks and
        // not before them.
        if (!text.empty()) text += '\n';
        text += std::string(names_of(view.input.kind).kind) + ' ' + printable(view.input.name) + "\n";
        text += polling_headline(view.figures.polling, options.symbols,
                                 view.figures.polling_source) +
                "\n\n";
        for (const SummaryRow& row : input_rows(view, options)) {
            text += row.label + ": " + row.value + "\n";
        }
        for (const std::string& note : summary_notes(view, options.symbols)) text += "\n" + note + "\n";
        text += '\n' + histogram_title(view.figures, options.symbols) + ":\n";
        for (const HistogramBar& bar : histogram_bars(view.figures, options.symbols)) {
            if (bar.count == 0) continue;
            text += bar.label + ": " + decimal(std::int64_t{bar.count}) + " (" +
                    decimal(bar.percent, 1) + " %)\n";
        }
    }
    // These depend on the CPI alone and not on an input, so they stand once, after the last block.
    for (const std::string& note : movement_notes(options.cpi)) text += "\n" + note + "\n";
    return text;
}

}  // namespace mousewav
