#include "report/report_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "companion/command_line.h"
#include "companion/outputs.h"
#include "platform/platform.h"
#include "report/csv_form.h"
#include "report/figures.h"
#include "report/html_form.h"
#include "report/input.h"
#include "report/json_form.h"
#include "report/text_form.h"

namespace mousewav {
namespace {

struct Options {
    std::string log = kMouseLogName;
    bool json = false;
    std::string csv;
    std::string html;
    bool wants_csv = false;
    bool wants_html = false;
};

std::string prefixed(const std::string& text) { return std::string(kReportName) + ": " + text; }

void say(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The outputs asked for, checked and refused before anything is written:
// a name no output may take (exit 1) or one that reaches the log or the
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
    exit_code = kReportFailure;
    for (Output* output : plan.outputs) {
        if (std::string refusal = examine_output(*output, rules); !refusal.empty()) return refusal;
    }
    exit_code = kUsageExitCode;
    return identity_clash({plan.outputs.begin(), plan.outputs.end()}, {options.log});
}

bool writes_standard_output(const OutputPlan& plan) {
    for (const Output* output : plan.outputs) {
        if (output->way == OutputWay::standard_output) return true;
    }
    return false;
}

// Writes the files asked for, both in full before either is put in place.
bool write_files(const Options& options, const Input& input, const InputFigures& figures,
                 OutputPlan& plan, std::string& error) {
    std::vector<std::string> texts;
    if (options.wants_csv) texts.push_back(format_csv(input));
    if (options.wants_html) texts.push_back(format_html(input, figures, options.log));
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

}  // namespace

int run_report(int argc, const char* const* argv) {
    Options options;
    CLI::App app{"Shows what a mouse log (\"mouse.bin\", as mousewav reads it) says about the "
                 "mouse: intervals, rate, rests, movement. A summary on standard output by "
                 "default."};
    app.add_option("LOG", options.log, "The mouse log, or the reports file beside it, to read")->capture_default_str();
    app.add_flag("--json", options.json, "Show the figures as one JSON object instead");
    CLI::Option* csv = app.add_option("--csv", options.csv, "Also write one row per record to FILE")
                           ->option_text("FILE");
    CLI::Option* html = app.add_option("--html", options.html,
                                       "Also write a page of plots to FILE")
                            ->option_text("FILE");
    const CommandLine command = parse_command_line(app, kReportName, argc, argv);
    if (!command.proceed) {
        say(command.text, command.exit_code == 0 ? stdout : stderr);
        return command.exit_code;
    }
    options.wants_csv = csv->count() > 0;
    options.wants_html = html->count() > 0;
    OutputPlan plan;
    int refusal_code = 0;
    if (const std::string refusal = plan_outputs(options, plan, refusal_code); !refusal.empty()) {
        say(prefixed(refusal + "\n") + (refusal_code == kUsageExitCode ? app.help() : ""),
            stderr);
        return refusal_code;
    }

    Input input;
    if (const std::string error = load_input(options.log, input); !error.empty()) {
        say(error, stderr);
        return kReportFailure;
    }
    if (input.kind == InputKind::mouse_log) say(partial_record_message(*input.log, options.log), stderr);

    const InputFigures figures = compute_input_figures(input);
    std::string write_error;
    if (!write_files(options, input, figures, plan, write_error)) {
        say(write_error, stderr);
        return kReportFailure;
    }
    // The standard output carries a file: no summary to mix into it.
    if (writes_standard_output(plan)) return 0;

    const std::string shown =
        options.json ? format_json(figures, options.log) : format_text(figures, options.log);
    errno = 0;
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() ||
        std::fflush(stdout) != 0) {
        say(prefixed(std::string("cannot write to standard output: ") +
                     (errno != 0 ? std::strerror(errno) : "write failed") + "\n"),
            stderr);
        return kReportFailure;
    }
    return 0;
}

}  // namespace mousewav
