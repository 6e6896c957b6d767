/*
 * Turns one set of movement figures into summary rows, notes and a JSON object, in counts first
 * and in other units where the CPI is known. Without a CPI the rows leave out the lines in metres
 * and inches, whereas the JSON keeps its keys and sets them to null. Both get their speeds in
 * metres through in_metres, which passes a missing figure on as missing.
 */
#include "mousestat/forms/movement_form.h"

#include "mousestat/forms/json_form.h"

namespace mousewav {
namespace {

using json = nlohmann::ordered_json;

// Needs both the figure and the CPI. A plain double such as distance_counts converts to an
// optional that holds a value.
std::optional<double> in_metres(const std::optional<double>& counts,
                                const std::optional<std::uint32_t>& cpi) {
    if (!counts || !cpi) return std::nullopt;
    return counts_to_metres(*counts, *cpi);
}

}  // namespace

std::vector<SummaryRow> movement_rows(const MotionFigures& figures,
                                      const std::optional<std::uint32_t>& cpi) {
    const std::string window = decimal(std::int64_t{figures.window_ms}) + " ms";
    std::vector<SummaryRow> rows{
        {"path length (counts)", decimal(figures.distance_counts, 1)},
        {"speed window", window},
        {"peak speed (counts/s)", optional_decimal(figures.peak_counts_per_s, 1)},
        {"mean speed (counts/s)", optional_decimal(figures.mean_counts_per_s, 1)},
        {"net x, right (counts)",
         figures.net_x_counts ? decimal(*figures.net_x_counts) : kUnknownText},
        {"net y, down (counts)",
         figures.net_y_counts ? decimal(*figures.net_y_counts) : kUnknownText},
    };
    // Past this line *cpi is read without a check, in the lambda as well.
    if (!cpi) return rows;
    // At 800 CPI, 1600 counts/s are 1600 / 800 = 2 in/s, and 2 * 0.0254 = 0.0508 m/s, shown as
    // 0.051.
    const auto inches = [&cpi](const std::optional<double>& counts) -> std::optional<double> {
        if (!counts) return std::nullopt;
        return *counts / static_cast<double>(*cpi);
    };
    rows.insert(rows.end(), {
        {"CPI (counts per inch)", decimal(std::int64_t{*cpi})},
        {"path length (m)", decimal(counts_to_metres(figures.distance_counts, *cpi))},
        {"peak speed (m/s)", optional_decimal(in_metres(figures.peak_counts_per_s, cpi), 3)},
        {"peak speed (in/s)", optional_decimal(inches(figures.peak_counts_per_s), 1)},
        {"mean speed (m/s)", optional_decimal(in_metres(figures.mean_counts_per_s, cpi), 3)},
        {"mean speed (in/s)", optional_decimal(inches(figures.mean_counts_per_s), 1)},
    });
    return rows;
}

std::vector<std::string> movement_notes(const std::optional<std::uint32_t>& cpi) {
    // An empty list adds nothing where a caller loops over the notes.
    if (cpi) return {};
    return {"Lengths and speeds are in counts of the sensor. Give the mouse's CPI (or DPI) as it "
            "is set, --cpi N, to have them in metres as well: metres = counts / CPI * 0.0254."};
}

json movement_json(const MotionFigures& figures, const std::optional<std::uint32_t>& cpi) {
    // The net counts are tested one axis at a time, since each has an optional of its own.
    return json{
        {"window_ms", figures.window_ms},
        {"distance_counts", figures.distance_counts},
        {"peak_counts_per_s", or_null(figures.peak_counts_per_s)},
        {"mean_counts_per_s", or_null(figures.mean_counts_per_s)},
        {"net_x_counts", figures.net_x_counts ? json(*figures.net_x_counts) : json(nullptr)},
        {"net_y_counts", figures.net_y_counts ? json(*figures.net_y_counts) : json(nullptr)},
        {"cpi", cpi ? json(*cpi) : json(nullptr)},
        {"distance_m", or_null(in_metres(figures.distance_counts, cpi))},
        {"peak_m_per_s", or_null(in_metres(figures.peak_counts_per_s, cpi))},
        {"mean_m_per_s", or_null(in_metres(figures.mean_counts_per_s, cpi))},
    };
}

}  // namespace mousewav
