#include "mousestat/forms/json_form.h"

#include <nlohmann/json.hpp>

#include "mouse_log/reports_file.h"

namespace mousewav {
namespace {

// ordered_json keeps the keys in the order written here.
using json = nlohmann::ordered_json;

json axis_json(const AxisFigures& axis) {
    return json{{"sum", axis.sum}, {"min", axis.min}, {"max", axis.max}};
}

json axis_json(const MovementFigures& axis) {
    return json{{"sum", or_null(axis.sum)}, {"min", axis.min}, {"max", axis.max}};
}

json log_json(const LogFigures& figures, const std::string& file) {
    const IntervalFigures& moving = figures.interval_ms;
    json histogram = json::array();
    for (std::uint32_t count : figures.histogram_ms) histogram.push_back(count);
    return {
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

// Every key the format names, null where the file leaves it out or empty,
// then any other key in file order; the first of a repeated key counts.
json metadata_json(const ReportsMetadata& metadata) {
    json object = json::object();
    for (const char* key : kReportsKeys) {
        const std::string value = metadata.value(key);
        object[key] = value.empty() ? json(nullptr) : json(value);
    }
    for (const auto& [key, value] : metadata.values) {
        if (!object.contains(key)) object[key] = value.empty() ? json(nullptr) : json(value);
    }
    return object;
}

json reports_json(const ReportsFigures& figures, const std::string& file) {
    const MicrosecondFigures& moving = figures.interval_us;
    const IntervalHistogram& histogram = figures.histogram;
    return {
        {"file", file},
        {"format_version", figures.metadata.version},
        {"reports", figures.reports},
        {"first_time_us", figures.first_time_us},
        {"last_time_us", figures.last_time_us},
        {"intervals", figures.intervals},
        {"shared_stamps", figures.shared_stamps},
        {"steps_back", figures.steps_back},
        {"rests", figures.rests},
        {"longest_interval_us", figures.longest_interval_us},
        {"interval_us",
         {{"count", moving.count},
          {"mean", or_null(moving.mean)},
          {"stdev", or_null(moving.stdev)},
          {"median", or_null(moving.median)},
          {"p95", or_null(moving.p95)},
          {"p99", or_null(moving.p99)},
          {"min", or_null(moving.min)},
          {"max", or_null(moving.max)}}},
        {"reports_per_second", or_null(figures.reports_per_second)},
        {"histogram_us",
         {{"start_us", histogram.start_us},
          {"bin_width_us", histogram.bin_width_us},
          {"counts", histogram.counts},
          {"longer_from_us", histogram.end_us()},
          {"longer", histogram.longer},
          {"shared_stamps", histogram.shared_stamps}}},
        {"vx", axis_json(figures.vx)},
        {"vy", axis_json(figures.vy)},
        {kDroppedGapsKey, or_null(figures.dropped_gaps)},
        {kBatchedKey, or_null(figures.batched)},
        {"gaps_at_us", figures.metadata.gaps_at_us},
        {"metadata", metadata_json(figures.metadata)},
    };
}

}  // namespace

nlohmann::ordered_json polling_json(const PollingPeriod& polling) {
    const bool measured = polling.verdict == PeriodVerdict::measured;
    return {
        {"period_us", measured ? or_null(polling.period_us) : json(nullptr)},
        {"rate_hz", measured ? or_null(polling.rate_hz) : json(nullptr)},
        {"fit", measured ? json(polling.fit) : json(nullptr)},
        {"nearest_standard_hz", measured ? or_null(polling.nearest_standard_hz) : json(nullptr)},
        {"intervals", polling.intervals},
        {"verdict", period_verdict_name(polling.verdict)},
    };
}

nlohmann::ordered_json json_object(const InputFigures& figures, const std::string& file) {
    json object = figures.log ? log_json(*figures.log, file) : reports_json(*figures.reports, file);
    object["kind"] = figures.log ? "mouse_log" : "reports_file";
    object["polling"] = polling_json(figures.polling);
    return object;
}

std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string format_json(const InputFigures& figures, const std::string& file) {
    return json_text(json_object(figures, file));
}

}  // namespace mousewav
