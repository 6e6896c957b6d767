#include "mousestat/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/command_line.h"
#include "cli/display.h"
#include "cli/outputs.h"
#include "platform/platform.h"
#include "mousestat/forms/columns.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/figures/figures.h"
#include "mousestat/page/page.h"
#include "mousestat/input.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/stretch.h"
#include "mousestat/forms/text_form.h"

namespace mousewav {
namespace {

struct Options {
    std::vector<std::string> inputs;  // 1 to kMaxInputs names
    bool json = false;
    std::string csv;
    std::string html;
    bool wants_csv = false;
    bool wants_html = false;
    std::uint32_t window_ms = kDefaultWindowMs;
    std::optional<std::uint32_t> cpi;
    Stretch stretch;
};

// One input as the forms show it: what it holds (cut to the stretch) and
// its figures.
struct InputReport {
    Input input;
    InputFigures figures;
    MotionFigures movement;
};

std::string prefixed(const std::string& text) { return std::string(kMousestatName) + ": " + text; }

void say(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The outputs asked for, checked and refused before anything is written:
// a name no output may take (exit 1) or one that reaches an input or the
// other output, by file identity (a usage error). Empty when all is well.
struct OutputPlan {
    Output csv{{}, "--csv"};
    Output html{{}, "--html"};
    std::vector<Output*> outputs;
};

std::string plan_outputs(const Options& options, OutputPlan& plan, int& exit_code) {
    plan.csv.name = options.csv;
    plan.html.name = options.html;
    if (options.wants_csv) plan.outputs.push_back(&plan.csv);
    if (options.wants_html) plan.outputs.push_back(&plan.html);
    const OutputRules rules{true, false, {}};
    exit_code = kMousestatFailure;
    for (Output* output : plan.outputs) {
        if (std::string refusal = examine_output(*output, rules); !refusal.empty()) return refusal;
    }
    exit_code = kUsageExitCode;
    return identity_clash({plan.outputs.begin(), plan.outputs.end()}, options.inputs);
}

bool writes_standard_output(const OutputPlan& plan) {
    for (const Output* output : plan.outputs) {
        if (output->way == OutputWay::standard_output) return true;
    }
    return false;
}

std::vector<SummaryRow> movement_and_stretch_rows(const InputReport& report,
                                                  const Options& options) {
    std::vector<SummaryRow> rows;
    if (!options.stretch.whole()) rows.push_back({"stretch", stretch_text(options.stretch)});
    const std::vector<SummaryRow> movement = movement_rows(report.movement, options.cpi);
    rows.insert(rows.end(), movement.begin(), movement.end());
    return rows;
}

// The summary's rows of one input, then its movement's.
std::vector<SummaryRow> all_rows(const InputReport& report, const Options& options) {
    std::vector<SummaryRow> rows = summary_rows(report.figures);
    const std::vector<SummaryRow> more = movement_and_stretch_rows(report, options);
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

std::string page_text(const std::vector<InputReport>& reports, const Options& options) {
    std::vector<PageInput> inputs;
    for (const InputReport& report : reports) {
        inputs.push_back(PageInput{report.input.name, report.input.kind, &report.input.motions,
                                   all_rows(report, options), summary_notes(report.figures),
                                   &report.movement});
    }
    return format_html(inputs, PageOptions{options.cpi, options.stretch, movement_notes(options.cpi)});
}

// Writes the files asked for, both in full before either is put in place.
bool write_files(const Options& options, const std::vector<InputReport>& reports,
                 OutputPlan& plan, std::string& error) {
    std::vector<std::string> texts;
    if (options.wants_csv) texts.push_back(format_csv(reports[0].input));
    if (options.wants_html) texts.push_back(page_text(reports, options));
    if (std::string failure = create_temporaries(plan.outputs); !failure.empty()) {
        error = prefixed(failure + "\n");
        return false;
    }
    const FinishResult finished =
        finish_outputs(plan.outputs, {texts.begin(), texts.end()}, platform::Existing::replace,
                       platform::Durability::normal, Unplaced::discard);
    if (finished.failed >= 0) error = prefixed(finished.message + "\n");
    return finished.failed < 0;
}

std::string input_heading(const Input& input) { return printable(input.name); }

nlohmann::ordered_json input_json(const InputReport& report, const Options& options) {
    nlohmann::ordered_json object = json_object(report.figures, report.input.name);
    object["movement"] = movement_json(report.movement, options.cpi);
    return object;
}

std::string shown_text(const std::vector<InputReport>& reports, const Options& options) {
    if (options.json) {
        if (reports.size() == 1) return json_text(input_json(reports[0], options));
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const InputReport& report : reports) array.push_back(input_json(report, options));
        return json_text(array);
    }
    if (reports.size() == 1) {
        const InputReport& report = reports[0];
        return format_text(report.figures, report.input.name,
                           movement_and_stretch_rows(report, options),
                           movement_notes(options.cpi));
    }
    std::vector<Column> columns;
    for (const InputReport& report : reports) {
        columns.push_back(Column{input_heading(report.input), all_rows(report, options),
                                 summary_notes(report.figures), histogram_bars(report.figures)});
    }
    std::string text = format_text_columns(columns);
    for (const std::string& note : movement_notes(options.cpi)) text += "\n" + note + "\n";
    return text;
}

}  // namespace

int run_mousestat(int argc, const char* const* argv) {
    Options options;
    CLI::App app{"Shows what a mouse log (\"mouse.bin\", as mousewav reads it), or the reports "
                 "file beside it, says about the mouse: polling, intervals, rests, movement and "
                 "speed. A summary on standard output by default; up to four inputs side by "
                 "side."};
    app.add_option("IN", options.inputs,
                   "The mouse logs or reports files to read, 1 to 4 (default: mouse.bin)");
    app.add_flag("-j,--json", options.json,
                 "Show the figures as one JSON object instead (an array of them for several "
                 "inputs)");
    CLI::Option* csv = app.add_option("--csv", options.csv,
                                      "Also write one row per record to FILE (one input only)")
                           ->option_text("FILE");
    CLI::Option* html = app.add_option("--html", options.html,
                                       "Also write a page of plots to FILE")
                            ->option_text("FILE");
    app.add_option("--window", options.window_ms,
                   "The window of the speed figures, in ms (default 10)")
        ->option_text("MS")
        ->check(CLI::Range(1u, kLongestWindowMs));
    std::uint32_t cpi = 0;
    CLI::Option* cpi_option =
        app.add_option("--cpi,--dpi", cpi,
                       "The mouse's counts per inch, as it is set: lengths and speeds in metres "
                       "too")
            ->option_text("N")
            ->check(CLI::Range(1u, kMaxCpi));
    std::int64_t from_ms = 0;
    std::int64_t to_ms = 0;
    CLI::Option* from = app.add_option("--from", from_ms,
                                       "Read only from this time on, in ms (included)")
                            ->option_text("MS")
                            ->check(CLI::Range(-kLongestStretchMs, kLongestStretchMs));
    CLI::Option* to = app.add_option("--to", to_ms, "Read only up to this time, in ms (excluded)")
                          ->option_text("MS")
                          ->check(CLI::Range(-kLongestStretchMs, kLongestStretchMs));
    const CommandLine command = parse_command_line(app, kMousestatName, argc, argv);
    if (!command.proceed) {
        say(command.text, command.exit_code == 0 ? stdout : stderr);
        return command.exit_code;
    }
    options.wants_csv = csv->count() > 0;
    options.wants_html = html->count() > 0;
    if (cpi_option->count() > 0) options.cpi = cpi;
    if (from->count() > 0) options.stretch.from_ms = from_ms;
    if (to->count() > 0) options.stretch.to_ms = to_ms;
    if (options.inputs.empty()) options.inputs.push_back(kMouseLogName);
    std::string usage_error;
    if (options.inputs.size() > kMaxInputs) {
        usage_error = "at most " + std::to_string(kMaxInputs) + " inputs, not " +
                      std::to_string(options.inputs.size());
    } else if (options.wants_csv && options.inputs.size() > 1) {
        usage_error = "--csv writes the rows of one input; " +
                      std::to_string(options.inputs.size()) + " inputs are given";
    } else if (options.stretch.from_ms && options.stretch.to_ms &&
               *options.stretch.from_ms >= *options.stretch.to_ms) {
        usage_error = "--from " + std::to_string(from_ms) + " must come before --to " +
                      std::to_string(to_ms);
    }
    if (!usage_error.empty()) {
        say(usage_error_text(kMousestatName, usage_error), stderr);
        return kUsageExitCode;
    }
    OutputPlan plan;
    int refusal_code = 0;
    if (const std::string refusal = plan_outputs(options, plan, refusal_code); !refusal.empty()) {
        say(refusal_code == kUsageExitCode ? usage_error_text(kMousestatName, refusal)
                                           : prefixed(refusal + "\n"),
            stderr);
        return refusal_code;
    }

    std::vector<InputReport> reports(options.inputs.size());
    for (std::size_t k = 0; k < reports.size(); ++k) {
        InputReport& report = reports[k];
        const std::string& name = options.inputs[k];
        if (const std::string error = load_input(name, report.input); !error.empty()) {
            say(error, stderr);
            return kMousestatFailure;
        }
        const bool log = report.input.kind == InputKind::mouse_log;
        if (log) say(partial_record_message(*report.input.log, name), stderr);
        if (!cut_to_stretch(report.input, options.stretch)) {
            say(prefixed(printable(name) + (log ? ": no record " : ": no report ") +
                         stretch_text(options.stretch) + "\n"),
                stderr);
            return kMousestatFailure;
        }
        report.figures = compute_input_figures(report.input);
        report.movement = compute_movement(report.input.motions, options.window_ms);
    }

    std::string write_error;
    if (!write_files(options, reports, plan, write_error)) {
        say(write_error, stderr);
        return kMousestatFailure;
    }
    // The standard output carries a file: no summary to mix into it.
    if (writes_standard_output(plan)) return 0;

    const std::string shown = shown_text(reports, options);
    errno = 0;
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() ||
        std::fflush(stdout) != 0) {
        say(prefixed(std::string("cannot write to standard output: ") +
                     (errno != 0 ? std::strerror(errno) : "write failed") + "\n"),
            stderr);
        return kMousestatFailure;
    }
    return 0;
}

}  // namespace mousewav
