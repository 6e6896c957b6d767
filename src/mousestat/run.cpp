/*
 * Runs mousestat from command line to exit code, and the order of the steps matters. Options are
 * parsed and checked together, then the output names are examined, and only then is an input read,
 * so a refused request costs no reading. Each input is loaded, matched with the reports beside it
 * and cut to the stretch; the inputs then become views, from which the files and the summary are
 * made. The files are written before the summary, so a failed write shows no summary. Each stage
 * reports its failure through one Voice and returns at once, which leaves later inputs and stages
 * untouched.
 */
#include "mousestat/run.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/display.h"
#include "cli/outputs.h"
#include "platform/companion_platform.h"
#include "mousestat/forms/box_form.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/text_form.h"
#include "mousestat/input.h"
#include "mousestat/page/page.h"
#include "mousestat/stretch.h"
#include "mousestat/view.h"

namespace mousewav {
namespace {

// The two wants flags come from how often the option was given, not from whether its name is
// empty. Code that chooses outputs must test the flags rather than the strings.
struct Options {
    std::vector<std::string> inputs;  // 1 to kMaxInputs names
    bool json = false;
    std::string csv;
    std::string html;
    bool wants_csv = false;
    bool wants_html = false;
    std::uint32_t window_ms = kDefaultWindowMs;
    FormOptions forms;  // the CPI and the stretch
};

// Adds no line end: callers put "\n" in the text, as in "mousestat: a.bin: not enough memory to
// read it\n".
std::string prefixed(const std::string& text) { return std::string(kMousestatName) + ": " + text; }

// Where the run's words go: into the stream each is meant for, or, when the
// run is shown in a box, all gathered into said.
struct Voice {
    // Null means the streams are used. The string belongs to the caller and is only ever appended
    // to, so warnings said earlier stay ahead of the summary.
    std::string* said;
    void operator()(const std::string& text, std::FILE* stream) const {
        if (said != nullptr) {
            *said += text;
            return;
        }
        // An empty text writes nothing, so a warning can be passed without testing it first.
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }
};

// Whether the command line gives the long option name, before any "--".
bool gives_option(int argc, const char* const* argv, const std::string& name) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--") return false;
        // The "=" keeps longer names apart: "--cpi=800" counts as "--cpi", "--cpix" does not.
        if (argument == name || argument.starts_with(name + "=")) return true;
    }
    return false;
}

// What mousestat says where memory runs out: the files it was working on,
// and what for.
std::string out_of_memory_message(const std::vector<std::string>& files, const char* what) {
    std::string named;
    for (const std::string& file : files) named += (named.empty() ? "" : ", ") + printable(file);
    return prefixed(named + ": not enough memory " + what + "\n");
}

// The outputs asked for, checked and refused before anything is written:
// a name no output may take (exit 1) or one that reaches an input or the
// other output, by file identity (a usage error). Empty when all is well.
struct OutputPlan {
    // The pointers in outputs lead to csv and html of this same object, so a plan is passed by
    // reference; a copy would still point into the plan it was copied from.
    Output csv{{}, "--csv"};
    Output html{{}, "--html"};
    std::vector<Output*> outputs;
};

// The code is set ahead of each stage, so a refusal returned from either one already has its own.
// It has a meaning only where the returned text is not empty: after success it holds the usage
// code.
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

// Writes the files asked for, both in full before either is put in place.
bool write_files(const Options& options, const std::vector<InputView>& views, OutputPlan& plan,
                 std::string& error) {
    // Texts are added in the order plan_outputs adds outputs, the CSV before the page, so that
    // text k belongs to output k. With --html alone, the page is text 0 and its output is output
    // 0.
    std::vector<std::string> texts;
    try {
        // The first view is enough, since run_mousestat refuses --csv with more than one input.
        if (options.wants_csv) texts.push_back(format_csv(views[0].input));
        if (options.wants_html) {
            // The page is UTF-8 wherever it is read.
            FormOptions page = options.forms;
            page.symbols = kUtf8Symbols;
            texts.push_back(format_html(views, page));
        }
    } catch (const std::bad_alloc&) {
        // Gives back the finished texts first, because building the message needs memory too.
        texts.clear();
        error = out_of_memory_message(options.inputs, "to make the outputs");
        return false;
    }
    // Comes after the formatting, so running out of memory there leaves no temporary file behind.
    if (std::string failure = create_temporaries(plan.outputs); !failure.empty()) {
        error = prefixed(failure + "\n");
        return false;
    }
    const FinishResult finished =
        finish_outputs(plan.outputs, {texts.begin(), texts.end()}, platform::Existing::replace,
                       platform::Durability::normal, Unplaced::discard);
    // A negative value means that no output failed.
    if (finished.failed >= 0) error = prefixed(finished.message + "\n");
    return finished.failed < 0;
}

}  // namespace

int run_mousestat(int argc, const char* const* argv, std::string* said) {
    const Voice say{said};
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
        ->transform(decimal_number())
        ->check(CLI::Range(1u, kLongestWindowMs));
    // A list that takes all values lets a repeated option reach the check below instead of one
    // value silently winning: "--cpi 800 --dpi 1600" gives two entries. Taking one value at a time
    // keeps a following input name, as in "--cpi 800 mouse.bin", out of the list.
    std::vector<std::uint32_t> cpis;  // one for each --cpi or --dpi given
    app.add_option("--cpi,--dpi", cpis,
                   "The mouse's counts per inch, as it is set: lengths and speeds in metres "
                   "too")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text("N")
        ->transform(decimal_number())
        ->check(CLI::Range(1u, kMaxCpi));
    // Zero is a valid time, so whether a bound was given is read from the option's count, not from
    // these values. The largest bound, 10^12 ms, is 10^15 us and fits 64 bits.
    std::int64_t from_ms = 0;
    std::int64_t to_ms = 0;
    CLI::Option* from = app.add_option("--from", from_ms,
                                       "Read only from this time on, in ms (included)")
                            ->option_text("MS")
                            ->transform(decimal_number())
                            ->check(CLI::Range(-kLongestStretchMs, kLongestStretchMs));
    CLI::Option* to = app.add_option("--to", to_ms, "Read only up to this time, in ms (excluded)")
                          ->option_text("MS")
                          ->transform(decimal_number())
                          ->check(CLI::Range(-kLongestStretchMs, kLongestStretchMs));
    const CommandLine command = parse_command_line(app, kMousestatName, argc, argv);
    // Parsing can end the run without an error, and such text goes to standard output; with a
    // nonzero code it goes to standard error.
    if (!command.proceed) {
        say(command.text, command.exit_code == 0 ? stdout : stderr);
        return command.exit_code;
    }
    options.wants_csv = csv->count() > 0;
    options.wants_html = html->count() > 0;
    if (cpis.size() == 1) options.forms.cpi = cpis[0];
    if (from->count() > 0) options.forms.stretch.from_ms = from_ms;
    if (to->count() > 0) options.forms.stretch.to_ms = to_ms;
    if (options.inputs.empty()) options.inputs.push_back(kMouseLogName);
    // A box shows any character.
    if (said != nullptr || platform::output_takes_utf8()) options.forms.symbols = kUtf8Symbols;
    options.forms.text_width = text_width(std::getenv("COLUMNS"), platform::terminal_columns());
    // Only the first rule broken is reported.
    std::string usage_error;
    if (cpis.size() > 1) {
        // Both spellings belong to one option, whose count cannot tell which was typed, so the
        // arguments are searched again. Two times --dpi gives "give --dpi once".
        const bool dpi = gives_option(argc, argv, "--dpi");
        usage_error = dpi && gives_option(argc, argv, "--cpi")
                          ? "give --cpi or --dpi, not both"
                          : std::string("give ") + (dpi ? "--dpi" : "--cpi") + " once";
    } else if (options.inputs.size() > kMaxInputs) {
        usage_error = "at most " + std::to_string(kMaxInputs) + " inputs, not " +
                      std::to_string(options.inputs.size());
    } else if (options.wants_csv && options.inputs.size() > 1) {
        usage_error = "--csv writes the rows of one input; " +
                      std::to_string(options.inputs.size()) + " inputs are given";
    } else if (options.forms.stretch.from_ms && options.forms.stretch.to_ms &&
               *options.forms.stretch.from_ms >= *options.forms.stretch.to_ms) {
        // The start is included and the end excluded, so equal bounds would hold nothing: 100 to
        // 100 is refused, 100 to 101 is one millisecond.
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

    // Memory that runs out while an input is read or its figures computed
    // is a failure of that input, named as any other. An input's reports
    // are kept only for the forms that draw each one.
    const SpeedPlot plot{options.wants_html, options.forms.stretch.from_ms};
    ReadFor read_for;
    read_for.keep_reports = options.wants_csv;
    read_for.window_ms = options.window_ms;
    read_for.stretch = options.forms.stretch;
    read_for.plot = plot;
    std::vector<Input> inputs(options.inputs.size());
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        Input& input = inputs[k];
        const std::string& name = options.inputs[k];
        try {
            if (const std::string error = load_input(name, input, read_for); !error.empty()) {
                say(error, stderr);
                return kMousestatFailure;
            }
            say(input.warning, stderr);
            // Must come before the cut, which also trims the reports found beside a log; found
            // later, they would cover the whole recording.
            find_reports_beside(input);
            // A whole stretch always passes, even for an input with no reports, so this message
            // has at least one bound to name, such as "from 100 ms to 200 ms".
            if (!cut_to_stretch(input, options.forms.stretch)) {
                say(prefixed(printable(name) + ": no " + names_of(input.kind).item + " " +
                             stretch_text(options.forms.stretch) + "\n"),
                    stderr);
                return kMousestatFailure;
            }
        } catch (const std::bad_alloc&) {
            // Frees what was read of this input before the message is built.
            input = Input{};
            say(out_of_memory_message({name}, "to read it"), stderr);
            return kMousestatFailure;
        }
    }
    std::vector<InputView> views;
    try {
        views = view_inputs(std::move(inputs), options.window_ms, plot);
    } catch (const std::bad_alloc&) {
        // Drops whatever the call left here. The message takes its names from options, as the
        // inputs may already have been moved away.
        inputs.clear();
        say(out_of_memory_message(options.inputs, "to compute the figures"), stderr);
        return kMousestatFailure;
    }

    std::string write_error;
    if (!write_files(options, views, plan, write_error)) {
        say(write_error, stderr);
        return kMousestatFailure;
    }
    // Where the standard output carries a file, the summary goes to
    // standard error, so that nothing is mixed into the file.
    const bool aside = writes_standard_output(plan);
    std::FILE* stream = aside ? stderr : stdout;
    // Built in full before any of it is written, so running out of memory leaves no half summary
    // on the stream.
    std::string shown;
    try {
        if (said != nullptr) {
            *said += options.json ? format_json(views, options.forms)
                                  : format_box_text(views, options.forms);
            return 0;
        }
        shown = options.json ? format_json(views, options.forms) : format_text(views, options.forms);
    } catch (const std::bad_alloc&) {
        say(out_of_memory_message(options.inputs, "to make the summary"), stderr);
        return kMousestatFailure;
    }
    // Cleared so that an error left by an earlier call is not given as the reason; if it is still
    // zero after a failure, the general words are used.
    errno = 0;
    // The flush is part of the test because the stream may buffer: a full disk can show only when
    // the buffer is written out.
    if (std::fwrite(shown.data(), 1, shown.size(), stream) != shown.size() ||
        std::fflush(stream) != 0) {
        say(prefixed(std::string("cannot write to standard ") + (aside ? "error: " : "output: ") +
                     (errno != 0 ? std::strerror(errno) : "write failed") + "\n"),
            stderr);
        return kMousestatFailure;
    }
    return 0;
}

}  // namespace mousewav
