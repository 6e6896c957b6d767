/*
 * Lays several inputs out as one text table whose rows are matched by label. row_labels merges the
 * labels of the columns, value_of looks up each cell, and format_text_columns measures the labels,
 * shares the remaining width evenly and wraps headings and values into cells. Whole labels are
 * compared, so two inputs share a row just where their labels are equal.
 */
#include "mousestat/forms/columns.h"

#include <algorithm>

#include "cli/display.h"

namespace mousewav {

std::vector<std::string> merged_labels(const std::vector<const std::vector<SummaryRow>*>& tables) {
    std::vector<std::string> labels;
    for (const std::vector<SummaryRow>* rows : tables) {
        // With the tables a, b, d and a, c, d, the second finds a and sets this to 1, puts c
        // there, and the result is a, c, b, d.
        std::size_t after = 0;  // where the next new label goes
        for (const SummaryRow& row : *rows) {
            const auto found = std::find(labels.begin(), labels.end(), row.label);
            if (found != labels.end()) {
                // Taking the greater keeps the place from moving back when a later table has the
                // shared labels in another order.
                after = std::max(after, static_cast<std::size_t>(found - labels.begin()) + 1);
                continue;
            }
            labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(after), row.label);
            ++after;
        }
    }
    return labels;
}

std::vector<std::string> row_labels(const std::vector<Column>& columns) {
    std::vector<const std::vector<SummaryRow>*> tables;
    for (const Column& column : columns) tables.push_back(&column.rows);
    return merged_labels(tables);
}

std::string value_of(const Column& column, const std::string& label) {
    for (const SummaryRow& row : column.rows) {
        if (row.label == label) return row.value;
    }
    return kNoValue;
}

std::optional<std::string> format_text_columns(const std::vector<Column>& columns,
                                               std::size_t width) {
    const std::vector<std::string> labels = row_labels(columns);
    std::size_t label_width = 0;
    for (const std::string& label : labels) label_width = std::max(label_width, columns_of(label));
    const std::size_t taken = kRowIndent + label_width + kColumnGap * columns.size();
    // The test for no columns comes first because the division below needs at least one. With 80
    // columns of text, labels 20 wide and two inputs, 26 are taken, 46 are the least that will do,
    // and each cell gets 54 / 2 = 27.
    if (columns.empty() || width < taken + kNarrowestColumn * columns.size()) return std::nullopt;
    const std::size_t cell = (width - taken) / columns.size();

    // A line of the table: its label (or blanks), then each cell's line.
    const auto line = [&](const std::string& label, const std::vector<std::vector<std::string>>& cells,
                          std::size_t at) {
        std::string text = std::string(kRowIndent, ' ') + padded_right(label, label_width);
        for (const std::vector<std::string>& lines : cells) {
            // A cell with no line left is filled with blanks, which keeps the columns after it in
            // place.
            text += std::string(kColumnGap, ' ') + padded_right(at < lines.size() ? lines[at] : "", cell);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    };
    // One row: as many lines as its tallest cell.
    const auto row = [&](const std::string& label, const std::vector<std::string>& values) {
        std::vector<std::vector<std::string>> cells;
        std::size_t height = 1;
        for (const std::string& value : values) {
            cells.push_back(wrapped_lines(value, cell, cell));
            height = std::max(height, cells.back().size());
        }
        std::string text;
        for (std::size_t at = 0; at < height; ++at) text += line(at == 0 ? label : "", cells, at);
        return text;
    };

    std::vector<std::string> headings;
    for (const Column& column : columns) headings.push_back(column.heading);
    std::string text = row("", headings);
    for (const std::string& label : labels) {
        std::vector<std::string> values;
        for (const Column& column : columns) values.push_back(value_of(column, label));
        text += row(label, values);
    }
    return text;
}

}  // namespace mousewav
