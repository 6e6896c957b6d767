// How the mouse moved: the length of its path, its speed and where it
// ended, from the reports of either kind of input (a log's record at t ms is
// a report at t * 1000 us).
//
// A report that ends a moving interval (0 to 100 ms after the report before
// it, no step back) moved its length sqrt(dx^2 + dy^2) in that interval. The
// speed at such a report is the length of the moving reports whose times lie
// in the window (t - window, t], divided by the sum of their intervals; a
// rest is not a moving interval, so it lowers no speed, and the report after
// it (whose movement took an unknown part of the rest) is left out of the
// speeds, as is the first report, and so are the reports that share their
// stamp (a batch, or records of one millisecond). Their lengths still count
// in the distance.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mousestat/figures/time_columns.h"
#include "mousestat/stream.h"

namespace mousewav {

inline constexpr std::uint32_t kDefaultWindowMs = 10;
inline constexpr std::uint32_t kLongestWindowMs = 60'000;
inline constexpr double kMetresPerInch = 0.0254;

// The speed at one report.
struct SpeedSample {
    std::int64_t time_us;
    double counts_per_s;
};

// An allocator that leaves an element made without a value unwritten, as
// a plain array's would be: the walk sizes its moving reports once for the
// most it can give and then writes each in its place, so that no page is
// zeroed before it is written and the walk's loop calls no function (around
// a call the loop's values would go to the stack and back).
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template <class U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// The least and the greatest speed at the reports whose times fall in one
// column of the speed plot. A column without a speed holds +inf and -inf,
// its least above its greatest, so that a speed is added to it with no
// test of whether it is the column's first.
struct SpeedBand {
    double least = std::numeric_limits<double>::infinity();
    double greatest = -std::numeric_limits<double>::infinity();
    bool holds_speeds() const { return least <= greatest; }
};

struct MotionFigures {
    std::uint32_t window_ms;
    double distance_counts;                    // the path's length, every report
    std::optional<double> peak_counts_per_s;   // empty without a moving interval of time
    std::optional<double> mean_counts_per_s;   // moving length over moving time
    std::optional<std::int64_t> net_x_counts;  // the sum of dx, right positive; empty
    std::optional<std::int64_t> net_y_counts;  // the sum of dy, down positive; when it
                                               // does not fit 64 bits
    // Where the page is drawn: the times of its plots over time, from the
    // stretch's start, or else from 0 (or an earlier stamp), to the
    // greatest stamp, so that each input's panel spans its own recording;
    // and the speed plot's kPlotColumns columns over them. Else the span is
    // empty and there are no columns.
    TimeSpan plot_span{};
    std::vector<SpeedBand> speed_bands;
};

// Whether the walk is made for the page, which draws the speed at each
// report, as the least and the greatest speed of each column of its plot;
// without it only their peak and mean are kept, which the other forms
// show. from_ms is where the page's plots over time begin: the stretch's
// start, where it has one.
struct SpeedPlot {
    bool drawn = false;
    std::optional<std::int64_t> from_ms;
};

// What one walk over a stream gives: its movement, and what the figures
// (figures.h) count of its intervals and its axes. An interval is moving,
// a shared stamp or a rest as is_moving_interval and figures.h say.
struct StreamWalk {
    MotionFigures movement;
    std::int64_t least_dx = 0;
    std::int64_t greatest_dx = 0;
    std::int64_t least_dy = 0;
    std::int64_t greatest_dy = 0;
    // Slot d counts the moving intervals of d ticks, as far as the longest
    // of them: the slots past it would all be 0.
    std::vector<std::uint32_t> slots;
    std::uint32_t steps_back = 0;
    std::uint32_t shared_stamps = 0;   // intervals of 0 that are no moving interval
    std::uint32_t rests = 0;           // intervals longer than a moving one
    std::uint64_t longest_interval = 0;  // in ticks
    // Whether every interval is a whole number of ticks.
    bool whole_ticks = true;
    // The length of each rest in ticks, in file order, where the walk was
    // made in pieces (PieceWalk), which cannot walk the reports again for
    // the histogram; else empty.
    std::vector<std::uint64_t> rest_ticks;
};

// The walk over stream, with speeds over a window of window_ms.
StreamWalk walk_stream(const Stream& stream, std::uint32_t window_ms, const SpeedPlot& plot);

// The walk of walk_stream over a stream given in pieces, one after another
// in file order, that are dropped once walked: the same walk to the last
// bit, with the length of each rest, as long as the stream does not step
// back. A stream that steps back is walked again in time order for its
// speeds, which needs every report: stepped_back() says so, and the whole
// stream must then be walked by walk_stream. The speeds go to the speed
// plot's columns where plot says it is drawn, which needs the first and
// the last stamp of the stream (stamps) before its first piece.
class PieceWalk {
public:
    PieceWalk(std::int64_t resolution_us, std::uint32_t window_ms, const SpeedPlot& plot = {},
              const TimeSpan& stamps = {});
    ~PieceWalk();
    PieceWalk(PieceWalk&&) noexcept;
    PieceWalk& operator=(PieceWalk&&) noexcept;
    void add(std::span<const Report> piece);
    bool stepped_back() const;
    // The walk, after the last piece: once, where it did not step back.
    StreamWalk finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The movement of stream with a window of window_ms.
MotionFigures compute_movement(const Stream& stream, std::uint32_t window_ms,
                               const SpeedPlot& plot = {});

// The speed at each report of stream that has one, in time order, as the
// walk made for the page gives them to the speed plot's columns: what the
// columns are made of, for the tests of the speeds, which nothing else
// keeps.
std::vector<SpeedSample> speeds_at_reports(const Stream& stream, std::uint32_t window_ms);

// counts at cpi counts per inch, in metres.
double counts_to_metres(double counts, std::uint32_t cpi);

}  // namespace mousewav
