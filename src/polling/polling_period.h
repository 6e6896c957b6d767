// The polling period of a mouse: the time between two polls of the host,
// of which a mouse moved by a hand uses only some. It reports only in the
// polls where it moved, so its moving intervals are whole multiples of the
// period (1, 2, 3 ms at 1,000 Hz), each off by the jitter of the device and
// of the stamps. The period is the longest one of which nearly every moving
// interval is such a multiple; a count divided by a time would measure the
// hand instead.
//
// From report times in microseconds:
// - The moving intervals are those from 1 us to kLongestMovingIntervalUs.
//   Steps back and rests are left out, and so are reports that share one
//   stamp (a batch stamped when it was read): the 0 us intervals inside a
//   batch and the intervals into and out of it, whose length is the
//   reader's and not the mouse's.
// - An interval d fits a period P when d = k P within kFitTolerance P for a
//   whole k >= 1. Jitter of up to a tenth of the period on each stamp gives
//   intervals off by up to a fifth, which the quarter still holds.
// - The longest P from kShortestPeriodUs to kLongestPeriodUs that at least
//   kMinFit of a sample of kSampleSize intervals fit is found by sweeping P
//   down over the ranges of P that each sampled interval fits (multiples up
//   to kMaxSearchMultiple). P is then refined as the total time of the
//   fitting intervals over their total multiples, on the sample and then on
//   every interval, so that jitter averages out.
// - A mouse that moves mostly every second poll fits twice its period
//   nearly as well. So P gives way to P / m (m from 2 to 5) when the
//   intervals that do not fit P fall on the added multiples of P / m far
//   more often than chance would place them (kSubMultipleSigmas standard
//   deviations above it) and P / m, refined, fits at least as many
//   intervals as P; of such m the one that fits the most, the least m of
//   equals. This repeats from the new P.
// - The verdict is measured when the refined period fits at least kMinFit
//   of all intervals, too_few below kMinIntervals intervals, no_fit
//   otherwise. When every stamp is a whole millisecond, the stamps are read
//   by the millisecond rules below (a verdict the milliseconds cannot give
//   is no_fit there, since no finer stamps exist).
//
// From a mouse log's whole milliseconds (steps back left out, intervals over
// kLongestMovingIntervalUs are rests; a 0 ms interval is two records in one
// millisecond tick):
// - too_few below kMinIntervals intervals between two different ticks.
// - When more than kLogStrayZeroShare of the moving intervals are 0 ms, the
//   mouse is faster than the milliseconds or its jitter crosses their edges.
//   The ticks whose neighbouring milliseconds both hold records (the inside
//   of a stretch of movement) are counted by how many records they hold;
//   when at least kMinIntervals such ticks exist and kMinFit of them hold
//   the same N >= 2 records, every poll carried movement and the rate is N
//   times 1,000 Hz (fit is that share). Otherwise log_cannot_tell.
// - Otherwise the period is the longest whole number of milliseconds, up to
//   kLongestLogPeriodMs, of which kLogMinExactFit of the moving intervals
//   (0 ms ones counted as not fitting) are exact multiples; a jitter-free
//   mouse of up to 1,000 Hz gives exactly that, and a 1,000 Hz mouse moving
//   mostly every second poll does not pass for 500 Hz. But when a period Q
//   of at least twice that, and at least kLogLooseShortestMs, has kMinFit
//   of them within kFitTolerance Q (in whole ms, at least 1) of a multiple,
//   the stamps may be a jittered or fractional period floored to
//   milliseconds (7, 8 and 9 ms from 125 Hz with jitter; 11 and 12 ms from
//   11.25 ms): log_cannot_tell.
// - What no log can show: a 500 Hz or 333 Hz mouse whose jitter crosses
//   millisecond edges, a mouse above 1,000 Hz that never reports twice in
//   one millisecond, and intervals of no period at all give the stamps of
//   a 1,000 Hz mouse moved at varying speed, and read as 1,000 Hz; a
//   1,000 Hz mouse whose intervals are all 2 ms but for a stray few reads
//   as 500 Hz. A log whose reports of each millisecond were merged into one
//   record (mouserec --merge) reads as 1,000 Hz whatever the mouse. Only
//   the reports file tells them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "mouse_log/mouse_log.h"
#include "polling/polling_rules.h"

namespace mousewav {

// Fewer moving intervals than this are too few to tell.
inline constexpr std::uint32_t kMinIntervals = 50;
// "Nearly every": the share of the moving intervals a period must fit.
inline constexpr double kMinFit = 0.9;
// How far from a whole multiple of the period an interval may be, as a
// share of the period.
inline constexpr double kFitTolerance = 0.25;
// The periods searched: 20,000 Hz down to 20 Hz.
inline constexpr double kShortestPeriodUs = 50.0;
inline constexpr double kLongestPeriodUs = 50'000.0;
// The search looks at this many intervals, spread over the whole stream,
// and at multiples up to this one.
inline constexpr std::uint32_t kSampleSize = 1024;
inline constexpr std::uint32_t kMaxSearchMultiple = 128;
// How far above chance the intervals that miss a period must fall on its
// half or third for that to be the period.
inline constexpr double kSubMultipleSigmas = 4.0;

// A mouse log: up to this share of 0 ms intervals is stray (a report of the
// kernel's own, say) and leaves the whole-millisecond rule standing.
inline constexpr double kLogStrayZeroShare = 0.02;
// Whole milliseconds have no jitter to allow for: all but this share of
// the intervals must be exact multiples of a period.
inline constexpr double kLogMinExactFit = 1.0 - kLogStrayZeroShare;
// The longest whole-millisecond period a log is searched for.
inline constexpr std::uint32_t kLongestLogPeriodMs = 50;
// The shortest period a 1 ms error of the floors can be told from.
inline constexpr std::uint32_t kLogLooseShortestMs = 4;

// What the estimate could say.
enum class PeriodVerdict {
    measured,          // period_us holds the period
    too_few,           // too few moving intervals to tell
    no_fit,            // no period fits nearly every moving interval
    log_cannot_tell,   // a mouse log's whole milliseconds cannot show it;
                       // the reports file of the recording can
};

// The verdict as the JSON form names it: "measured", "too_few", "no_fit",
// "log_cannot_tell".
const char* period_verdict_name(PeriodVerdict verdict);

struct PollingPeriod {
    PeriodVerdict verdict;
    std::optional<double> period_us;                    // measured only
    std::optional<double> rate_hz;                      // 1e6 / period_us
    double fit;                                         // share of moving intervals, 0 to 1,
                                                        // that are whole multiples of the period;
                                                        // 0 unless measured
    std::uint32_t intervals;                            // moving intervals it was taken from
    std::optional<std::uint32_t> nearest_standard_hz;   // only within kNearStandardPercent of rate_hz
};

// The period from report times in microseconds, in the order the reports
// came (steps back and intervals over kLongestMovingIntervalUs left out;
// intervals of 0, reports that share one stamp as a batch does, are no
// interval of the mouse and are left out too, with the intervals into and
// out of such a batch).
PollingPeriod estimate_polling_period(const std::int64_t* times_us, std::size_t count);

// What the whole milliseconds of a mouse log can tell of the period:
// whole-millisecond periods up to 1,000 Hz, and above that the rate from
// the records per millisecond where every poll carries movement (8 records
// in each millisecond is 8,000 Hz); log_cannot_tell otherwise.
PollingPeriod estimate_polling_period(const MouseLog& log);

}  // namespace mousewav
