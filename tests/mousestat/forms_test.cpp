// The forms of mousestat as its run makes them, from views of inputs read
// as the program reads them: the CSV, the JSON, the text with its notes and
// histogram, the columns of several inputs, the movement's rows and object,
// and one bin width for a batched file in the text, the JSON and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "mousestat/forms/columns.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/forms/summary.h"
#include "mousestat/forms/text_form.h"
#include "mousestat/run.h"
#include "temp_dir.h"
#include "test_views.h"

namespace mousewav {
namespace {

using testing::Rec;
using testing::reports_at;
using testing::every_us;
using testing::at_times;
using testing::every;
using testing::polling_of;
using testing::steady;

// text with every run of spaces and line ends as one space: a note as it
// reads, whatever the width it was wrapped to.
std::string flat(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n';
        // A space is dropped when out already ends in one, so "a, newline, two spaces, b" comes
        // out as "a b". The check on out.empty() keeps back() off an empty string; it also means
        // that leading spaces shrink to one space and do not vanish. Tabs are left as they are.
        if (space && !out.empty() && out.back() == ' ') continue;
        out += space ? ' ' : c;
    }
    return out;
}

// 8 reports in each millisecond from 1 to 100 ms.
std::vector<std::uint32_t> eight_per_millisecond() {
    std::vector<std::uint32_t> times;
    // The 800 stamps give 799 intervals: 7 of 0 ms inside each millisecond, 700 in all, and 99 of
    // 1 ms between them. The tests below quote 700, 799 and 87.6 % from this, so a change of
    // either number here changes their text.
    for (std::uint32_t ms = 1; ms <= 100; ++ms) times.insert(times.end(), 8, ms);
    return times;
}

// The view of a log of records as the run makes it, with the given
// polling period in place of the estimate's.
InputView log_view_with(const std::vector<Rec>& records, const PollingPeriod& polling,
                        const std::string& name = "mouse.bin") {
    std::vector<InputView> views = testing::views_of(testing::log_input(records, name));
    // Only the polling figure is replaced. The histogram, the interval counts and the rest still
    // come from the records, so a test can set the measured period against the most frequent
    // interval as it likes. The period need not follow from the records.
    views[0].figures.polling = polling;
    return views[0];
}

// The view of a reports file of motions, with the given polling period in
// place of the estimate's.
InputView reports_view(const std::vector<Report>& motions, const ReportsMetadata& metadata,
                       const PollingPeriod& polling) {
    std::vector<InputView> views = testing::views_of(testing::reports_input(motions, metadata));
    // As for the log, the other figures stay those of the motions, so the count of intervals
    // inside polling may differ from the count in the histogram.
    views[0].figures.polling = polling;
    return views[0];
}

TEST(MousestatForms, CsvHasOneRowPerRecord) {
    // The first record has no record before it, so its interval field is empty, not 0. A step back
    // in time is written with its sign (4 after 5 gives -1), and two records on one stamp give 0.
    // The last row holds the two ends of a 16-bit signed value.
    EXPECT_EQ(format_csv(testing::log_input({{3, 1, -2}, {5, -300, 400}, {4, 0, 0}, {4, 32767, -32768}})),
              "index,time_ms,vx,vy,interval_ms\n"
              "0,3,1,-2,\n"
              "1,5,-300,400,2\n"
              "2,4,0,0,-1\n"
              "3,4,32767,-32768,0\n");
}

TEST(MousestatForms, JsonHasTheNamedKeysAndNullForUnknowns) {
    // One record has no interval at all. The figures drawn from intervals must then be null, while
    // counts and the longest interval are 0. The quotes in the file name check that the name is
    // escaped, since parse would throw on a bare one.
    const auto single = nlohmann::json::parse(
        format_json(testing::views_of(testing::log_input({{7, -5, 9}}, "a \"b\".bin")), {}));
    EXPECT_EQ(single["file"], "a \"b\".bin");
    EXPECT_EQ(single["records"], 1);
    EXPECT_EQ(single["last_time_ms"], 7);
    // With no interval to count, the expected 7 is the same number as the record's own time, and
    // the histogram below is still all zeros.
    EXPECT_EQ(single["polling_interval_ms"], 7);
    // The histogram has 16 places, and the index is the length in milliseconds, 0 to 15; longer
    // intervals have their own key.
    EXPECT_EQ(single["histogram_ms"], nlohmann::json(std::vector<int>(16, 0)));
    EXPECT_EQ(single["longest_interval_ms"], 0);
    for (const char* key : {"mean", "stdev", "median", "p95", "p99"}) {
        EXPECT_TRUE(single["interval_ms"][key].is_null()) << key;
    }
    EXPECT_TRUE(single["reports_per_second"].is_null());
    EXPECT_TRUE(single["nearest_standard_hz"].is_null());
    EXPECT_EQ(single["vx"], (nlohmann::json{{"sum", -5}, {"min", -5}, {"max", -5}}));
    EXPECT_EQ(single["vy"], (nlohmann::json{{"sum", 9}, {"min", 9}, {"max", 9}}));

    // The stamps 0, 3, 6, 11 and 16 give the intervals 3, 3, 5 and 5, an even count with a tie
    // between two lengths. The byte FF is not valid UTF-8, so the name must come out with U+FFFD,
    // the bytes EF BF BD, in its place.
    const auto ties = nlohmann::json::parse(
        format_json(testing::views_of(testing::log_input(at_times({0, 3, 6, 11, 16}), "x\xFF.bin")), {}));
    EXPECT_EQ(ties["file"], "x\xEF\xBF\xBD.bin");
    EXPECT_EQ(ties["histogram_ms"][3], 2);
    EXPECT_EQ(ties["histogram_ms"][5], 2);
    // The mean is exactly 4, yet it must be written as a floating-point number, so that a reader
    // of the JSON meets one type whatever the value.
    EXPECT_TRUE(ties["interval_ms"]["mean"].is_number_float());
    // Of the sorted 3, 3, 5, 5 the median is the lower of the two middle values, 3, and not their
    // mean, 4.
    EXPECT_EQ(ties["interval_ms"]["median"], 3);
    // The rate comes from the mean interval: 1000 / 4 ms = 250 reports per second, which is itself
    // a standard rate.
    EXPECT_EQ(ties["reports_per_second"], 250.0);
    EXPECT_EQ(ties["nearest_standard_hz"], 250);
    // The keys a log always had, then its kind, the polling period and the
    // movement.
    const std::vector<std::string> keys{"file", "records", "last_time_ms", "polling_interval_ms",
                                        "histogram_ms", "longer", "steps_back", "rests",
                                        "longest_interval_ms", "interval_ms",
                                        "reports_per_second", "nearest_standard_hz", "vx", "vy",
                                        "reports_file", "kind", "polling", "movement"};
    std::vector<std::string> got;
    for (const auto& item : ties.items()) got.push_back(item.key());
    // Both lists are sorted, so this compares the sets of keys: a key too many fails as well as
    // one too few. The order in which the program writes them is not tested here.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = keys;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(ties["kind"], "mouse_log");
    for (const char* key : {"period_us", "rate_hz", "fit", "nearest_standard_hz", "intervals",
                            "verdict"}) {
        EXPECT_TRUE(ties["polling"].contains(key)) << key;
    }
}

TEST(MousestatForms, TextSaysWhatTheFiguresHide) {
    // The view keeps the estimate's own polling period here, since views_of is used directly and
    // not log_view_with.
    const std::string fast = format_text(testing::views_of(testing::log_input(at_times(eight_per_millisecond()), "fast.bin")), {});
    EXPECT_NE(flat(fast).find("700 of the 799 intervals (87.6 %) are 0 ms: two reports within one "
                        "millisecond tick, which a mouse faster than 1,000 Hz and jitter at "
                        "1,000 Hz both give; the reports file of the recording tells them apart."),
              std::string::npos)
        << fast;
    // This search is on the text as wrapped, not through flat, so the phrase must also stand on
    // one line.
    EXPECT_NE(fast.find("counts each of them as 1 ms"), std::string::npos);
    EXPECT_EQ(fast.find("Warning"), std::string::npos);
    // The 0 ms bin is the fullest, 700 against 99 for 1 ms, so its bar has the full width to which
    // the others are scaled.
    EXPECT_NE(fast.find("     0 ms  700   87.6 %  " + std::string(kTextBarWidth, '#') + "\n"),
              std::string::npos)
        << fast;
    EXPECT_NE(fast.find("\nintervals by length (799 in all; the last bar: over 15 ms)\n"),
              std::string::npos)
        << fast;

    // A rate off every standard one is the hand's pace, not a fault.
    const std::string slow = format_text(testing::views_of(testing::log_input(at_times(every(9, 9, 900)), "slow.bin")), {});
    EXPECT_NE(slow.find("\n  reports per second     111.111 while moving\n"), std::string::npos)
        << slow;
    EXPECT_EQ(slow.find("Warning"), std::string::npos) << slow;
    EXPECT_EQ(slow.find("are 0 ms"), std::string::npos);
    EXPECT_NE(slow.find("\n  intervals over 15 ms "), std::string::npos);
    EXPECT_NE(slow.find("\n  rests (over 100 ms) "), std::string::npos);

    // The one interval, 200 ms, is over 100 ms and so a rest. Rests do not enter the mean, which
    // leaves nothing to average.
    const std::string rests = format_text(testing::views_of(testing::log_input(at_times({0, 200}), "rests.bin")), {});
    const std::size_t mean = rests.find("\n  interval mean  ");
    // The search must succeed before the next line uses the position. The offset 16 is the
    // newline, two spaces of indent and the 13 letters of the label, so the search for the value
    // starts just behind the label and does not depend on the width of the padding.
    ASSERT_NE(mean, std::string::npos) << rests;
    EXPECT_EQ(rests.substr(rests.find_first_not_of(' ', mean + 16), 8), "unknown\n") << rests;
    EXPECT_NE(flat(rests).find("There is no interval of 0 to 100 ms"), std::string::npos);
}

TEST(MousestatForms, TextSaysWhereMousewavsFigureAndThePeriodDiffer) {
    struct Row {
        const char* what;
        std::vector<std::uint32_t> times;
        PollingPeriod polling;
        std::string note;  // in the notes, or empty where they agree
    };
    // The periods are handed in, not estimated, with 500 intervals and a fit of 0.99 in each; only
    // the period and the standard rate vary between the rows.
    const auto measured = [](double period_us, std::optional<std::uint32_t> standard) {
        return polling_of(PeriodVerdict::measured, 500, period_us, 0.99, standard);
    };
    const PollingPeriod cannot_tell = polling_of(PeriodVerdict::log_cannot_tell, 799);
    std::vector<std::uint32_t> skipping = every(2, 0, 400);  // a 1,000 Hz mouse moved slowly
    // After the 2 ms steps this adds 401, 404 and so on to 419: one interval of 1 ms and six of 3
    // ms. The most frequent interval stays 2 ms, but 1 and 3 are no multiples of 2, so the longest
    // period that divides them all is 1 ms. That is the difference the note must explain.
    for (std::uint32_t t = 401; t < 420; t += 3) skipping.push_back(t);
    // The last two rows have the same records and differ only in the verdict, which shows that the
    // note follows the polling period: with a measured 125 us it explains why 1 ms is shown, with
    // no measured one it says that 1 ms is not a period.
    const Row rows[] = {
        {"they agree", every(8, 8, 800), measured(8000.0, 125), ""},
        {"polls skipped", skipping, measured(1000.0, 1000),
         "mousewav's polling interval, 2 ms, is the most frequent interval of 1 to 15 ms, two "
         "records in one millisecond counted as 1 ms, while the polling period, 1000.0 us, is "
         "the longest period of which nearly every moving interval is a whole multiple. A mouse "
         "reports only in the polls where it moved, so moved by hand it skips polls"},
        {"faster than 1,000 Hz", eight_per_millisecond(), measured(125.0, 8000),
         "A period under 1 ms cannot show in whole milliseconds, so mousewav shows 1 ms at the "
         "least."},
        {"the log cannot tell", eight_per_millisecond(),
         cannot_tell,
         "mousewav's polling interval, 1 ms, is the most frequent interval of 1 to 15 ms, two "
         "records in one millisecond counted as 1 ms; it is not a measured polling period."},
    };
    for (const Row& row : rows) {
        std::string notes;
        for (const std::string& note : summary_notes(log_view_with(at_times(row.times), row.polling))) {
            notes += note + "\n";
        }
        // Other notes may still appear for a row that agrees; only the sentence on mousewav's
        // figure must be missing.
        if (row.note.empty()) {
            EXPECT_EQ(notes.find("mousewav's polling interval,"), std::string::npos) << notes;
        } else {
            EXPECT_NE(notes.find(row.note), std::string::npos) << row.what << "\n" << notes;
        }
    }
    const std::string text = format_text(
        {log_view_with(at_times(eight_per_millisecond()),
                       cannot_tell, "fast.bin")},
        {});
    // rfind with a start of 0 can match at position 0 alone, so this tests how the text begins:
    // the input's name, then the headline on the polling, then the first row. Most tests below use
    // the same idiom.
    EXPECT_EQ(text.rfind("mouse log fast.bin\n\npolling unknown: the log's milliseconds cannot tell "
                         "(see below)\n\n  polling rate  ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("unknown: the log's milliseconds cannot tell (see below)"),
              std::string::npos);
    EXPECT_NE(flat(text).find("The whole milliseconds of this log cannot tell the polling period: its "
                        "0 ms intervals are two reports within one millisecond tick, which a "
                        "mouse faster than 1,000 Hz that does not report in every poll and "
                        "jitter across the edges of milliseconds at 1,000 Hz both give. The "
                        "reports file that mouserec writes beside the log"),
              std::string::npos)
        << text;
    // 7, 8 and 9 ms from a 125 Hz mouse with jitter.
    std::vector<std::uint32_t> spread{0};
    // k % 3 runs through 1, 2, 0, so the intervals are 8, 9, 7 and again, 299 in all with none of
    // 0 ms. The verdict is the same as for the fast log above, but the note must then blame jitter
    // and must not speak of a mouse faster than 1,000 Hz.
    for (std::uint32_t k = 1; k < 300; ++k) spread.push_back(spread.back() + 7 + k % 3);
    const std::string floored = format_text(
        {log_view_with(at_times(spread), polling_of(PeriodVerdict::log_cannot_tell, 299, {}, 0),
                       "spread.bin")},
        {});
    EXPECT_NE(flat(floored).find("cannot tell the polling period: its intervals spread over "
                           "neighbouring whole milliseconds, as a period with jitter"),
              std::string::npos)
        << floored;
    // Guards against the explanation for 0 ms intervals being given to a log that has none.
    EXPECT_EQ(floored.find("faster than 1,000 Hz"), std::string::npos) << floored;
}

PollingPeriod measured(double period_us, double fit, std::optional<std::uint32_t> standard) {
    // The 500 is fixed, whatever the view holds. This is why the JSON below says 500 intervals for
    // a file of six reports.
    return polling_of(PeriodVerdict::measured, 500, period_us, fit, standard);
}

TEST(ReportsForms, CsvHasOneRowPerReportInMicroseconds) {
    // The stamps are signed and may step back: 122 - (-3) = 125, then 4 - 122 = -118. The last two
    // rows are the extremes. From INT64_MAX to INT64_MIN the difference is -(2^64 - 1), which no
    // signed 64-bit integer holds, so the interval must be worked out in something wider.
    EXPECT_EQ(format_csv(testing::reports_input({{-3, 1, -2}, {122, -300, 400}, {4, 0, 0},
                                                 {INT64_MAX, 5, 5}, {INT64_MIN, 0, 0}})),
              "index,time_us,dx,dy,interval_us\n"
              "0,-3,1,-2,\n"
              "1,122,-300,400,125\n"
              "2,4,0,0,-118\n"
              "3,9223372036854775807,5,5,9223372036854775803\n"
              "4,-9223372036854775808,0,0,-18446744073709551615\n");
}

TEST(ReportsForms, JsonSaysWhatTheBinsAreAndNullForUnknowns) {
    ReportsMetadata metadata;
    metadata.version = 1;
    // Each entry tests one rule: a byte that is not UTF-8, an empty value, a key the program has
    // no special use for, and a key given twice, of which the first value counts.
    metadata.values = {{"device", "Mouse \xFF"}, {"clock", ""}, {"extra", "1"}, {"device", "B"}};
    metadata.gaps_at_us = {4000};
    // The intervals are 0, 125, 125, 125 and 199,625 us. The 0 is a shared stamp, the last is a
    // rest over 100 ms, and the three between them are the moving intervals that the median and
    // the count of 3 are taken from.
    const auto j = nlohmann::json::parse(format_json(
        {reports_view(reports_at({0, 0, 125, 250, 375, 200'000}), metadata, measured(125.0, 1.0, 8000))},
        {}));
    EXPECT_EQ(j["file"], "r.csv");
    EXPECT_EQ(j["kind"], "reports_file");
    EXPECT_EQ(j["format_version"], 1);
    EXPECT_EQ(j["reports"], 6);
    EXPECT_EQ(j["shared_stamps"], 1);
    EXPECT_EQ(j["rests"], 1);
    EXPECT_EQ(j["interval_us"]["median"], 125);
    EXPECT_EQ(j["interval_us"]["count"], 3);
    // Three moving intervals of 125 us, too few for a period: one bin of
    // 1 us from the least of them.
    EXPECT_EQ(j["histogram_us"]["start_us"], 125);
    EXPECT_EQ(j["histogram_us"]["bin_width_us"], 1);
    EXPECT_EQ(j["histogram_us"]["counts"], nlohmann::json::array({3}));
    // The bin covers 125 us up to but not including 126 us, so longer intervals start at 126. The
    // one counted as longer is the rest, which has no other place in the histogram.
    EXPECT_EQ(j["histogram_us"]["longer_from_us"], 126);
    EXPECT_EQ(j["histogram_us"]["longer"], 1);
    EXPECT_EQ(j["histogram_us"]["shared_stamps"], 1);
    EXPECT_EQ(j["gaps_at_us"], nlohmann::json::array({4000}));
    EXPECT_EQ(j["metadata"]["device"], "Mouse \xEF\xBF\xBD");
    // An empty value and a key that the file does not have, such as started, both come out as
    // null, so a reader need not tell them apart.
    EXPECT_TRUE(j["metadata"]["clock"].is_null());
    EXPECT_TRUE(j["metadata"]["started"].is_null());
    EXPECT_EQ(j["metadata"]["extra"], "1");
    EXPECT_TRUE(j["dropped_gaps"].is_null());
    // The band reaches 0.05 % to each side of the period. These products must be written so that
    // they give the very same doubles as the view's, because the JSON objects below are compared
    // for exact equality.
    const double low = 125.0 * 0.9995;
    const double high = 125.0 * 1.0005;
    // The whole object is compared, so a new key in the polling object fails here until it is
    // added. The rate band has its ends swapped against the period band, as the longest period is
    // the lowest rate: 125.0625 us is about 7996 Hz, 124.9375 us about 8004 Hz. Figures that were
    // not set, such as the jitter, are null.
    EXPECT_EQ(j["polling"],
              (nlohmann::json{{"period_us", 125.0},
                              {"period_band_us", {low, high}},
                              {"rate_hz", 8000.0},
                              {"rate_band_hz", {1e6 / high, 1e6 / low}},
                              {"fit", 1.0},
                              {"fit_tolerance_us", nullptr},
                              {"nearest_standard_hz", 8000},
                              {"closest_standard_hz", 8000},
                              {"closest_standard_off_percent", 0.0},
                              {"jitter_us", nullptr},
                              {"jitter_max_us", nullptr},
                              {"grid_us", nullptr},
                              {"schedule", false},
                              {"intervals", 500},
                              {"verdict", "measured"},
                              {"source", "r.csv"}}));
    // One report has no interval, so this takes the path on which there is nothing to average,
    // rank or fit; the keys stay and hold null.
    const auto unknown = nlohmann::json::parse(format_json(
        {reports_view(reports_at({9}), {}, polling_of(PeriodVerdict::too_few, 0, {}, 0))},
        {}));
    for (const char* key : {"mean", "stdev", "median", "p95", "p99", "min", "max"}) {
        EXPECT_TRUE(unknown["interval_us"][key].is_null()) << key;
    }
    EXPECT_TRUE(unknown["reports_per_second"].is_null());
    for (const char* key : {"period_us", "period_band_us", "rate_hz", "rate_band_hz", "fit",
                            "fit_tolerance_us", "nearest_standard_hz", "closest_standard_hz",
                            "closest_standard_off_percent", "jitter_us", "jitter_max_us"}) {
        EXPECT_TRUE(unknown["polling"][key].is_null()) << key;
    }
    EXPECT_EQ(unknown["polling"]["verdict"], "too_few");
}

std::string joined(const std::vector<std::string>& notes) {
    std::string text;
    // No notes give an empty string, which the test below relies on to ask for none at all.
    for (const std::string& note : notes) text += note + "\n";
    return text;
}

TEST(ReportsForms, PollingIsTheHeadlineAndSaysWhatItCannotTell) {
    // Even steps of 1 ms bring no shared stamps, no rests and no lost reports, so the motions
    // themselves cause no note. Without that the comparison with an empty string below would fail
    // for the standard rate.
    const std::vector<Report> motions = reports_at(every_us(1000, 0, 99'000));
    struct Row {
        const char* what;
        PollingPeriod polling;
        std::string first_row;
        std::string note;  // in the notes, or empty for none about the period
    };
    // For the second row, 1e6 / 11,250 us = 88.9 Hz, and (125 - 88.9) / 125 = 28.9 %: the distance
    // is counted from the standard rate, not from the measured one.
    const Row rows[] = {
        {"a standard rate", measured(1000.0, 0.995, 1000),
         "polling rate: 1000.0 Hz (a period of 1000.0 us)", ""},
        {"Bluetooth", measured(11'250.0, 0.97, std::nullopt),
         "polling rate: 88.9 Hz (a period of 11250.0 us)",
         "The polling rate, 88.9 Hz, is not a USB standard rate (125, 250, 500, 1000, 2000, "
         "4000 or 8000 Hz): no standard period lies in its band widened by 0.2 %, the most a "
         "device's clock and the clock of the stamps drift; the nearest, 125 Hz, is 28.9 % off. "
         "PS/2, Bluetooth or a wireless link give such rates."},
        {"too few", polling_of(PeriodVerdict::too_few, 3, {}, 0),
         "polling rate: unknown: too few moving intervals",
         "There are too few moving intervals (3) to tell the polling period."},
        {"no fit", polling_of(PeriodVerdict::no_fit, 99, {}, 0.4),
         "polling rate: unknown: no period fits (see below)",
         "No polling period fits nearly every one of the 99 moving intervals"},
    };
    for (const Row& row : rows) {
        const InputView view = reports_view(motions, {}, row.polling);
        const std::vector<SummaryRow> summary = summary_rows(view, {});
        // The polling rate must be the first row of the summary, so the row is taken by its place
        // and the label is compared along with the value.
        EXPECT_EQ(summary[0].label + ": " + summary[0].value, row.first_row) << row.what;
        const std::string notes = joined(summary_notes(view));
        if (row.note.empty()) {
            EXPECT_EQ(notes, "") << row.what;
        } else {
            EXPECT_NE(notes.find(row.note), std::string::npos) << row.what << "\n" << notes;
        }
        const std::string text = format_text({view}, {});
        EXPECT_EQ(text.rfind("reports file r.csv\n\npolling ", 0), 0u) << text;
    }
    const auto value_of = [](const std::vector<SummaryRow>& shown, const std::string& label) {
        for (const SummaryRow& row : shown) {
            if (row.label == label) return row.value;
        }
        // A missing label gives a text that no row has, so the expectation fails and prints it,
        // where an empty string could pass for an empty value.
        return std::string("(no row)");
    };
    PollingPeriod with_tolerance = measured(1000.0, 0.995, 1000);
    // The tolerance is optional: with it set, the row on the fit ends in "within" and the value;
    // the JSON test above leaves it unset and gets null.
    with_tolerance.fit_tolerance_us = 18.3;
    const std::vector<SummaryRow> standard = polling_rows(with_tolerance, kPlainSymbols);
    EXPECT_EQ(value_of(standard, "fit to the period"),
              "99.5 % of 500 moving intervals are whole multiples of it within +/-18.3 us");
    // The same figures in the other set of symbols: only the plus-minus sign and the unit change.
    EXPECT_EQ(value_of(polling_rows(with_tolerance, kUtf8Symbols), "fit to the period"),
              "99.5 % of 500 moving intervals are whole multiples of it within \u00b118.3 \u00b5s");
    EXPECT_EQ(value_of(standard, "standard rate"), "1000 Hz");
    // The period band is again 0.05 % to each side of 1000 us. The rates are the inverse of its
    // ends, low to high: 1e6 / 1000.5 = 999.50 and 1e6 / 999.5 = 1000.50.
    EXPECT_EQ(value_of(standard, "period band"), "999.50 to 1000.50 us (999.50 to 1000.50 Hz)");
    EXPECT_EQ(value_of(polling_rows(measured(11'250.0, 0.97, std::nullopt), kPlainSymbols),
                       "standard rate"),
              "none in the band widened by 0.2 % of clock drift: the nearest, 125 Hz, is 28.9 % off");
}

// The headline from the polling figures, in the symbols of a UTF-8
// terminal and of another.
TEST(ReportsForms, PollingHeadline) {
    PollingPeriod usb = polling_of(PeriodVerdict::measured, 4000, 1000.0, 0.99, 1000);
    // The headline's plus-minus value is half the width of the band, here 0.4 us, and the jitter
    // is rounded to whole microseconds, 6.2 to 6.
    usb.period_low_us = 999.6;
    usb.period_high_us = 1000.4;
    usb.jitter_us = 6.2;
    // 1e6 / 7519 us is 133.0 Hz, which is 6.4 % above 125 Hz. A rate off the standard ones keeps a
    // decimal, while a standard rate is shown as a whole number.
    PollingPeriod odd = polling_of(PeriodVerdict::measured, 4000, 7519.0, 0.99, std::nullopt);
    odd.period_low_us = 7518.8;
    odd.period_high_us = 7519.2;
    odd.jitter_us = 4.4;
    // No band and no jitter are set here: the band is then the 0.05 % of polling_of, 4.0 us of
    // 8000, and the headline leaves the jitter out.
    const PollingPeriod log = polling_of(PeriodVerdict::measured, 900, 8000.0, 1.0, 125);
    // The copy has to come after the fields of usb are set, so that the two headlines differ only
    // in what the verdict and the source add.
    PollingPeriod merged = usb;
    merged.verdict = PeriodVerdict::merged;
    const struct {
        PollingPeriod polling;
        std::string source;
        std::string plain;
        std::string utf8;
    } cases[] = {
        {usb, "", "polling 1000 Hz (period 1000.0 us +/- 0.4, jitter 6 us), USB standard",
         "polling 1000 Hz (period 1000.0 \u00b5s \u00b1 0.4, jitter 6 \u00b5s), USB standard"},
        {odd, "", "polling 133.0 Hz (period 7519.0 us +/- 0.2, jitter 4 us), not a USB standard "
                  "rate: the nearest, 125 Hz, is 6.4 % off", ""},
        {log, "", "polling 125 Hz (period 8000.0 us +/- 4.0), USB standard", ""},
        {merged, "m.reports.csv",
         "polling 1000 Hz (period 1000.0 us +/- 0.4, jitter 6 us), USB standard, the log merged, "
         "from m.reports.csv", ""},
        {polling_of(PeriodVerdict::log_cannot_tell, 10), "",
         "polling unknown: the log's milliseconds cannot tell (see below)", ""},
        {polling_of(PeriodVerdict::clock_too_coarse, 10), "",
         "polling unknown: the clock of the stamps is too coarse (see below)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(polling_headline(c.polling, kPlainSymbols, c.source), c.plain);
        // An empty utf8 means that the case is tested in plain symbols only, not that the headline
        // should be empty.
        if (!c.utf8.empty()) {
            EXPECT_EQ(polling_headline(c.polling, kUtf8Symbols, c.source), c.utf8);
        }
    }
}

TEST(ReportsForms, TextNamesSharedStampsLostReportsAndTheBins) {
    std::vector<std::int64_t> times;
    // 50 stamps, each used twice, make 100 reports and 99 intervals: 50 of 0 us within the pairs
    // (50.5 %) and 49 of 2000 us between them (49.5 %).
    for (std::int64_t t = 0; t <= 98'000; t += 2000) times.insert(times.end(), {t, t});
    // A head as a file may have it, with a control character in a value.
    std::string file = "# mousewav-reports 1\n# device: Mouse\x1b[2J\n# dropped_gaps: 1\n"
                       "# batched: 50\n# gap_at_us: 52000\ntime_us,dx,dy\n";
    for (const Report& report : reports_at(times)) add_report_row(file, report);
    Input input;
    input.name = "b.csv";
    // read_reports returns its error as text, so an empty string means that input was filled. The
    // rest of the test has nothing to work on otherwise, hence the ASSERT.
    ASSERT_EQ(read_reports(file, input.name, input), "");
    std::vector<InputView> views = testing::views_of(std::move(input));
    views[0].figures.polling = measured(2000.0, 1.0, 500);
    const std::string text = format_text(views, {});
    EXPECT_NE(flat(text).find("50 of the 99 intervals (50.5 %) are 0 us: reports that share the stamp "
                        "of the report before"),
              std::string::npos)
        << text;
    EXPECT_NE(flat(text).find("Warning: the system lost reports in 1 place (at 52000 us)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  device  "), std::string::npos);
    // The escape character must be written out as four visible characters; printed raw, the value
    // from the file would clear the reader's screen. The next line checks that no raw one is left
    // anywhere in the text.
    EXPECT_NE(text.find("Mouse\\x1b[2J\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    // Every moving interval is 2000 us: one bin holds them.
    EXPECT_NE(flat(text).find("intervals by length (99 in all; the last bar: over 2000 us)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  0 us (shared)  50   50.5 %  "), std::string::npos) << text;
    EXPECT_NE(text.find("        2000 us  49   49.5 %  "), std::string::npos) << text;
    // The last bar is printed even when it counts nothing, with its padding and no mark after it.
    EXPECT_NE(text.find("      > 2000 us   0    0.0 %  \n"), std::string::npos) << text;
}

TEST(MousestatColumns, AlignedUnderTheirHeadings) {
    // A column holds its heading, its rows, its notes and the bars of its histogram. The two share
    // one label and have one each of their own, so the merge and the gaps can both be seen.
    const std::vector<Column> columns{
        {"a.bin", {{"records", "2000"}, {"only in a", "x"}}, {"a note"}, {{"0 ms", 3, 75.0}}},
        {"longer name.bin", {{"records", "5"}, {"only in b", "yy"}}, {}, {{"0 ms", 1, 100.0}}},
    };
    // A label that only a later column has goes right behind the label it follows there: "only in
    // b" comes after "records" and so before "only in a".
    EXPECT_EQ(row_labels(columns),
              (std::vector<std::string>{"records", "only in b", "only in a"}));
    // Rows of another kind of input go after the row before them there.
    const std::vector<SummaryRow> log{{"rate", ""}, {"records", ""}, {"vx", ""}, {"steps", ""}};
    const std::vector<SummaryRow> reports{{"rate", ""}, {"reports", ""}, {"dx", ""},
                                          {"steps", ""}, {"device", ""}};
    // Traced: reports follows rate, dx follows reports, and both so land before the log's records
    // and vx. The common steps stays one row, and device follows it at the end.
    EXPECT_EQ(merged_labels({&log, &reports}),
              (std::vector<std::string>{"rate", "reports", "dx", "records", "vx", "steps",
                                        "device"}));
    // Each heading and value wrapped within its column, a row as tall as
    // its tallest cell.
    const std::vector<Column> wrapping{
        {"a.bin", {{"records", "2000"}, {"only in a", "x"}, {"band", "7957.27 to 8043.74 us"}}, {}, {}},
        {"longer name.bin", {{"records", "5"}, {"only in b", "yy"}}, {}, {}},
    };
    // Of the 40 characters, 2 are indent and 9 the longest label, which leaves 29 for two columns:
    // 14 each, of which 2 are the gap and 12 the text. So "longer name.bin" and the band, both
    // longer than 12, wrap at a space. A row that a column does not have shows "-".
    EXPECT_EQ(format_text_columns(wrapping, 40),
              "             a.bin         longer\n"
              "                           name.bin\n"
              "  records    2000          5\n"
              "  only in b  -             yy\n"
              "  only in a  x             -\n"
              "  band       7957.27 to    -\n"
              "             8043.74 us\n");
    // Too narrow for two columns of kNarrowestColumn.
    EXPECT_EQ(format_text_columns(wrapping, 2 + 9 + 2 * (2 + kNarrowestColumn)).has_value(), true);
    // One character less than the line above: the function then gives nothing instead of a
    // squeezed table, and its caller has to handle that.
    EXPECT_EQ(format_text_columns(wrapping, 2 + 9 + 2 * (2 + kNarrowestColumn) - 1), std::nullopt);
}

TEST(MousestatMovement, JsonInCountsAndInMetres) {
    // 2000 reports, 1 ms apart, each of 10 counts to the right: 20,000 counts in all at 10,000
    // counts per second.
    const std::vector<Report> motions = steady(0, 1000, 2000, 10, 0);
    const MotionFigures line = compute_movement(Stream{motions, kReportsResolutionUs}, 10);
    const nlohmann::json at_1000 = movement_json(line, 1000);
    EXPECT_EQ(at_1000["window_ms"], 10);
    EXPECT_EQ(at_1000["cpi"], 1000);
    // At 1000 counts per inch, 20,000 counts are 20 inches, and 20 * 0.0254 = 0.508 m. The speed
    // is 10 inches per second, or 0.254 m/s, and as it never changes the peak equals the mean.
    EXPECT_NEAR(at_1000["distance_m"].get<double>(), 0.508, 1e-12);
    EXPECT_NEAR(at_1000["peak_m_per_s"].get<double>(), 0.254, 1e-12);
    EXPECT_NEAR(at_1000["mean_m_per_s"].get<double>(), 0.254, 1e-12);
    EXPECT_EQ(at_1000["net_x_counts"], 20000);
    EXPECT_EQ(at_1000["net_y_counts"], 0);

    // The type is ordered_json here because it keeps the order of insertion, which the comparison
    // of the keys below tests; plain json would sort them.
    const nlohmann::ordered_json counts = movement_json(line, std::nullopt);
    std::vector<std::string> keys;
    for (const auto& item : counts.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"window_ms", "distance_counts", "peak_counts_per_s",
                                              "mean_counts_per_s", "net_x_counts", "net_y_counts",
                                              "cpi", "distance_m", "peak_m_per_s",
                                              "mean_m_per_s"}));
    // Without a CPI the metric keys stay in the object as null, so its shape does not depend on
    // the options.
    for (const char* key : {"cpi", "distance_m", "peak_m_per_s", "mean_m_per_s"}) {
        EXPECT_TRUE(counts[key].is_null()) << key;
    }
    // A single report of (3, 4) has a distance, the square root of 9 + 16 = 5 counts, but no time
    // over which to take a speed, so the peaks are null even with a CPI given.
    const std::vector<Report> one{{0, 3, 4}};
    const nlohmann::json still =
        movement_json(compute_movement(Stream{one, kReportsResolutionUs}, 10), 400);
    EXPECT_TRUE(still["peak_counts_per_s"].is_null());
    EXPECT_TRUE(still["peak_m_per_s"].is_null());
    EXPECT_NEAR(still["distance_m"].get<double>(), 5.0 / 400 * 0.0254, 1e-15);

    // The text gives inches per second beside metres, and says how to get
    // metres without the CPI.
    bool inches = false;
    for (const SummaryRow& row : movement_rows(line, 1000)) {
        // The flag stays false when there is no such row, so a missing row fails as a wrong value
        // does. 10,000 counts per second at 1000 CPI are the 10.0 inches per second.
        if (row.label == "peak speed (in/s)") inches = row.value == "10.0";
    }
    EXPECT_TRUE(inches);
    EXPECT_EQ(movement_notes(1000).size(), 0u);
    // The count is asserted before the first note is read by index.
    ASSERT_EQ(movement_notes(std::nullopt).size(), 1u);
    EXPECT_NE(movement_notes(std::nullopt)[0].find("--cpi N"), std::string::npos);
}

// The file: 300 batches of 200 reports, each batch 1 ms after the
// one before and all of its reports on one stamp.
std::string batched_file() {
    std::string text = "# mousewav-reports 1\ntime_us,dx,dy\n";
    for (int batch = 0; batch < 300; ++batch) {
        // Inside a batch 199 reports share the stamp of the one before, which makes 300 * 199 =
        // 59,700 intervals of 0 us, against 299 between the batches.
        for (int k = 0; k < 200; ++k) text += std::to_string(batch * 1000) + ",1,0\n";
    }
    return text;
}

std::string file_text(const char* name) {
    // Binary mode keeps the line ends as the program wrote them. A file that cannot be opened
    // gives an empty string, so the searches for a text in it fail.
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What run_mousestat shows on standard output with args, and its exit code.
std::string shown_by_run(std::vector<const char*> args, int& exit_code) {
    // run_mousestat gets its arguments as main does, with the program's name first; args is taken
    // by value because of this insertion.
    args.insert(args.begin(), "mousestat");
    ::testing::internal::CaptureStdout();
    exit_code = run_mousestat(static_cast<int>(args.size()), args.data());
    // The leading :: is needed: inside mousewav, plain testing means mousewav::testing and not the
    // namespace of GoogleTest. Standard error is not part of the result.
    return ::testing::internal::GetCapturedStdout();
}

// The program's runs as in a terminal of 80 columns whose locale is not
// UTF-8, whatever the test's own.
class MousestatRun : public testing::InTempDir {
protected:
    void SetUp() override {
        // This override hides the one of InTempDir, so the base has to be called for its set-up to
        // happen at all.
        InTempDir::SetUp();
        // LC_ALL outranks LANG and the other LC_ variables, so setting it alone is enough to fix
        // the locale; the 1 replaces a value already there. COLUMNS is removed so that a width
        // from the tester's shell cannot change the wrapping that the searches below depend on.
        setenv("LC_ALL", "C", 1);
        unsetenv("COLUMNS");
    }
};

TEST_F(MousestatRun, OneBinWidthForABatchedFileInTheTextTheJsonAndThePage) {
    // The stream is a temporary, destroyed at the end of the statement, so the file is written out
    // and closed before the program reads it.
    std::ofstream("batched.reports.csv", std::ios::binary) << batched_file();
    int code = -1;
    // With --html the page goes to its file and the text form still goes to standard output, so
    // one run gives two of the three forms.
    const std::string text = shown_by_run({"--html", "b.html", "batched.reports.csv"}, code);
    ASSERT_EQ(code, 0) << text;
    const std::string json_text = shown_by_run({"--json", "batched.reports.csv"}, code);
    ASSERT_EQ(code, 0) << json_text;
    const nlohmann::json json = nlohmann::json::parse(json_text);
    const std::string page = file_text("b.html");

    // The moving intervals are the 299 of 1 ms between batches; the 59,700
    // shared stamps are none, so the bins fit 1 ms: one bin of 1 us there.
    EXPECT_EQ(json["interval_us"]["p99"], 1000);
    EXPECT_EQ(json["shared_stamps"], 59'700);
    EXPECT_EQ(json["histogram_us"]["start_us"], 1000);
    EXPECT_EQ(json["histogram_us"]["bin_width_us"], 1);
    EXPECT_NE(text.find("        1000 us    299 "), std::string::npos) << text;
    EXPECT_NE(page.find("in bins of 1 \u00b5s each"), std::string::npos);
    // Bins of 1000 us would be the sign of a width chosen over the wrong range of intervals, so
    // the page is checked for their absence too.
    EXPECT_EQ(page.find("in bins of 1000 \u00b5s each"), std::string::npos);
    // The last bin ends where the JSON says the longer intervals start, in
    // the text and on the page alike.
    EXPECT_EQ(json["histogram_us"]["longer_from_us"], 1001);
    EXPECT_NE(flat(text).find("> 1000 us"), std::string::npos) << text;
    EXPECT_NE(page.find("the last bin, &gt; 1000 \u00b5s"), std::string::npos);
    // The page's interval axis reaches from 0 (the shared stamps) past
    // the 1 ms of every moving interval, by a quarter of that, and no
    // interval lies beyond it, so no legend says so.
    EXPECT_NE(page.find("text-anchor=\"end\">1500</text>"), std::string::npos);
    EXPECT_EQ(page.find("marked at the top edge"), std::string::npos);
}

TEST_F(MousestatRun, FormsOfALogAndAReportsFileAsTheProgramWritesThem) {
    std::ofstream("r.csv", std::ios::binary) << testing::reports_text(
        reports_at(every_us(1000, 0, 99'000)));
    const testing::Bytes bytes = testing::encode_log(at_times(every(1, 0, 99)));
    // The log is binary, so it must be written without any change of line ends; the cast is there
    // because write takes char and the bytes are of another type.
    std::ofstream("m.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    int code = -1;
    const std::string two = shown_by_run({"--csv", "m.csv", "m.bin"}, code);
    ASSERT_EQ(code, 0);
    // The expected text stops before the plus-minus part, so this holds whatever band the estimate
    // gives for the log.
    EXPECT_EQ(two.rfind("mouse log m.bin\n\npolling 1000 Hz (period 1000.0 ", 0), 0u) << two;
    EXPECT_NE(two.find("  1000.0 Hz (a period of 1000.0 us)\n"), std::string::npos) << two;
    const std::string csv = file_text("m.csv");
    // The header constant brings its own line end. The first row has an empty interval, as in the
    // CSV test above, and the second has the 1 ms step.
    EXPECT_EQ(csv.rfind(std::string(kCsvHeader) + "0,0,1,-1,\n1,1,2,-2,1\n", 0), 0u) << csv;

    const std::string both = shown_by_run({"--json", "--cpi", "800", "m.bin", "r.csv"}, code);
    ASSERT_EQ(code, 0);
    const nlohmann::json array = nlohmann::json::parse(both);
    // Two inputs give an array in the order of the command line, where one input gives a bare
    // object as in the test above. The size is asserted first, as indexing a const array past its
    // end is undefined.
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]["kind"], "mouse_log");
    EXPECT_EQ(array[0]["interval_ms"]["median"], 1);
    EXPECT_EQ(array[0]["movement"]["cpi"], 800);
    EXPECT_EQ(array[1]["kind"], "reports_file");
    EXPECT_EQ(array[1]["interval_us"]["median"], 1000);
    EXPECT_EQ(array[1]["polling"]["verdict"], "measured");

    const std::string columns = shown_by_run({"--html", "p.html", "m.bin", "r.csv"}, code);
    ASSERT_EQ(code, 0);
    // With two inputs the text form sets them side by side, so both names must stand in the first
    // line, as headings.
    const std::string headings = columns.substr(0, columns.find('\n'));
    EXPECT_NE(headings.find("m.bin"), std::string::npos) << columns;
    EXPECT_NE(headings.find("r.csv"), std::string::npos) << columns;
    const std::string page = file_text("p.html");
    // The page numbers its inputs from 1, in the order of the command line.
    EXPECT_NE(page.find("input 1: Mouse log m.bin"), std::string::npos);
    EXPECT_NE(page.find("input 2: Reports file r.csv"), std::string::npos);
}

}  // namespace
}  // namespace mousewav
