/*
 * Turns the computed figures of a log into JSON text. json_object builds the ordered object,
 * taking its nested parts from axis_json and or_null; json_text indents an object and ends it with
 * a line break; format_json chains the two. Callers that want to extend the object take it from
 * json_object and pass the result to json_text, so both routes give the same layout.
 */
#include "report/json_form.h"

#include <nlohmann/json.hpp>

namespace mousewav {
namespace {

// ordered_json keeps the keys in the order written here.
using json = nlohmann::ordered_json;

// Both branches are wrapped in json because the conditional operator needs one common type. An
// empty optional becomes null, so a reader can tell unknown from a measured 0.
template <typename T>
json or_null(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json axis_json(const AxisFigures& axis) {
    return json{{"sum", axis.sum}, {"min", axis.min}, {"max", axis.max}};
}

}  // namespace

nlohmann::ordered_json json_object(const LogFigures& figures, const std::string& file) {
    const IntervalFigures& moving = figures.interval_ms;
    json histogram = json::array();
    for (std::uint32_t count : figures.histogram_ms) histogram.push_back(count);
    // The library turns a braced list into an object when every element is a pair that starts with
    // a string; an element of another shape would make the whole list an array.
    return json{
        {"file", file},
        {"records", figures.records},
        {"last_time_ms", figures.last_time_ms},
        {"polling_interval_ms", figures.polling_interval_ms},
        {"histogram_ms", histogram},
        {"longer", figures.longer},
        {"steps_back", figures.steps_back},
        {"rests", figures.rests},
        {"longest_interval_ms", figures.longest_interval_ms},
        {"interval_ms",
         {{"mean", or_null(moving.mean)},
          {"stdev", or_null(moving.stdev)},
          {"median", or_null(moving.median)},
          {"p95", or_null(moving.p95)},
          {"p99", or_null(moving.p99)}}},
        {"reports_per_second", or_null(figures.reports_per_second)},
        {"nearest_standard_hz", or_null(figures.nearest_standard_hz)},
        {"vx", axis_json(figures.vx)},
        {"vy", axis_json(figures.vy)},
    };
}

std::string json_text(const nlohmann::ordered_json& value) {
    // With the library's default strict handler, a file name that is not valid UTF-8 would make
    // dump throw.
    return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string format_json(const LogFigures& figures, const std::string& file) {
    return json_text(json_object(figures, file));
}

}  // namespace mousewav
