/*
 * Turns a finished recording and its trail of reports into the text of the reports file.
 * reports_file_text writes the head from reports_metadata, then a row for each report in trail
 * order. Gap times and row times both pass through since with the same start_us, so they share one
 * time 0 and can be compared directly. iso8601_utc stands apart from that path: the platform layer
 * calls it beforehand to fill in the wall-clock start in ReportsFacts.
 */
#include "mouserec/reports_facts.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <limits>

namespace mousewav::record {
namespace {

// stamp - start_us, held at the ends of the 64-bit range where stamps of a
// damaged dump lie further apart than it reaches.
std::int64_t since(std::int64_t stamp, std::int64_t start_us) {
    // Subtracts as unsigned, where wrapping is defined; overflow of the signed subtraction would
    // be undefined behaviour.
    const auto difference = static_cast<std::uint64_t>(stamp) - static_cast<std::uint64_t>(start_us);
    // Without overflow, the difference is non-negative exactly when stamp is not before start_us.
    // For the largest stamp and a start of -1 the true difference is 2^63, which reads back as
    // negative, so the maximum is returned.
    const bool overflowed = (stamp >= start_us) != (static_cast<std::int64_t>(difference) >= 0);
    if (overflowed) {
        return stamp >= start_us ? std::numeric_limits<std::int64_t>::max()
                                 : std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(difference);
}

// Days since 1970-01-01 as a date of the proleptic Gregorian calendar
// (the civil-from-days count of eras of 400 years).
void civil_date(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 0000-03-01. With years that begin in March, the leap day comes last and does
    // not disturb the month arithmetic.
    days += 719'468;
    // Division truncates toward zero, so negative days are lowered first to round down: -1 gives
    // era -1 and day_of_era 146,096.
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146'097);
    // Takes out the leap days before dividing by 365. For 1970-01-01, days is 719,468, era 4 and
    // day_of_era 135,080, so this is (135,080 - 92 + 3 - 0) / 365 = 369.
    const unsigned year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // From March on, five months in a row take 153 days. Day 306 of the example gives shifted
    // month 10, then day 1 and month 1.
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    // January and February belong to the next calendar year: 369 + 1600 + 1 = 1970.
    year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string iso8601_utc(std::int64_t unix_us) {
    constexpr std::int64_t kPerDay = 86'400'000'000;
    std::int64_t days = unix_us / kPerDay;
    std::int64_t in_day = unix_us % kPerDay;
    // Times before 1970 leave a negative remainder. For -1 us it becomes 86,399,999,999 and the
    // day -1, which gives 1969-12-31T23:59:59.999999Z.
    if (in_day < 0) {
        in_day += kPerDay;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_date(days, year, month, day);
    const std::int64_t seconds = in_day / 1'000'000;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(in_day % 1'000'000));
    return text;
}

const char* stop_reason_key(StopReason reason) {
    // Relies on input_failed being the last reason. Only the length is compared, so the table must
    // also keep the order of the enumeration, whose value is the index.
    static_assert(std::size(kStopReasonNames) == static_cast<std::size_t>(StopReason::input_failed) + 1,
                  "every reason has its value of the stopped key");
    return kStopReasonNames[static_cast<std::size_t>(reason)].key;
}

ReportsMetadata reports_metadata(const Recording& recording, const ReportTrail& trail,
                                 const ReportsFacts& facts) {
    const RecordingCounts& counts = recording.counts;
    ReportsMetadata metadata;
    metadata.version = kReportsVersion;
    // The reports value is the size of the trail, so it equals the number of rows in the file.
    metadata.values = {
        {kProgramKey, facts.program},
        {kDeviceKey, facts.device},
        {kDeviceIdKey, facts.device_id},
        {kClockKey, facts.clock},
        {kStartedKey, facts.started},
        {kMergeKey, recording.limits.merge ? "yes" : "no"},
        {kSecondsKey, recording.limits.seconds == 0 ? "none" : std::to_string(recording.limits.seconds)},
        {kStoppedKey, stop_reason_key(recording.stop)},
        {kReportsKey, std::to_string(trail.reports.size())},
        {kRecordsKey, std::to_string(recording.record_count)},
        {kDroppedGapsKey, std::to_string(counts.dropped_gaps)},
        {kBatchedKey, std::to_string(counts.batched)},
    };
    metadata.gaps_at_us.reserve(trail.gaps_us.size());
    for (const std::int64_t gap : trail.gaps_us) {
        metadata.gaps_at_us.push_back(since(gap, recording.start_us));
    }
    return metadata;
}

std::string reports_file_text(const Recording& recording, const ReportTrail& trail,
                              const ReportsFacts& facts) {
    std::string text;
    // About 16 bytes a row: "123456789,-12,3\n".
    text.reserve(512 + 24 * trail.gaps_us.size() + 16 * trail.reports.size());
    add_reports_head(text, reports_metadata(recording, trail, facts));
    // Each row is a shifted copy; the trail keeps its original stamps.
    for (const Report& report : trail.reports) {
        add_report_row(text, Report{since(report.time_us, recording.start_us), report.dx, report.dy});
    }
    return text;
}

}  // namespace mousewav::record
