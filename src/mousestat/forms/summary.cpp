/*
 * Writes the figures of one input as labelled rows, a polling headline, notes that explain what is
 * unknown or unusual, and histogram bars. input_rows puts the stretch and movement rows after
 * those of summary_rows, which itself puts the polling rows before those of the input's kind.
 * summary_notes gathers its notes from several helpers in the same way. A log counts in
 * milliseconds and a reports file in microseconds, so Times and TimeUnit carry the unit into the
 * text, and TextSymbols the signs. Missing figures stay empty optionals until the text is made.
 */
#include "mousestat/forms/summary.h"

#include <cmath>
#include <cstdio>

#include "cli/display.h"
#include "mousestat/forms/movement_form.h"

namespace mousewav {
namespace {

// Why a polling rate is unknown, as the rows and the headline say it.
const char* unknown_polling(PeriodVerdict verdict) {
    // The switch has no default, so a compiler that checks enum switches can point out a new
    // verdict. no_fit and measured leave it and share the last text, which also gives the function
    // a result after the switch.
    switch (verdict) {
        case PeriodVerdict::log_cannot_tell:
            return "unknown: the log's milliseconds cannot tell (see below)";
        case PeriodVerdict::too_few: return "unknown: too few moving intervals";
        case PeriodVerdict::clock_too_coarse:
            return "unknown: the clock of the stamps is too coarse (see below)";
        case PeriodVerdict::merged: return "unknown: the log was recorded with --merge (see below)";
        case PeriodVerdict::no_fit:
        case PeriodVerdict::measured: break;
    }
    return "unknown: no period fits (see below)";
}

// Guards the headline and the polling rows, which dereference the period, the rate and both ends
// of the period band without looking again. The ends of the rate band are not tested here and need
// a fallback where they are used.
bool fully_measured(const PollingPeriod& polling) {
    return has_period(polling) && polling.rate_hz &&
           polling.period_low_us && polling.period_high_us;
}

// "the nearest, 125 Hz, is 6.4 % off".
std::string closest_text(const PollingPeriod& polling) {
    if (!polling.closest_standard_hz || !polling.closest_standard_off_percent) return {};
    return "the nearest, " + std::to_string(*polling.closest_standard_hz) + " Hz, is " +
           decimal(*polling.closest_standard_off_percent, 1) + " % off";
}


constexpr char kReportsFileHint[] =
    "The reports file that mouserec writes beside the log (\"mouse.reports.csv\" beside "
    "\"mouse.bin\") has every report in microseconds and tells it: give mousestat that file.";

// "3 of the 120 intervals (2.5 %)".
std::string part_of_intervals(std::uint64_t part, std::uint64_t intervals, double percent) {
    return std::to_string(part) + " of the " + counted(intervals, "interval", "intervals") + " (" +
           decimal(percent, 1) + " %)";
}

// How many time stamps step back, and what becomes of them.
std::string steps_back_note(std::uint64_t steps) {
    return counted(steps, "time stamp steps back", "time stamps step back") +
           " from the one before; a step back is counted, not an interval.";
}

// With three rates 1, 2 and 3 this gives "1, 2 or 3 Hz": the last separator is the word, the
// earlier ones are commas.
std::string standard_rates() {
    std::string text;
    const std::size_t n = std::size(kStandardPollingRates);
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) text += k + 1 == n ? " or " : ", ";
        text += std::to_string(kStandardPollingRates[k]);
    }
    return text + " Hz";
}

// How the rows write times: in the text's symbol for microseconds, and a
// log's times in its milliseconds or, beside a reports file, in
// microseconds too.
struct Times {
    // A reference, so the symbols must outlive this object; summary_rows makes one from its
    // options and is done with it before it returns.
    const TextSymbols& symbols;
    bool log_in_us;

    // The overloads for whole and for fractional numbers choose the digits: 8000 stays whole,
    // 8000.0 gets one decimal. An unsigned value converts to either equally well, so callers must
    // widen it to std::int64_t first or the call is ambiguous.
    std::string us(std::int64_t value) const { return decimal(value) + " " + symbols.us; }
    std::string us(double value) const { return decimal(value, 1) + " " + symbols.us; }
    template <typename T>
    std::string us(const std::optional<T>& value) const {
        return value ? us(*value) : kUnknownText;
    }
    // A log's time in whole milliseconds.
    std::string ms(std::int64_t value) const {
        // With log_in_us set, a log's 8 ms becomes 8 * 1000 = 8000 in microseconds, and a mean of
        // 8.25 ms becomes 8250.0 below.
        return log_in_us ? us(value * 1000) : decimal(value) + " ms";
    }
    std::string ms(double value) const {
        return log_in_us ? us(value * 1000.0) : decimal(value) + " ms";
    }
    template <typename T>
    std::string ms(const std::optional<T>& value) const {
        return value ? ms(*value) : kUnknownText;
    }
};

std::string axis_text(const AxisFigures& axis) {
    return "sum " + (axis.sum ? decimal(*axis.sum) : std::string("beyond 64 bits")) + ", min " +
           decimal(axis.min) + ", max " + decimal(axis.max);
}

std::string metadata_text(const ReportsMetadata& metadata, const char* key) {
    const std::string value = metadata.value(key);
    return value.empty() ? kUnknownText : printable(value);
}

std::string stopped_text(const ReportsMetadata& metadata) {
    const std::string value = metadata.value(kStoppedKey);
    // A known reason is shown in words; one that the table lacks, or none, falls through to the
    // raw value or the unknown text.
    for (const StopReasonName& stop : kStopReasonNames) {
        if (value == stop.key) return stop.words;
    }
    return metadata_text(metadata, kStoppedKey);
}

// "124.992 while moving", the pace of the hand.
std::string per_second(const std::optional<double>& value) {
    return value ? decimal(*value) + " while moving" : kUnknownText;
}

// The rows that both kinds of input have, in the order both give them; a
// comparison shows each on one row.
constexpr char kReportsLabel[] = "reports";
constexpr char kTimeStampsLabel[] = "time stamps";
constexpr char kPerSecondLabel[] = "reports per second";
constexpr char kMovingLabel[] = "moving intervals";

// rows with more after them.
void append(std::vector<SummaryRow>& rows, const std::vector<SummaryRow>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
}

// The moving intervals' count, mean, spread and percentiles, each time as
// time writes it.
template <typename Time>
std::vector<SummaryRow> moving_rows(const Figures& figures, const Time& time) {
    // time is called with optionals of whole numbers and of fractions, so it has to be generic, as
    // the lambdas of log_rows and reports_rows are. The values are in the ticks of the input's
    // stamps.
    const MovingIntervals& moving = figures.moving;
    return {
        {kPerSecondLabel, per_second(figures.reports_per_second)},
        {kMovingLabel, decimal(std::int64_t{moving.count})},
        {"interval mean", time(moving.mean)},
        {"standard deviation", time(moving.stdev)},
        {"interval median", time(moving.median)},
        {"95th percentile", time(moving.p95)},
        {"99th percentile", time(moving.p99)},
    };
}

// A log's rows, in whole milliseconds (or microseconds, by times).
std::vector<SummaryRow> log_rows(const Figures& figures, const std::string& beside,
                                 const Times& times) {
    // An overload set cannot be passed as an argument; this lambda can, and it picks the overload
    // at each call.
    const auto ms = [&times](const auto& value) { return times.ms(value); };
    std::vector<SummaryRow> rows{
        {kReportsLabel, decimal(std::int64_t{figures.reports})},
        {kTimeStampsLabel, ms(figures.first_time) + " to " + ms(figures.last_time)},
        {"its reports file", beside.empty() ? std::string("none that matches the log")
                                             : printable(beside)},
        {"mousewav's interval", ms(std::int64_t{figures.mousewav_interval_ms.value_or(0)})},
    };
    append(rows, moving_rows(figures, ms));
    // The label's 15 ms holds because a log has 16 bins of 1 ms, from 0 to 15, and longer counts
    // what is past them; a change to those bins has to change the label.
    append(rows, {
        {"longest interval", ms(static_cast<std::int64_t>(figures.longest_interval))},
        {"intervals over 15 ms", decimal(std::int64_t{figures.histogram.longer})},
        {"rests (over 100 ms)", decimal(std::int64_t{figures.rests})},
        {"steps back", decimal(std::int64_t{figures.steps_back})},
        {"movement x", axis_text(figures.vx)},
        {"movement y", axis_text(figures.vy)},
    });
    return rows;
}

// A reports file's rows, in microseconds, and what its head says.
std::vector<SummaryRow> reports_rows(const Figures& figures, const ReportsMetadata& metadata,
                                     const Times& times) {
    const auto us = [&times](const auto& value) { return times.us(value); };
    // to_string takes the full unsigned 64-bit range, which the signed parameter of decimal would
    // not.
    const auto optional_count = [](const std::optional<std::uint64_t>& value) {
        return value ? std::to_string(*value) : std::string(kUnknownText);
    };
    std::vector<SummaryRow> rows{
        {kReportsLabel, decimal(std::int64_t{figures.reports})},
        {kTimeStampsLabel, us(figures.first_time) + " to " + us(figures.last_time)},
    };
    append(rows, moving_rows(figures, us));
    // The interval max covers the moving intervals, up to 100 ms; the longest interval can also be
    // a rest and so be greater.
    append(rows, {
        {"interval min", us(figures.moving.min)},
        {"interval max", us(figures.moving.max)},
        {"longest interval", us(static_cast<std::int64_t>(figures.longest_interval))},
        {"shared stamps", decimal(std::int64_t{figures.shared_stamps})},
        {"rests (over 100 ms)", decimal(std::int64_t{figures.rests})},
        {"steps back", decimal(std::int64_t{figures.steps_back})},
        {"movement x", axis_text(figures.vx)},
        {"movement y", axis_text(figures.vy)},
        {"device", metadata_text(metadata, kDeviceKey)},
        {"device id", metadata_text(metadata, kDeviceIdKey)},
        {"clock", metadata_text(metadata, kClockKey)},
        {"started", metadata_text(metadata, kStartedKey)},
        {"recorded by", metadata_text(metadata, kProgramKey)},
        {"merge", metadata_text(metadata, kMergeKey)},
        {"stopped", stopped_text(metadata)},
        {"dropped gaps", optional_count(figures.dropped_gaps)},
        {"batched reports", optional_count(figures.batched)},
    });
    return rows;
}

// Where a log's polling figures come from its reports file, and why; the
// caveat of a log read as 1,000 Hz, which a merged log also gives.
std::vector<std::string> source_notes(const InputView& view) {
    const Figures& figures = view.figures;
    const PollingPeriod& polling = figures.polling;
    if (view.input.kind != InputKind::mouse_log) return {};
    // A merged log is left to polling_notes, which explains the merge; this note would give the
    // whole milliseconds as the reason instead.
    if (!figures.polling_source.empty() && polling.verdict != PeriodVerdict::merged) {
        return {"The whole milliseconds of this log cannot tell the polling period; its figures "
                "come from the reports file beside it, " + printable(figures.polling_source) +
                ", which holds every report in microseconds."};
    }
    // With no reports file as the source nothing confirms the rate, and exactly 1000 us is also
    // what one record a millisecond reads as. The note warns of this and changes no figure.
    if (figures.polling_source.empty() && polling.verdict == PeriodVerdict::measured &&
        polling.period_us && *polling.period_us == 1000.0) {
        return {"A log recorded with mouserec --merge holds one record a millisecond at most, "
                "whatever the mouse, and reads as 1,000 Hz or slower: a log alone cannot show "
                "that it was merged. The reports file beside it says so, and tells the rate."};
    }
    return {};
}

// What the polling period could not tell, or that it is not a standard
// rate; empty for a standard rate.
std::vector<std::string> polling_notes(const Figures& figures, const TextSymbols& symbols) {
    const PollingPeriod& polling = figures.polling;
    switch (polling.verdict) {
        case PeriodVerdict::measured:
            // A standard rate needs no explanation, and without a rate there is nothing to quote
            // below.
            if (polling.nearest_standard_hz || !polling.rate_hz) return {};
            return {"The polling rate, " + decimal(*polling.rate_hz, 1) +
                    " Hz, is not a USB standard rate (" + standard_rates() +
                    "): no standard period lies in its band widened by " +
                    decimal(kClockDriftPercent, 1) +
                    " %, the most a device's clock and the clock of the stamps drift; " +
                    closest_text(polling) +
                    ". PS/2, Bluetooth or a wireless link give such rates."};
        case PeriodVerdict::too_few:
            return {"There are too few moving intervals (" + std::to_string(polling.intervals) +
                    ") to tell the polling period."};
        case PeriodVerdict::no_fit:
            return {"No polling period fits nearly every one of the " +
                    std::to_string(polling.intervals) +
                    " moving intervals: the time stamps are too irregular to tell it."};
        case PeriodVerdict::clock_too_coarse:
            return {"The time stamps fall on the ticks of a clock every " +
                    decimal(figures.polling.grid_us.value_or(0.0), 1) + " " + symbols.us +
                    ", and many reports share a tick: the mouse reports faster than the "
                    "clock ticks, so no polling rate shows through these stamps."};
        // Where there is no period even so, the last sentence is left out, since there are no
        // polling figures for it to explain.
        case PeriodVerdict::merged:
            return {"This log was recorded with --merge, as its reports file " +
                    printable(figures.polling_source) +
                    " says: each millisecond's reports were merged into one record, so the "
                    "records are not the mouse's reports and cannot show its rate." +
                    (has_period(polling) ? " The polling figures are those of the reports file."
                                         : "")};
        case PeriodVerdict::log_cannot_tell: {
            // What the estimate read in the milliseconds: many reports within
            // one tick, or intervals spread over neighbouring milliseconds.
            const bool same_tick = figures.moving.count > 0 &&
                                   figures.zero_intervals > kLogStrayZeroShare * figures.moving.count;
            // With 1000 moving intervals, more than 1000 * kLogStrayZeroShare of 0 ms point to
            // reports that share a tick; up to that number they pass as strays, and the spread
            // over neighbouring milliseconds is named instead.
            const std::string why =
                same_tick
                    ? "its 0 ms intervals are two reports within one millisecond tick, which "
                      "a mouse faster than 1,000 Hz that does not report in every poll and "
                      "jitter across the edges of milliseconds at 1,000 Hz both give. "
                    : "its intervals spread over neighbouring whole milliseconds, as a period "
                      "with jitter, or one that is no whole number of milliseconds (a "
                      "Bluetooth link's multiples of 1.25 ms), gives once its stamps are "
                      "floored to milliseconds. ";
            return {"The whole milliseconds of this log cannot tell the polling period: " + why +
                    kReportsFileHint};
        }
    }
    return {};
}

// Where mousewav's figure and the polling period differ, and why; empty
// where they agree.
std::vector<std::string> mousewav_notes(const Figures& figures, const TextSymbols& symbols) {
    const PollingPeriod& polling = figures.polling;
    const std::uint32_t shown_ms = figures.mousewav_interval_ms.value_or(0);
    const std::string mousewav =
        "mousewav's polling interval, " + std::to_string(shown_ms) +
        " ms, is the most frequent interval of 1 to 15 ms, two records in one millisecond "
        "counted as 1 ms";
    const double shown_us = 1000.0 * shown_ms;
    // The comparison needs a measured period. For a merged log, even one with figures from its
    // reports file, the note ends here.
    if (polling.verdict != PeriodVerdict::measured || !polling.period_us) {
        return {mousewav + "; it is not a measured polling period."};
    }
    const double period = *polling.period_us;
    // The tolerance is a share of mousewav's figure: at 8 ms shown, the period may lie 8000 *
    // kNearStandardPercent / 100 us away on either side and still agree.
    if (std::fabs(period - shown_us) <= shown_us * kNearStandardPercent / 100.0) return {};
    const std::string both = mousewav + ", while the polling period, " + decimal(period, 1) +
                             " " + symbols.us + ", is the longest period of which nearly every moving interval "
                             "is a whole multiple. ";
    // This test has to come before the next: 125 us against 1 ms shown passes both, and the floor
    // of 1 ms is the reason that fits.
    if (period < 1000.0) {
        return {both + "A period under 1 ms cannot show in whole milliseconds, so mousewav shows "
                       "1 ms at the least."};
    }
    if (period < shown_us) {
        return {both + "A mouse reports only in the polls where it moved, so moved by hand it "
                       "skips polls, and its most frequent interval is a multiple of the "
                       "period."};
    }
    return {both + "The most frequent interval is shorter than the period where reports come "
                   "closer together than one period, as jitter or added reports make them."};
}

std::vector<std::string> log_notes(const Figures& figures) {
    std::vector<std::string> notes;
    // Unlike in a reports file, an interval of 0 in a log is a moving one, since whole
    // milliseconds hide the real distance.
    if (figures.zero_intervals > 0) {
        notes.push_back(part_of_intervals(figures.zero_intervals, figures.intervals,
                                          zero_interval_percent(figures)) +
                        " are 0 ms: two reports within one millisecond tick, which a mouse "
                        "faster than 1,000 Hz and jitter at 1,000 Hz both give; the reports "
                        "file of the recording tells them apart. mousewav's polling interval "
                        "counts each of them as 1 ms.");
    }
    if (figures.steps_back > 0) notes.push_back(steps_back_note(figures.steps_back));
    // No moving interval also means no rate, so this case is asked first and the two notes exclude
    // each other.
    if (figures.moving.count == 0) {
        notes.push_back("There is no interval of 0 to 100 ms, so the interval figures and the "
                        "rate are unknown.");
    } else if (!figures.reports_per_second) {
        // The rate divides by the sum of the moving intervals, which is 0 here: three reports at
        // one stamp have two intervals but no length.
        notes.push_back("Every moving interval is 0 ms, so the rate is unknown.");
    }
    return notes;
}

std::vector<std::string> reports_notes(const Figures& figures, const ReportsMetadata& metadata,
                                       const TextSymbols& symbols) {
    std::vector<std::string> notes;
    if (figures.shared_stamps > 0) {
        // Every interval of 0 us is a shared stamp.
        notes.push_back(
            part_of_intervals(figures.shared_stamps, figures.intervals,
                              zero_interval_percent(figures)) +
            " are 0 " + symbols.us + ": reports that share the stamp of the report before, as reports read "
            "together in one batch do. They are no interval of the mouse and are left out of "
            "the interval figures and the polling period; reports per second counts each of "
            "them. Where most reports are batched, the stamps show the batches' timing rather "
            "than the mouse's.");
    }
    const std::size_t gaps = metadata.gaps_at_us.size();
    // The list of places and the count in the head can differ, and the greater is taken: 2 listed
    // and 7 counted warn of 7 places and name 2. The type is spelled out because std::size_t and
    // std::uint64_t need not be the same type, and max deduces a single one.
    const std::uint64_t dropped = std::max<std::uint64_t>(gaps, figures.dropped_gaps.value_or(0));
    if (dropped > 0) {
        std::string where;
        // At most five places are listed, which bounds the length of the note; with a sixth, dots
        // follow.
        for (std::size_t k = 0; k < gaps && k < 5; ++k) {
            where += (k == 0 ? " (at " : ", ") + decimal(metadata.gaps_at_us[k]) + " " + symbols.us;
        }
        if (gaps > 5) where += ", ...";
        if (gaps > 0) where += ")";
        notes.push_back("Warning: the system lost reports in " + counted(dropped, "place", "places") +
                        where + ": an interval across such a place is longer than the mouse "
                                "made it.");
    }
    if (figures.steps_back > 0) notes.push_back(steps_back_note(figures.steps_back));
    // An interval of 0 does not count as moving here, so a recording whose reports share one stamp
    // ends up in this case.
    if (figures.moving.count == 0) {
        notes.push_back(std::string("There is no interval over 0 ") + symbols.us +
                        " up to 100 ms, so the interval figures and the rate are unknown.");
    }
    return notes;
}

// " ms", or " us" in the text's symbol.
std::string unit_text(const TimeUnit& unit, const TextSymbols& symbols) {
    // The space in front lets callers add the unit straight after a number. The microsecond has
    // its own sign among the text's symbols; another unit uses its name.
    return std::string(" ") + (unit.us == 1 ? symbols.us : unit.name);
}

}  // namespace

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::string decimal(double value, int decimals) {
    char text[48];
    // snprintf writes at most the 48 bytes, the closing zero included, so a longer number is cut
    // and does not overrun the buffer.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string optional_decimal(const std::optional<double>& value, int decimals) {
    return value ? decimal(*value, decimals) : kUnknownText;
}

std::string polling_headline(const PollingPeriod& polling, const TextSymbols& symbols,
                             const std::string& source) {
    const std::string from = source.empty() ? "" : ", from " + printable(source);
    // Past this line the dereferences of period, rate and band are covered by fully_measured. The
    // jitter and the nearest standard rate are not and get tests of their own.
    if (!fully_measured(polling)) return std::string("polling ") + unknown_polling(polling.verdict) + from;
    // Half the width of the band: 999.5 to 1000.5 gives 0.5. Where the period is off the middle,
    // this is not its distance to either end.
    const double half = (*polling.period_high_us - *polling.period_low_us) / 2.0;
    std::string text = "polling ";
    text += polling.nearest_standard_hz ? std::to_string(*polling.nearest_standard_hz)
                                        : decimal(*polling.rate_hz, 1);
    text += " Hz (period " + decimal(*polling.period_us, 1) + " " + symbols.us + " " +
            symbols.plus_minus + " " + decimal(half, 1);
    if (polling.jitter_us) text += ", jitter " + decimal(*polling.jitter_us, 0) + " " + symbols.us;
    text += ")";
    text += polling.nearest_standard_hz ? ", USB standard"
                                        : ", not a USB standard rate: " + closest_text(polling);
    // A merged log can get this far with the period of its reports file; the words keep the rate
    // from being taken for that of the log's records.
    if (polling.verdict == PeriodVerdict::merged) text += ", the log merged";
    return text + from;
}

std::vector<SummaryRow> polling_rows(const PollingPeriod& polling, const TextSymbols& symbols) {
    const std::string us = std::string(" ") + symbols.us;
    std::vector<SummaryRow> rows;
    // The grid comes before the test for a measured period, so that it still shows where a coarse
    // clock is why the rate is unknown.
    if (polling.grid_us) rows.push_back({"grid of the stamps", decimal(*polling.grid_us, 1) + us});
    if (!fully_measured(polling)) {
        rows.push_back({"polling rate", unknown_polling(polling.verdict)});
        return rows;
    }
    std::string tolerance;
    if (polling.fit_tolerance_us) {
        tolerance = *polling.fit_tolerance_us == 0.0
                        ? " exactly"
                        : std::string(" within ") + symbols.plus_minus +
                              decimal(*polling.fit_tolerance_us, 1) + us;
    }
    // fit is a share from 0 to 1, so 0.985 shows as 98.5 %. The ends of the rate band were not
    // tested above, hence their fallback to 0, as with the greatest jitter.
    const std::vector<SummaryRow> measured = {
        {"polling rate", decimal(*polling.rate_hz, 1) + " Hz (a period of " +
                             decimal(*polling.period_us, 1) + us +
                             (polling.schedule ? ", the mouse's own schedule on the grid" : "") +
                             ")"},
        {"period band", decimal(*polling.period_low_us, 2) + " to " +
                            decimal(*polling.period_high_us, 2) + us + " (" +
                            decimal(polling.rate_low_hz.value_or(0.0), 2) + " to " +
                            decimal(polling.rate_high_hz.value_or(0.0), 2) + " Hz)"},
        {"jitter", polling.jitter_us ? decimal(*polling.jitter_us, 1) + us +
                                           " (standard deviation), " +
                                           decimal(polling.jitter_max_us.value_or(0.0), 1) + us +
                                           " at most"
                                     : std::string("unknown: whole milliseconds")},
        {"fit to the period",
         decimal(100.0 * polling.fit, 1) + " % of " + std::to_string(polling.intervals) +
             " moving intervals are whole multiples of it" + tolerance},
        {"standard rate",
         polling.nearest_standard_hz
             ? std::to_string(*polling.nearest_standard_hz) + " Hz"
             : "none in the band widened by " + decimal(kClockDriftPercent, 1) +
                   " % of clock drift: " + closest_text(polling)},
    };
    rows.insert(rows.end(), measured.begin(), measured.end());
    return rows;
}

std::vector<SummaryRow> summary_rows(const InputView& view, const FormOptions& options) {
    // Polling goes first for both kinds and with the same labels, which lets merged_labels put
    // these figures on shared rows.
    std::vector<SummaryRow> rows = polling_rows(view.figures.polling, options.symbols);
    const Times times{options.symbols, options.log_times_in_us};
    // An empty name tells log_rows that no reports file was matched to the log.
    const std::vector<SummaryRow> own =
        view.input.kind == InputKind::mouse_log
            ? log_rows(view.figures, view.input.beside ? view.input.beside->name : std::string(),
                       times)
            : reports_rows(view.figures, view.input.metadata, times);
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

std::vector<SummaryRow> input_rows(const InputView& view, const FormOptions& options) {
    std::vector<SummaryRow> rows = summary_rows(view, options);
    if (!options.stretch.whole()) rows.push_back({"stretch", stretch_text(options.stretch)});
    const std::vector<SummaryRow> movement = movement_rows(view.movement, options.cpi);
    rows.insert(rows.end(), movement.begin(), movement.end());
    return rows;
}

std::vector<std::string> summary_notes(const InputView& view, const TextSymbols& symbols) {
    const Figures& figures = view.figures;
    // The order runs from where the polling figures come from, to what they could not tell, to
    // what the kind of input adds. The notes on movement are not among them: they hang on the CPI
    // alone, and format_box_text adds them once after its last input.
    std::vector<std::string> notes = source_notes(view);
    const std::vector<std::string> polling = polling_notes(figures, symbols);
    notes.insert(notes.end(), polling.begin(), polling.end());
    std::vector<std::string> own;
    if (view.input.kind == InputKind::mouse_log) {
        own = mousewav_notes(figures, symbols);
        const std::vector<std::string> log = log_notes(figures);
        own.insert(own.end(), log.begin(), log.end());
    } else {
        own = reports_notes(figures, view.input.metadata, symbols);
    }
    notes.insert(notes.end(), own.begin(), own.end());
    return notes;
}

bool one_value_bins(const IntervalHistogram& histogram, const TimeUnit& unit) {
    // True for a log's bins of 1 ms, as 1000 == 1000, and for bins of 1 us in a reports file; a
    // bin of 10 us holds several values and is labelled as a range.
    return histogram.bin_width_us == unit.us;
}

std::string longer_label(const IntervalHistogram& histogram, const TimeUnit& unit,
                         const std::string& at_least) {
    // end_us is the first value past the bins. Sixteen bins of 1 ms from 0 end at 16000 / 1000 =
    // 16, so the label is "> 15"; 25 bins of 10 us end at 250, which itself counts as longer, so
    // it follows at_least.
    const std::int64_t end = histogram.end_us() / unit.us;
    return one_value_bins(histogram, unit) ? "> " + decimal(end - 1) : at_least + " " + decimal(end);
}

std::vector<HistogramBar> histogram_bars(const Figures& figures, const TextSymbols& symbols) {
    const IntervalHistogram& histogram = figures.histogram;
    const TimeUnit unit = unit_of(figures.resolution_us);
    const std::string in_unit = unit_text(unit, symbols);
    // Percentages are of every interval, shared stamps and rests included, and 0 where there is
    // none, which avoids a division by 0. The 100.0 in front makes the product a double, so a
    // large count cannot overflow.
    const auto share = [&figures](std::uint32_t count) {
        return figures.intervals == 0 ? 0.0 : 100.0 * count / figures.intervals;
    };
    std::vector<HistogramBar> bars;
    // This bar has no bin behind it: shared stamps are counted apart, so it is put in front, and
    // left out where there are none.
    if (histogram.shared_stamps > 0) {
        bars.push_back({"0" + in_unit + " (shared)", histogram.shared_stamps,
                        share(histogram.shared_stamps)});
    }
    // Where an interval of 0 is a shared stamp, the first bin holds none:
    // it starts at 1. A first bin laid on the period may start below 0,
    // which holds no interval.
    const bool zero_moves = is_moving_interval(0, figures.resolution_us);
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const std::int64_t from_us =
            histogram.start_us + histogram.bin_width_us * static_cast<std::int64_t>(k);
        const std::int64_t from = from_us / unit.us;
        // The last value inside the bin, for a label with both ends included: bin 2 of width 10
        // from 0 runs from 20 to 29, shown as "20-29".
        const std::int64_t to = (from_us + histogram.bin_width_us) / unit.us - 1;
        // A first bin from 0 to 9 us reads "1-9" where 0 is no moving interval. If the bin holds 0
        // alone, min keeps the lower end from passing the upper: min(1, 0) = 0.
        const std::int64_t shown_from =
            k == 0 && from <= 0 ? std::min<std::int64_t>(zero_moves ? 0 : 1, to) : from;
        const std::string label = shown_from == to ? decimal(to) + in_unit
                                                   : decimal(shown_from) + "-" + decimal(to) + in_unit;
        bars.push_back({label, histogram.counts[k], share(histogram.counts[k])});
    }
    // The last bar is added even at a count of 0, so the title, which describes it, stays true.
    bars.push_back({longer_label(histogram, unit) + in_unit, histogram.longer,
                    share(histogram.longer)});
    return bars;
}

std::string histogram_title(const Figures& figures, const TextSymbols& symbols) {
    const IntervalHistogram& histogram = figures.histogram;
    const TimeUnit unit = unit_of(figures.resolution_us);
    const std::string in_unit = unit_text(unit, symbols);
    const std::string all = "intervals by length (" + std::to_string(figures.intervals) + " in all; ";
    if (one_value_bins(histogram, unit)) {
        return all + "the last bar: over " + decimal(histogram.end_us() / unit.us - 1) + in_unit + ")";
    }
    return all + "bins of " + decimal(histogram.bin_width_us / unit.us) + in_unit +
           "; the last bar: " + decimal(histogram.end_us() / unit.us) + in_unit + " or longer)";
}

}  // namespace mousewav
