// The summary for a person, as labelled rows and plain sentences, shared by
// the text on standard output and the table of the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/figures.h"

namespace mousewav {

struct SummaryRow {
    std::string label;
    std::string value;
};

std::vector<SummaryRow> summary_rows(const LogFigures& figures);

// What a reader should know beyond the rows: intervals of 0 ms, a rate away
// from every standard one, steps back, no moving interval.
std::vector<std::string> summary_notes(const LogFigures& figures);

// One bar of the histogram: the label of its interval, its count and its
// share of all intervals in percent.
struct HistogramBar {
    std::string label;  // "0 ms" ... "15 ms", "> 15 ms"
    std::uint32_t count;
    double percent;
};

// The 16 slots of 0 to 15 ms and the longer intervals.
std::vector<HistogramBar> histogram_bars(const LogFigures& figures);

// Decimal text: a whole number, or a fraction with three decimals.
std::string decimal(std::int64_t value);
std::string decimal(double value, int decimals = 3);
std::string optional_ms(const std::optional<std::uint32_t>& value);
std::string optional_ms(const std::optional<double>& value);

}  // namespace mousewav
