#include "mousestat/forms/columns.h"

#include <algorithm>

#include "cli/display.h"

namespace mousewav {
namespace {

// A table with a label column and one column per input, each as wide as its
// widest cell: labels to the left, values to the right.
std::string aligned(const std::vector<std::string>& headings,
                    const std::vector<std::pair<std::string, std::vector<std::string>>>& lines) {
    std::size_t label_width = 0;
    std::vector<std::size_t> widths;
    for (const std::string& heading : headings) widths.push_back(heading.size());
    for (const auto& [label, values] : lines) {
        label_width = std::max(label_width, label.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            widths[k] = std::max(widths[k], values[k].size());
        }
    }
    std::string text = "  " + std::string(label_width, ' ');
    for (std::size_t k = 0; k < headings.size(); ++k) {
        text += "  " + padded_left(headings[k], widths[k]);
    }
    text += "\n";
    for (const auto& [label, values] : lines) {
        text += "  " + padded_right(label, label_width);
        for (std::size_t k = 0; k < values.size(); ++k) {
            text += "  " + padded_left(values[k], widths[k]);
        }
        text += "\n";
    }
    return text;
}

}  // namespace

std::vector<std::string> merged_labels(const std::vector<const std::vector<SummaryRow>*>& tables) {
    std::vector<std::string> labels;
    for (const std::vector<SummaryRow>* rows : tables) {
        std::size_t after = 0;  // where the next new label goes
        for (const SummaryRow& row : *rows) {
            const auto found = std::find(labels.begin(), labels.end(), row.label);
            if (found != labels.end()) {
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

std::string format_text_columns(const std::vector<Column>& columns) {
    std::string text;
    std::vector<std::string> headings;
    for (const Column& column : columns) headings.push_back(column.heading);

    std::vector<std::pair<std::string, std::vector<std::string>>> lines;
    for (const std::string& label : row_labels(columns)) {
        std::vector<std::string> values;
        for (const Column& column : columns) values.push_back(value_of(column, label));
        lines.emplace_back(label, values);
    }
    text += aligned(headings, lines);

    for (const Column& column : columns) {
        for (const std::string& note : column.notes) {
            text += "\n" + column.heading + ": " + note + "\n";
        }
    }

    // The histograms' bars matched by label, as the rows are.
    std::vector<Column> bar_columns;
    for (const Column& column : columns) {
        Column bars;
        for (const HistogramBar& bar : column.bars) {
            bars.rows.push_back({bar.label, decimal(std::int64_t{bar.count}) + " (" +
                                                decimal(bar.percent, 1) + " %)"});
        }
        bar_columns.push_back(bars);
    }
    lines.clear();
    for (const std::string& label : row_labels(bar_columns)) {
        std::vector<std::string> values;
        for (const Column& column : bar_columns) values.push_back(value_of(column, label));
        lines.emplace_back(label, values);
    }
    if (!lines.empty()) {
        text += "\nintervals by length: count (share of the input's intervals)\n";
        text += aligned(headings, lines);
    }
    return text;
}

}  // namespace mousewav
