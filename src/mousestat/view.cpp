#include "mousestat/view.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace mousewav {

std::vector<InputView> view_inputs(std::vector<Input> inputs, std::uint32_t window_ms) {
    std::vector<InputView> views;
    views.reserve(inputs.size());
    std::int64_t finest_us = INT64_MAX;
    std::optional<std::int64_t> greatest_p99_us;
    for (Input& input : inputs) {
        InputView view;
        view.figures = compute_figures(input);
        view.movement = compute_movement(input.stream(), window_ms);
        view.input = std::move(input);
        const Figures& figures = view.figures;
        finest_us = std::min(finest_us, figures.resolution_us);
        if (figures.moving.p99) {
            greatest_p99_us =
                std::max(greatest_p99_us.value_or(0), *figures.moving.p99 * figures.resolution_us);
        }
        views.push_back(std::move(view));
    }
    const IntervalHistogram shared = histogram_bins(greatest_p99_us, finest_us);
    for (InputView& view : views) {
        const IntervalHistogram& own = view.figures.histogram;
        if (own.bin_width_us == shared.bin_width_us && own.counts.size() == shared.counts.size()) {
            view.shared_histogram = own;
        } else {
            view.shared_histogram = shared;
            count_intervals(view.input.stream(), view.shared_histogram);
        }
    }
    return views;
}

}  // namespace mousewav
