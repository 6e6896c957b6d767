// The movement figures in the forms: rows of the summary, notes, and the
// JSON object "movement". With the mouse's CPI (counts per inch) the
// lengths and speeds are given in metres too.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "mousestat/figures/movement.h"
#include "mousestat/forms/summary.h"

namespace mousewav {

std::vector<SummaryRow> movement_rows(const MotionFigures& figures,
                                      const std::optional<std::uint32_t>& cpi);

// Without the CPI, how to have metres; nothing with it.
std::vector<std::string> movement_notes(const std::optional<std::uint32_t>& cpi);

// The object, keys in a fixed order; the ones in metres are null without
// the CPI, the speeds null without a moving interval.
nlohmann::ordered_json movement_json(const MotionFigures& figures,
                                     const std::optional<std::uint32_t>& cpi);

}  // namespace mousewav
