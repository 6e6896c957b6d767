/*
 * Builds the JSON form as a tree of ordered objects and then writes it out as text. format_json
 * calls input_json for each view, which takes the keys of the input's kind from log_json or
 * reports_json and appends the kind, the polling and the movement. The movement object comes from
 * movement_form.cpp, which in turn uses or_null from json_form.h, so an unknown figure is null in
 * both. Keys come out in the order in which the code adds them, so moving a line here moves a key
 * in the output.
 */
#include "mousestat/forms/json_form.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "mousestat/forms/movement_form.h"
#include "mouse_log/reports_file.h"

namespace mousewav {
namespace {

// ordered_json keeps the keys in the order written here.
using json = nlohmann::ordered_json;

// The sum alone can be missing, where the total does not fit 64 bits; min and max are plain
// numbers.
json axis_json(const AxisFigures& axis) {
    return json{{"sum", or_null(axis.sum)}, {"min", axis.min}, {"max", axis.max}};
}

// The keys a log's object always had, in whole milliseconds.
json log_json(const Figures& figures, const std::string& file) {
    const MovingIntervals& moving = figures.moving;
    // A braced list of pairs that begin with a string becomes an object, so the nested braces of
    // interval_ms make an object too.
    return {
        {"file", file},
        {"records", figures.reports},
        {"last_time_ms", figures.last_time},
        {"polling_interval_ms", or_null(figures.mousewav_interval_ms)},
        {"histogram_ms", figures.histogram.counts},
        {"longer", figures.histogram.longer},
        {"steps_back", figures.steps_back},
        {"rests", figures.rests},
        {"longest_interval_ms", figures.longest_interval},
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
    // An explicit object, since get_ref below throws on a value of another type, such as null.
    json object = json::object();
    for (const char* key : kReportsKeys) {
        const std::string value = metadata.value(key);
        object[key] = value.empty() ? json(nullptr) : json(value);
    }
    // The keys already in, looked up in a set, and a new one added at the
    // end of the object's pairs: the object's own look-up and insertion
    // walk its keys, which would take time with the square of their count.
    std::set<std::string_view> seen(std::begin(kReportsKeys), std::end(kReportsKeys));
    // ordered_json keeps its pairs in a vector that object_t derives from, and the cast reaches
    // that vector's own emplace_back, which does not search for the key first.
    auto& pairs = static_cast<json::object_t::Container&>(object.get_ref<json::object_t&>());
    for (const auto& [key, value] : metadata.values) {
        // insert reports false for a key already seen, so a repeated key is not written again. The
        // set holds views into the strings of metadata, which stay unchanged while it is in use.
        if (seen.insert(key).second) pairs.emplace_back(key, value.empty() ? json(nullptr) : json(value));
    }
    return object;
}

// A reports file's jitter in its bins, or null.
json jitter_json(const std::optional<JitterHistogram>& jitter) {
    if (!jitter) return nullptr;
    return {{"period_us", jitter->period_us},
            {"start_us", jitter->start_us},
            {"bin_width_us", jitter->bin_width_us},
            {"counts", jitter->counts},
            {"below", jitter->below},
            {"above_from_us", jitter->end_us()},
            {"above", jitter->above}};
}

// A reports file's keys, in microseconds, and what its head says.
json reports_json(const Figures& figures, const ReportsMetadata& metadata, const std::string& file) {
    const MovingIntervals& moving = figures.moving;
    const IntervalHistogram& histogram = figures.histogram;
    return {
        {"file", file},
        {"format_version", metadata.version},
        {"reports", figures.reports},
        {"first_time_us", figures.first_time},
        {"last_time_us", figures.last_time},
        {"intervals", figures.intervals},
        {"shared_stamps", figures.shared_stamps},
        {"steps_back", figures.steps_back},
        {"rests", figures.rests},
        {"longest_interval_us", figures.longest_interval},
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
        {"jitter_histogram_us", jitter_json(figures.jitter)},
        {"vx", axis_json(figures.vx)},
        {"vy", axis_json(figures.vy)},
        {kDroppedGapsKey, or_null(figures.dropped_gaps)},
        {kBatchedKey, or_null(figures.batched)},
        {"gaps_at_us", metadata.gaps_at_us},
        {"metadata", metadata_json(metadata)},
    };
}

// One input's object: its kind's keys, then its kind ("mouse_log" or
// "reports_file": its name with an underscore), the polling period and the
// movement.
json input_json(const InputView& view, const FormOptions& options) {
    const Input& input = view.input;
    json object = input.kind == InputKind::mouse_log
                      ? log_json(view.figures, input.name)
                      : reports_json(view.figures, input.metadata, input.name);
    // A log names the reports file found beside it, or null; the object of a reports file has no
    // such key.
    if (input.kind == InputKind::mouse_log) {
        object["reports_file"] = input.beside ? json(input.beside->name) : json(nullptr);
    }
    // A copy of the name, because the space in it is replaced in place: "mouse log" becomes
    // "mouse_log".
    std::string kind = names_of(input.kind).kind;
    std::replace(kind.begin(), kind.end(), ' ', '_');
    object["kind"] = kind;
    object["polling"] = polling_json(view.figures.polling, polling_source(view));
    object["movement"] = movement_json(view.movement, options.cpi);
    return object;
}

}  // namespace

nlohmann::ordered_json polling_json(const PollingPeriod& polling, const std::string& source) {
    // One test decides for the figures that rest on a period: without one they are null even where
    // the estimate left a value in them. The grid, the number of intervals and the verdict are
    // given either way, since they help to tell why there is no period.
    const bool measured = has_period(polling);
    const auto measured_only = [measured](const auto& value) {
        return measured ? or_null(value) : json(nullptr);
    };
    // A band needs both of its ends; with one of them missing the whole pair is null, not an array
    // with a null in it.
    const auto band = [measured](const std::optional<double>& low,
                                 const std::optional<double>& high) {
        return measured && low && high ? json::array({*low, *high}) : json(nullptr);
    };
    // Without a period, schedule is false where its neighbours are null, so it can be read as a
    // plain boolean.
    return {
        {"period_us", measured_only(polling.period_us)},
        {"period_band_us", band(polling.period_low_us, polling.period_high_us)},
        {"rate_hz", measured_only(polling.rate_hz)},
        {"rate_band_hz", band(polling.rate_low_hz, polling.rate_high_hz)},
        {"fit", measured ? json(polling.fit) : json(nullptr)},
        {"fit_tolerance_us", measured_only(polling.fit_tolerance_us)},
        {"nearest_standard_hz", measured_only(polling.nearest_standard_hz)},
        {"closest_standard_hz", measured_only(polling.closest_standard_hz)},
        {"closest_standard_off_percent", measured_only(polling.closest_standard_off_percent)},
        {"jitter_us", measured_only(polling.jitter_us)},
        {"jitter_max_us", measured_only(polling.jitter_max_us)},
        {"grid_us", or_null(polling.grid_us)},
        {"schedule", measured && polling.schedule},
        {"intervals", polling.intervals},
        {"verdict", period_verdict_name(polling.verdict)},
        {"source", source},
    };
}

std::string format_json(const std::vector<InputView>& views, const FormOptions& options) {
    // One input gives the object itself and not an array of one; no inputs give an empty array.
    if (views.size() == 1) return json_text(input_json(views[0], options));
    json array = json::array();
    for (const InputView& view : views) array.push_back(input_json(view, options));
    return json_text(array);
}

std::string json_text(const nlohmann::ordered_json& value) {
    // The third argument leaves UTF-8 text as it is instead of escaping it. The replace handler
    // matters because dump throws on invalid UTF-8 by default, and file names and metadata can
    // hold such bytes.
    return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace mousewav
