/*
 * Words the figures for a person. summary_rows gives label and value pairs, summary_notes adds
 * sentences for conditions that need explaining, and histogram_bars gives labelled counts with
 * their shares. All three only read the figures and format numbers through the decimal and
 * optional_ms helpers, so a change of number format in those reaches every form of the summary.
 * Missing values appear as one common word.
 */
#include "report/summary.h"

#include <cstdio>

namespace mousewav {
namespace {

constexpr char kUnknown[] = "unknown";

std::string axis_text(const AxisFigures& axis) {
    return "sum " + decimal(axis.sum) + ", min " + decimal(std::int64_t{axis.min}) + ", max " +
           decimal(std::int64_t{axis.max});
}

// Joins a count to the words after it, without adapting them to a count of 1.
std::string count_of(std::uint32_t count, const char* what) {
    return decimal(std::int64_t{count}) + " " + what;
}

}  // namespace

// Callers widen smaller integers with std::int64_t{...} because a 32-bit argument would be
// ambiguous between this overload and the one for double. The braces also reject a narrowing
// conversion.
std::string decimal(std::int64_t value) { return std::to_string(value); }

// 1.25 gives "1.250" with the default three decimals. snprintf cuts off what does not fit, so the
// buffer cannot overflow; at three decimals it has room for 43 characters before the point.
std::string decimal(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string optional_ms(const std::optional<std::uint32_t>& value) {
    return value ? decimal(std::int64_t{*value}) + " ms" : kUnknown;
}

std::string optional_ms(const std::optional<double>& value) {
    return value ? decimal(*value) + " ms" : kUnknown;
}

// The order here is the order of the rows returned. The limits of 15 and 100 ms are plain text in
// the labels, so they must be changed by hand together with the limits used for the figures.
std::vector<SummaryRow> summary_rows(const LogFigures& figures) {
    const IntervalFigures& moving = figures.interval_ms;
    return {
        {"records", decimal(std::int64_t{figures.records})},
        {"last time stamp", decimal(std::int64_t{figures.last_time_ms}) + " ms"},
        {"polling interval (as mousewav shows it)",
         decimal(std::int64_t{figures.polling_interval_ms}) + " ms"},
        {"reports per second",
         figures.reports_per_second ? decimal(*figures.reports_per_second) : kUnknown},
        {"nearest standard rate",
         figures.nearest_standard_hz ? decimal(std::int64_t{*figures.nearest_standard_hz}) + " Hz"
                                     : kUnknown},
        {"moving intervals (0 to 100 ms)", decimal(std::int64_t{moving.count})},
        {"interval mean", optional_ms(moving.mean)},
        {"interval standard deviation", optional_ms(moving.stdev)},
        {"interval median", optional_ms(moving.median)},
        {"interval 95th percentile", optional_ms(moving.p95)},
        {"interval 99th percentile", optional_ms(moving.p99)},
        {"longest interval", decimal(std::int64_t{figures.longest_interval_ms}) + " ms"},
        {"intervals over 15 ms", decimal(std::int64_t{figures.longer})},
        {"rests (intervals over 100 ms)", decimal(std::int64_t{figures.rests})},
        {"steps back", decimal(std::int64_t{figures.steps_back})},
        {"horizontal movement (vx)", axis_text(figures.vx)},
        {"vertical movement (vy)", axis_text(figures.vy)},
    };
}

std::vector<std::string> summary_notes(const LogFigures& figures) {
    std::vector<std::string> notes;
    // Slot 0 of the histogram counts the intervals of 0 ms.
    const std::uint32_t same_ms = figures.histogram_ms[0];
    if (same_ms > 0) {
        // The two count_of calls form one phrase: 25 of 200 intervals start the note as "25 of the
        // 200 intervals (".
        notes.push_back(count_of(same_ms, "of the") + " " +
                        count_of(figures.intervals, "intervals") + " (" +
                        decimal(same_millisecond_percent(figures), 1) +
                        " %) are 0 ms: the mouse sent more than one report within a "
                        "millisecond. mousewav's polling interval counts each of them as 1 ms.");
    }
    // Both optionals are dereferenced without a test, so off_standard may be true only when the
    // rate and its nearest standard are both known.
    if (figures.off_standard) {
        notes.push_back("Warning: " + decimal(*figures.reports_per_second) +
                        " reports per second is more than " +
                        decimal(std::int64_t{kOffStandardPercent}) +
                        " % away from the nearest standard rate, " +
                        decimal(std::int64_t{*figures.nearest_standard_hz}) +
                        " Hz: the mouse does not deliver the rate it is set to, or it "
                        "missed reports.");
    }
    if (figures.steps_back > 0) {
        notes.push_back(count_of(figures.steps_back, "time stamps step back") +
                        " from the one before; they are counted as steps back, not as "
                        "intervals.");
    }
    // The order matters: without a moving interval the rate is unknown too, and testing the rate
    // first would claim that every moving interval is 0 ms when there is none.
    if (figures.interval_ms.count == 0) {
        notes.push_back("There is no interval of 0 to 100 ms, so the interval figures and the "
                        "rate are unknown.");
    } else if (!figures.reports_per_second) {
        notes.push_back("Every moving interval is 0 ms, so the rate is unknown.");
    }
    return notes;
}

std::vector<HistogramBar> histogram_bars(const LogFigures& figures) {
    // An input without intervals gets 0 percent instead of a division by zero. 100.0 comes first
    // so that the arithmetic is done in double: 1 of 8 gives 12.5.
    const auto share = [&figures](std::uint32_t count) {
        return figures.intervals == 0 ? 0.0 : 100.0 * count / figures.intervals;
    };
    std::vector<HistogramBar> bars;
    for (std::uint32_t d = 0; d < kHistogramSlots; ++d) {
        bars.push_back({decimal(std::int64_t{d}) + " ms", figures.histogram_ms[d],
                        share(figures.histogram_ms[d])});
    }
    // Ends the list with the longer intervals. The label follows from the slot count: 16 slots
    // give "> 15 ms".
    bars.push_back({"> " + decimal(std::int64_t{kHistogramSlots - 1}) + " ms", figures.longer,
                    share(figures.longer)});
    return bars;
}

}  // namespace mousewav
