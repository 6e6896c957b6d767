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
// - An interval d fits a period P within a tolerance T when d = k P within
//   T for a whole k >= 1; never for k = 0.
// - The search: the longest P from kShortestPeriodUs to kLongestPeriodUs
//   that at least kMinFit of a sample of kSampleSize intervals fit within
//   kFitTolerance P, found by sweeping P down over the ranges of P that
//   each sampled interval fits (multiples up to kMaxSearchMultiple), then
//   refined as the total time of the fitting intervals over their total
//   multiples, on the sample and then on every interval.
// - The grid: on the sample, the longest step G, no finer than P /
//   kMostGridSteps, that kGridMinFit of the intervals fit within
//   kGridTolerance G, given way to G / m where the rest fall on that (as
//   the period below), then refined on every interval; none where no step
//   holds them so closely (the stamps are finer than their jitter).
// - A schedule of the mouse's own on the grid: a multiple S of G (the most
//   common interval in steps of G, or a whole part of it) where most
//   intervals are multiples of S and each other one is off by at most a
//   step and made up for by the next one or the one after (is_schedule).
//   Then S is the period: a 4,000 Hz mouse on a host that polls at
//   8,000 Hz, a 125 Hz mouse under a receiver polled every 2 ms.
// - Else, a mouse that moves mostly every second poll fits twice its period
//   nearly as well. So P gives way to P / m (m from 2 to 5) when the
//   intervals that do not fit P fall on the added multiples of P / m far
//   more often than chance would place them (kSubMultipleSigmas standard
//   deviations above it) and P / m, refined, fits at least as many
//   intervals as P; of such m the one that fits the most, the least m of
//   equals. This repeats from the new P.
// - The verdict: too_few below kMinIntervals intervals; no_fit where fewer
//   than kMinFit of them fit P within kFitTolerance P (a schedule's: a grid
//   step); clock_too_coarse where kCoarseClockSharedShare of the intervals
//   are 0 us on a grid that P does not go below; measured otherwise.
// - The fit's tolerance: kJitterSpan times the intervals' spread around
//   their multiples (from the median deviation, which strays do not move),
//   at least kJitterSpan times the rounding of the stamps and a schedule's
//   grid step, at most kMostFitTolerance P, then widened until it holds
//   kJitterSpan times the jitter found within it. P is refined once more
//   within it (not a schedule's, which the intervals on its multiples
//   give). fit is the share of the intervals within it, jitter_us the
//   standard deviation of d - k P over them, jitter_max_us the largest
//   |d - k P|.
// - The band: P +- kBandSigmas s sqrt(n) / K, with n the fitting intervals,
//   K their multiples and s the jitter with the stamps' rounding beside it
//   (sqrt(jitter^2 + q^2 / 6) for stamps of q): each interval taken off
//   its multiple independently, which overstates the error where the
//   stamps' errors cancel between neighbours. nearest_standard_hz is the
//   standard rate whose period lies in the band widened by
//   kClockDriftPercent either way.
// When every stamp is a whole millisecond, the stamps are read by the
// millisecond rules below (a verdict the milliseconds cannot give is
// no_fit there, since no finer stamps exist).
//
// From a mouse log's whole milliseconds (mouserec rounds each report's time
// since the first to the nearest millisecond; older logs floored it; steps
// back left out, intervals over kLongestMovingIntervalUs are rests; a 0 ms
// interval is two records in one millisecond tick):
// - too_few below kMinIntervals intervals between two different ticks.
// - When more than kLogStrayZeroShare of the moving intervals are 0 ms, the
//   mouse is faster than the milliseconds or its jitter crosses their
//   edges. Over the stretches of movement of at least kLogLeastStretchTicks
//   milliseconds that each hold records, a mouse reporting in every poll
//   keeps the running count of records within kLogCountSlack of its mean
//   rate; where kMinFit of the ticks do and the mean is at least
//   kLogLeastRecordsPerMs, the period is their time over their records,
//   the band from a slack of kLogCountSlack records a stretch. Otherwise
//   log_cannot_tell.
// - A period of kLogShortestLoosePeriodUs (3 ms) or more is measured over
//   the intervals as from a reports file, on a grid of 1 ms (or the coarser
//   one the milliseconds show), with its band: a millisecond of rounding or
//   of the floors is at most a third of it.
// - Else 1 or 2 ms where all but kLogStrayZeroShare of the intervals are
//   exact multiples of it, no period of at least twice that (and at least
//   kLogLooseShortestMs) has kMinFit of them within kFitTolerance of a
//   multiple (a jittered longer period in floored milliseconds), and for
//   1 ms where kLogLeastOnePollPairs of the intervals are a 1 ms interval
//   right after another. Otherwise log_cannot_tell, never a guess.
// - What no log can show: a mouse moved slowly at 1,000 Hz or faster, a
//   mouse above 1,000 Hz moved exactly every few polls (it gives the stamps
//   of a slower one), and a log whose reports of each millisecond were
//   merged into one record (mouserec --merge), which reads as a mouse of at
//   most 1,000 Hz whatever the mouse. Only the reports file tells them
//   apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "mouse_log/mouse_log.h"
#include "mouse_log/reports_file.h"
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

// The grid: a step of which all but a twentieth of the moving intervals
// are whole multiples within a twenty-fifth of the step. A stamp taken on
// a host's poll or a clock's tick is off it by a few microseconds, well
// inside that; a mouse's own jitter of a tenth of its period is not.
inline constexpr double kGridTolerance = 0.04;
inline constexpr double kGridMinFit = 0.95;
// The grid is looked for no finer than this many steps to the period the
// search first finds: a host polls a mouse at most 16 times over its rate
// (8,000 Hz under 500 Hz), and the finer steps cost the search time.
inline constexpr double kMostGridSteps = 16.0;
// A tenth of the intervals 0 us on a grid that the period does not go
// below: reports come faster than the clock ticks, and the clock is too
// coarse for the mouse's rate to show.
inline constexpr double kCoarseClockSharedShare = 0.1;
// The fit's tolerance is at least this many times the jitter, so that it
// does not cut the jitter's spread, and at most half the period, beyond
// which every interval would fit.
inline constexpr double kJitterSpan = 3.0;
inline constexpr double kMostFitTolerance = 0.5;
// The band holds the period within this many standard deviations of its
// estimate.
inline constexpr double kBandSigmas = 3.0;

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
// From a log, a period is measured over its intervals, as from a reports
// file, when it is at least 3 ms: a millisecond of rounding, or of the
// floors of older logs, is then at most a third of it.
inline constexpr double kLogShortestLoosePeriodUs = 3000.0;
// A 1 ms period needs this share of the moving intervals to be a 1 ms
// interval right after another, a mouse moved mostly in every poll: a
// mouse of 2 ms or slower with jitter across the edges of floored
// milliseconds gives lone 1 ms intervals, never two in a row, and a mouse
// above 1,000 Hz moved slowly gives 1 ms intervals (two polls of 2,000 Hz)
// but seldom many in a row. Whole milliseconds of a slowly moved 1,000 Hz
// mouse are no different from those; the reports file tells them apart.
inline constexpr double kLogLeastOnePollPairs = 0.5;
// A mouse that reports in every poll keeps the running count of records
// in a stretch of movement within this many records of its mean rate:
// only the polls on the edges of milliseconds cross them with jitter.
inline constexpr double kLogCountSlack = 2.0;
// The stretches of movement the records per millisecond are taken over
// are at least this many milliseconds long, and hold more than this many
// records a millisecond on average: at 1,000 Hz and below a millisecond
// holds one report at most.
inline constexpr std::size_t kLogLeastStretchTicks = 20;
inline constexpr double kLogLeastRecordsPerMs = 1.5;

// What the estimate could say.
enum class PeriodVerdict {
    measured,          // period_us holds the period
    too_few,           // too few moving intervals to tell
    no_fit,            // no period fits nearly every moving interval
    log_cannot_tell,   // a mouse log's whole milliseconds cannot show it;
                       // the reports file of the recording can
    clock_too_coarse,  // the stamps are on a clock's ticks that many
                       // reports share: no mouse rate shows through them
    merged,            // a log whose reports file says it was recorded
                       // with --merge: its records are not the reports
};

// The verdict as the JSON form names it: "measured", "too_few", "no_fit",
// "log_cannot_tell", "clock_too_coarse", "merged".
const char* period_verdict_name(PeriodVerdict verdict);

struct PollingPeriod {
    PeriodVerdict verdict;
    std::optional<double> period_us;                    // measured only
    std::optional<double> rate_hz;                      // 1e6 / period_us
    double fit;                                         // share of moving intervals, 0 to 1,
                                                        // within fit_tolerance_us of a whole
                                                        // multiple of the period; 0 unless measured
    std::uint32_t intervals;                            // moving intervals it was taken from
    std::optional<std::uint32_t> nearest_standard_hz;   // only where the band, widened by
                                                        // kClockDriftPercent, holds its period
    // The step the stamps fall on: 1,000 for a log; for a reports file the
    // host's polls or the clock's ticks, empty where the stamps are finer
    // than their jitter.
    std::optional<double> grid_us;
    // Measured only: where the period lies, and the rates of the band's ends.
    std::optional<double> period_low_us;
    std::optional<double> period_high_us;
    std::optional<double> rate_low_hz;                  // 1e6 / period_high_us
    std::optional<double> rate_high_hz;                 // 1e6 / period_low_us
    std::optional<double> fit_tolerance_us;             // measured over intervals; empty for a
                                                        // log's count of records per millisecond
    // A reports file's measured period: the standard deviation of d - k P
    // over the intervals that fit, and the largest |d - k P|.
    std::optional<double> jitter_us;
    std::optional<double> jitter_max_us;
    // Measured only: the nearest standard rate by ratio, and how far off it
    // the rate is, in percent.
    std::optional<std::uint32_t> closest_standard_hz;
    std::optional<double> closest_standard_off_percent;
    // The period is the spacing of the mouse's own schedule on the grid:
    // a late report is followed by an early one.
    bool schedule = false;
};

// Whether polling holds the figures of a period: measured, or the verdict
// merged of a log with the figures its reports file measured.
inline bool has_period(const PollingPeriod& polling) {
    return polling.period_us.has_value() &&
           (polling.verdict == PeriodVerdict::measured || polling.verdict == PeriodVerdict::merged);
}

// How far a moving interval of d_us (1 to kLongestMovingIntervalUs) is off
// its nearest whole multiple k >= 1 of period_us: d - k P in microseconds,
// the rule that jitter_us and jitter_max_us are taken by (over the
// intervals within fit_tolerance_us). An interval shorter than half the
// period is off P itself.
double period_deviation_us(std::int32_t d_us, double period_us);

// The report times of a stream given in pieces, in the order they came,
// kept only as far as the estimate below needs them: each moving interval
// that it takes, in the runs they come in (4 bytes each), and the stamps
// themselves only while every one is a whole millisecond (the millisecond
// rules read those). The estimate is the same as over all the times at
// once, to the last bit.
class PeriodIntervals {
public:
    PeriodIntervals();
    ~PeriodIntervals();
    PeriodIntervals(PeriodIntervals&&) noexcept;
    PeriodIntervals& operator=(PeriodIntervals&&) noexcept;
    // Room for the intervals of this many stamps, reserved and not yet
    // touched, so that they are never copied while they grow.
    void reserve(std::size_t stamps);
    // The next reports' times, or the next count times.
    void add(std::span<const Report> reports);
    void add(const std::int64_t* times_us, std::size_t count);
    // The estimate, after the last times: once.
    PollingPeriod finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The period from report times in microseconds, in the order the reports
// came (steps back and intervals over kLongestMovingIntervalUs left out;
// intervals of 0, reports that share one stamp as a batch does, are no
// interval of the mouse and are left out too, with the intervals into and
// out of such a batch).
PollingPeriod estimate_polling_period(const std::int64_t* times_us, std::size_t count);
// The same over the times of a reports file's reports.
PollingPeriod estimate_polling_period(std::span<const Report> reports);

// What the whole milliseconds of a mouse log can tell of the period:
// whole-millisecond periods up to 1,000 Hz, and above that the rate from
// the records per millisecond where every poll carries movement (8 records
// in each millisecond is 8,000 Hz); log_cannot_tell otherwise.
PollingPeriod estimate_polling_period(const MouseLog& log);

}  // namespace mousewav
