// Several inputs side by side: each input is a column of the same labelled
// rows, for the text and for the page's table. Rows are matched by label,
// so inputs of different kinds share the quantities they have in common,
// one row each, and leave blank what only the other kind has.
#pragma once

#include <cstddef>
#include <optional>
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

// The text's rows begin after kRowIndent spaces; a label and a value, or
// two columns, stand kColumnGap spaces apart.
inline constexpr std::size_t kRowIndent = 2;
inline constexpr std::size_t kColumnGap = 2;

// Where a column of the text is narrower than this, the inputs do not fit
// side by side.
inline constexpr std::size_t kNarrowestColumn = 10;

// The columns' rows in width columns of text: the labels to the left, then
// a column per input headed by its heading, each heading and value wrapped
// at words within its column (a word wider than the column broken where
// the column ends). Nothing where the columns would be narrower than
// kNarrowestColumn.
std::optional<std::string> format_text_columns(const std::vector<Column>& columns,
                                               std::size_t width);

}  // namespace mousewav
