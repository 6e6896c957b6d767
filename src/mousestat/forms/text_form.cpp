#include "mousestat/forms/text_form.h"

#include <algorithm>
#include <utility>

#include "cli/display.h"
#include "mousestat/forms/columns.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/forms/summary.h"

namespace mousewav {
namespace {

std::string one_input(const InputView& view, const FormOptions& options) {
    std::string text = names_of(view.input.kind).kind;
    text += ' ';
    text += printable(view.input.name);
    text += "\n\n";
    text += polling_headline(view.figures.polling, options.symbols, view.figures.polling_source);
    text += "\n\n";

    const std::vector<SummaryRow> rows = input_rows(view, options);
    std::size_t label_width = 0;
    for (const SummaryRow& row : rows) label_width = std::max(label_width, row.label.size());
    for (const SummaryRow& row : rows) {
        text += "  " + padded_right(row.label, label_width) + "  " + row.value + "\n";
    }

    for (const std::string& note : summary_notes(view)) text += "\n" + note + "\n";
    for (const std::string& note : movement_notes(options.cpi)) text += "\n" + note + "\n";

    text += '\n';
    text += histogram_title(view.figures);
    text += '\n';
    const std::vector<HistogramBar> bars = histogram_bars(view.figures);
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

}  // namespace

std::string format_text(const std::vector<InputView>& views, const FormOptions& options) {
    if (views.size() == 1) return one_input(views[0], options);
    std::vector<Column> columns;
    for (const InputView& view : views) {
        // The headline as the first row of each column, after its word.
        std::vector<SummaryRow> rows = input_rows(view, options);
        const std::string headline =
            polling_headline(view.figures.polling, options.symbols, view.figures.polling_source);
        rows.insert(rows.begin(), SummaryRow{"polling", headline.substr(sizeof "polling")});
        columns.push_back(Column{printable(view.input.name), std::move(rows), summary_notes(view),
                                 histogram_bars(view.figures)});
    }
    std::string text = format_text_columns(columns);
    for (const std::string& note : movement_notes(options.cpi)) text += "\n" + note + "\n";
    return text;
}

}  // namespace mousewav
