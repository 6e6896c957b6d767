// Several inputs side by side: each input is a column of the same labelled
// rows, for the text and for the page's table. Rows are matched by label,
// so inputs of different kinds, whose rows differ, share what they have in
// common and leave the rest blank.
#pragma once

#include <string>
#include <vector>

#include "mousestat/forms/summary.h"

namespace mousewav {

inline constexpr char kNoValue[] = "-";

struct Column {
    std::string heading;               // the input's name as shown (escaped for a terminal)
    std::vector<SummaryRow> rows;
    std::vector<std::string> notes;
    std::vector<HistogramBar> bars;
};

// Every label of the tables, each once: those of the first in its order,
// and each label that a later one adds right after the label that comes
// before it there, so that rows of one kind of input stay together.
std::vector<std::string> merged_labels(const std::vector<const std::vector<SummaryRow>*>& tables);

// The merged labels of the columns' rows.
std::vector<std::string> row_labels(const std::vector<Column>& columns);

// The column's value of label, or kNoValue.
std::string value_of(const Column& column, const std::string& label);

// The columns aligned under their headings: the rows, then each column's
// notes named by its heading, then the histogram's counts and shares.
std::string format_text_columns(const std::vector<Column>& columns);

}  // namespace mousewav
