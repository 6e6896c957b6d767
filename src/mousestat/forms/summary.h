// The summary for a person, as labelled rows and plain sentences, shared by
// the text on standard output and the table of the page. The rows and notes
// of one input stand alone, so that several inputs can be shown side by
// side; the polling period comes first, as the headline of either kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mousestat/view.h"

namespace mousewav {

struct SummaryRow {
    std::string label;
    std::string value;
};

// The polling period's rows: the grid, rate and period, band, jitter, fit
// and its tolerance, nearest standard rate; microseconds in symbols.
std::vector<SummaryRow> polling_rows(const PollingPeriod& polling, const TextSymbols& symbols);

// The headline of the polling figures: "polling 1000 Hz (period 1000.0 us
// +/- 0.4, jitter 6 us), USB standard", or "... not a USB standard rate:
// the nearest, 125 Hz, is 6.4 % off", or "polling unknown: ..."; with
// ", from NAME" where source names the file the figures come from.
std::string polling_headline(const PollingPeriod& polling, const TextSymbols& symbols,
                             const std::string& source = {});

// The polling rows, then the figures of the input's kind: a log's times in
// milliseconds, or microseconds where options says so, a reports file's in
// microseconds. A quantity that both kinds have has one label in both, so
// that a comparison shows it on one row. Labels are short, so that a label
// and its value fit 80 columns.
std::vector<SummaryRow> summary_rows(const InputView& view, const FormOptions& options);

// The summary's rows, then the stretch (when one is asked for) and the
// movement's rows: an input's rows in the text and on the page.
std::vector<SummaryRow> input_rows(const InputView& view, const FormOptions& options);

// What a reader should know beyond the rows: what the polling period could
// not tell or where it is not a standard rate, where mousewav's figure and
// the period differ, intervals of 0, lost reports, steps back, no moving
// interval. A note that begins "Warning" says that something is wrong with
// the recording. Microseconds in symbols.
std::vector<std::string> summary_notes(const InputView& view,
                                       const TextSymbols& symbols = kPlainSymbols);

// One bar of the histogram: the label of its interval, its count and its
// share of all intervals in percent.
struct HistogramBar {
    std::string label;  // "0 ms" ... "15 ms", "> 15 ms"; "120-129 us", ">= 150 us"
    std::uint32_t count;
    double percent;
};

// The bars of the figures' histogram: its shared stamps (when there are
// any), its bins and the longer intervals.
std::vector<HistogramBar> histogram_bars(const Figures& figures, const TextSymbols& symbols);

// What the histogram shows and where its last bar starts:
// "intervals by length (799 in all; the last bar: over 15 ms)".
std::string histogram_title(const Figures& figures, const TextSymbols& symbols);

// Whether each bin of histogram holds one value of unit (a log's whole
// milliseconds): its last bar then holds those over the last bin's value,
// "> 15", else those from its end on, ">= 2100".
bool one_value_bins(const IntervalHistogram& histogram, const TimeUnit& unit);

// The last bar's label in unit, without the unit: "> 15", or at_least and
// the end ("\u2265 2100" with at_least "\u2265").
std::string longer_label(const IntervalHistogram& histogram, const TimeUnit& unit,
                         const std::string& at_least = ">=");

// Decimal text: a whole number, or a fraction with three decimals.
std::string decimal(std::int64_t value);
std::string decimal(double value, int decimals = 3);

// What a figure that cannot be told reads as.
inline constexpr char kUnknownText[] = "unknown";

// decimal(value, decimals), or kUnknownText.
std::string optional_decimal(const std::optional<double>& value, int decimals = 3);

}  // namespace mousewav
