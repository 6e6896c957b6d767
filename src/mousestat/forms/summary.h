// The summary for a person, as labelled rows and plain sentences, shared by
// the text on standard output and the table of the page. The rows and notes
// of one input stand alone, so that several inputs can be shown side by
// side; the polling period comes first, as the headline of either kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mousestat/figures/figures.h"

namespace mousewav {

struct SummaryRow {
    std::string label;
    std::string value;
};

// The polling period's rows: rate and period, fit, nearest standard rate.
std::vector<SummaryRow> polling_rows(const PollingPeriod& polling);

// The polling rows, then the figures of the input's kind.
std::vector<SummaryRow> summary_rows(const InputFigures& figures);

// What a reader should know beyond the rows: what the polling period could
// not tell or where it is not a standard rate, where mousewav's figure and
// the period differ, intervals of 0, lost reports, steps back, no moving
// interval. A note that begins "Warning" says that something is wrong with
// the recording.
std::vector<std::string> summary_notes(const InputFigures& figures);

// One bar of the histogram: the label of its interval, a short label for an
// axis, its count and its share of all intervals in percent.
struct HistogramBar {
    std::string label;  // "0 ms" ... "15 ms", "> 15 ms"; "120-129 us", ">= 150 us"
    std::string tick;   // "0" ... "15", "> 15"; "120", ">= 150"
    std::uint32_t count;
    double percent;
};

// A log's 16 slots of 0 to 15 ms and the longer intervals; a reports
// file's shared stamps (when there are any), its bins and the longer ones.
std::vector<HistogramBar> histogram_bars(const InputFigures& figures);

// What the histogram shows and where its last bar starts:
// "intervals by length (799 in all; the last bar: over 15 ms)".
std::string histogram_title(const InputFigures& figures);

// The unit of the histogram's bars, "ms" or "us".
const char* histogram_unit(const InputFigures& figures);

// Decimal text: a whole number, or a fraction with three decimals.
std::string decimal(std::int64_t value);
std::string decimal(double value, int decimals = 3);
std::string optional_ms(const std::optional<std::uint32_t>& value);
std::string optional_ms(const std::optional<double>& value);

// What a figure that cannot be told reads as.
inline constexpr char kUnknownText[] = "unknown";

// decimal(value, decimals), or kUnknownText.
std::string optional_decimal(const std::optional<double>& value, int decimals = 3);

}  // namespace mousewav
