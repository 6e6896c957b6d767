#include "mousestat/forms/text_form.h"

#include <algorithm>
#include <utility>

#include "cli/display.h"
#include "mousestat/forms/columns.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/forms/summary.h"

namespace mousewav {
namespace {

constexpr char kHanging[] = "  ";            // before each further line of a paragraph
constexpr std::size_t kNarrowestValue = 20;  // else each value goes under its label

// A paragraph wrapped to width, its further lines after a hanging indent.
std::string paragraph(const std::string& text, std::size_t width) {
    return wrapped(text, 0, kHanging, width) + "\n";
}

// A blank line, then the paragraph.
void add_paragraph(std::string& text, const std::string& paragraph_text, std::size_t width) {
    text += '\n';
    text += paragraph(paragraph_text, width);
}

// The rows, labels to the left and values beside them wrapped at words;
// where that leaves a value too little room, each value on the lines under
// its label.
std::string row_lines(const std::vector<SummaryRow>& rows, std::size_t width) {
    std::size_t label_width = 0;
    for (const SummaryRow& row : rows) label_width = std::max(label_width, columns_of(row.label));
    const std::size_t value_at = kRowIndent + label_width + kColumnGap;
    const bool beside = width >= value_at + kNarrowestValue;
    const std::string indent(beside ? value_at : 2 * kRowIndent, ' ');
    std::string text;
    for (const SummaryRow& row : rows) {
        text += std::string(kRowIndent, ' ');
        if (beside) {
            text += padded_right(row.label, label_width + kColumnGap) +
                    wrapped(row.value, value_at, indent, width) + "\n";
        } else {
            text += row.label + "\n" + indent + wrapped(row.value, indent.size(), indent, width) +
                    "\n";
        }
    }
    return text;
}

// The histogram: its title, then a line a bar: label, count, share and
// marks, the longest bar kTextBarWidth marks or what the width leaves.
std::string histogram_lines(const std::string& title, const std::vector<HistogramBar>& bars,
                            std::size_t width) {
    std::string text = paragraph(title, width);
    std::uint32_t highest = 0;
    std::size_t label_chars = 0;
    std::size_t count_chars = 0;
    for (const HistogramBar& bar : bars) {
        highest = std::max(highest, bar.count);
        label_chars = std::max(label_chars, columns_of(bar.label));
        count_chars = std::max(count_chars, decimal(std::int64_t{bar.count}).size());
    }
    // "  label  count  share %  ": the share in 5 characters, "100.0".
    const std::size_t before_marks = kRowIndent + label_chars + 2 + count_chars + 2 + 5 + 4;
    const std::size_t longest =
        std::min(kTextBarWidth, width > before_marks ? width - before_marks : std::size_t{1});
    for (const HistogramBar& bar : bars) {
        // A bar of any count above 0 shows at least one mark.
        std::size_t marks = 0;
        if (bar.count > 0) {
            marks = std::max<std::size_t>(
                1, static_cast<std::size_t>(std::uint64_t{bar.count} * longest / highest));
        }
        text += std::string(kRowIndent, ' ') + padded_left(bar.label, label_chars) + "  " +
                padded_left(decimal(std::int64_t{bar.count}), count_chars) + "  " +
                padded_left(decimal(bar.percent, 1), 5) + " %  " + std::string(marks, '#') +
                "\n";
    }
    return text;
}

// "mouse log NAME", the words before an input's figures.
std::string heading_of(const InputView& view) {
    return std::string(names_of(view.input.kind).kind) + " " + printable(view.input.name);
}

// The notes of the movement, each after a blank line.
std::string movement_note_lines(const FormOptions& options) {
    std::string text;
    for (const std::string& note : movement_notes(options.cpi)) {
        add_paragraph(text, note, options.text_width);
    }
    return text;
}

// One input whole: its heading and headline, rows, notes (with the
// movement's, where asked) and histogram.
std::string one_input(const InputView& view, const FormOptions& options,
                      bool with_movement_notes) {
    const std::size_t width = options.text_width;
    std::string text = paragraph(heading_of(view), width) + "\n";
    text += paragraph(polling_headline(view.figures.polling, options.symbols,
                                       view.figures.polling_source),
                      width) +
            "\n";
    text += row_lines(input_rows(view, options), width);
    for (const std::string& note : summary_notes(view, options.symbols)) {
        add_paragraph(text, note, width);
    }
    if (with_movement_notes) text += movement_note_lines(options);
    text += "\n";
    text += histogram_lines(histogram_title(view.figures, options.symbols),
                            histogram_bars(view.figures, options.symbols), width);
    return text;
}

// Several inputs, their rows side by side, then each one's notes and
// histogram named by its heading; or, where the columns do not fit, each
// input whole in a block of its own.
std::string several_inputs(const std::vector<InputView>& views, const FormOptions& options) {
    const std::size_t width = options.text_width;
    std::vector<Column> columns;
    for (const InputView& view : views) {
        // The headline as the first row of each column, after its word.
        std::vector<SummaryRow> rows = input_rows(view, options);
        const std::string headline =
            polling_headline(view.figures.polling, options.symbols, view.figures.polling_source);
        rows.insert(rows.begin(), SummaryRow{"polling", headline.substr(sizeof "polling")});
        columns.push_back(Column{printable(view.input.name), std::move(rows),
                                 summary_notes(view, options.symbols),
                                 histogram_bars(view.figures, options.symbols)});
    }
    const std::optional<std::string> table = format_text_columns(columns, width);
    if (!table) {
        // The blocks apart by a line of "=" across the text.
        const std::string rule(std::min(width, kTextWidth), '=');
        std::string text;
        for (std::size_t k = 0; k < views.size(); ++k) {
            if (k > 0) {
                text += '\n';
                text += rule;
                text += "\n\n";
            }
            text += one_input(views[k], options, false);
        }
        return text + movement_note_lines(options);
    }
    std::string text = *table;
    for (const Column& column : columns) {
        for (const std::string& note : column.notes) {
            add_paragraph(text, column.heading + ": " + note, width);
        }
    }
    text += movement_note_lines(options);
    for (std::size_t k = 0; k < views.size(); ++k) {
        text += '\n';
        text += histogram_lines(columns[k].heading + ": " +
                                           histogram_title(views[k].figures, options.symbols),
                                       columns[k].bars, width);
    }
    return text;
}

}  // namespace

std::string format_text(const std::vector<InputView>& views, const FormOptions& options) {
    FormOptions shown = options;
    // One unit a row: a log's times in microseconds beside a reports file.
    shown.log_times_in_us =
        options.log_times_in_us ||
        (views.size() > 1 && std::any_of(views.begin(), views.end(), [](const InputView& view) {
             return view.input.kind == InputKind::reports_file;
         }));
    return views.size() == 1 ? one_input(views[0], shown, true) : several_inputs(views, shown);
}

}  // namespace mousewav
