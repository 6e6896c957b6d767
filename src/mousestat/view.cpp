#include "mousestat/view.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace mousewav {

std::vector<InputView> view_inputs(std::vector<Input> inputs, std::uint32_t window_ms,
                                   const SpeedPlot& plot) {
    std::vector<InputView> views;
    views.reserve(inputs.size());
    // The shared bins: from the least to the greatest of the intervals'
    // range, of the finest stamps, on the first period of those stamps.
    std::int64_t finest_us = INT64_MAX;
    for (const Input& input : inputs) finest_us = std::min(finest_us, input.stream().resolution_us);
    BinsFrom shared_from{};
    for (Input& input : inputs) {
        InputView view;
        view.figures = compute_figures(input, window_ms, plot, &view.movement);
        // The log as loaded is read by the figures alone, unless its records
        // were walked in pieces for a page, which walks them again: its
        // memory goes back before the forms are written.
        if (!input.motions.empty() || !plot.drawn) input.log.reset();
        view.input = std::move(input);
        const BinsFrom own = bins_from(view.figures);
        if (own.least_us) {
            shared_from.least_us = std::min(shared_from.least_us.value_or(INT64_MAX), *own.least_us);
        }
        if (own.p99_us) shared_from.p99_us = std::max(shared_from.p99_us.value_or(0), *own.p99_us);
        if (!shared_from.period_us && view.figures.resolution_us == finest_us) {
            shared_from.period_us = own.period_us;
        }
        views.push_back(std::move(view));
    }
    const IntervalHistogram shared = histogram_bins(shared_from, finest_us);
    for (InputView& view : views) {
        const IntervalHistogram& own = view.figures.histogram;
        if (own.start_us == shared.start_us && own.bin_width_us == shared.bin_width_us &&
            own.counts.size() == shared.counts.size()) {
            view.shared_histogram = own;
        } else {
            view.shared_histogram = shared;
            count_input_intervals(view.input, view.shared_histogram);
        }
    }
    return views;
}

}  // namespace mousewav
