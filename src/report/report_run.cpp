/*
 * Carries one run of the report tool from its arguments to its exit code. run_report parses the
 * options, refuses clashing names, loads the input, computes the figures, writes the files asked
 * for and last prints the summary or JSON. Messages go to standard error, so standard output holds
 * only the help or the result. write_files and write_whole handle the outputs through temporary
 * files that get their final names only once all of them are complete.
 */
#include "report/report_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "companion/command_line.h"
#include "platform/platform.h"
#include "report/csv_form.h"
#include "report/figures.h"
#include "report/html_form.h"
#include "report/input.h"
#include "report/json_form.h"
#include "report/text_form.h"

namespace mousewav {
namespace {

// The wants_ flags are kept apart from the names, so an option given with an empty name still
// counts as a request. They are filled in after parsing, from the option counts.
struct Options {
    std::string log = kMouseLogName;
    bool json = false;
    std::string csv;
    std::string html;
    bool wants_csv = false;
    bool wants_html = false;
};

std::string prefixed(const std::string& text) { return std::string(kReportName) + ": " + text; }

// Writes by length, without adding a line break, so texts bring their own. An empty text writes
// nothing, which lets callers pass a message that may be empty.
void say(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Refuses outputs that would replace the log or each other; empty when the
// names are fine. Names are compared as written.
std::string clashing_names(const Options& options) {
    // The log name may be the default one, so an output with that name is refused even when LOG
    // was left out.
    if (options.wants_csv && options.csv == options.log) {
        return "--csv " + options.csv + " would replace the log";
    }
    if (options.wants_html && options.html == options.log) {
        return "--html " + options.html + " would replace the log";
    }
    if (options.wants_csv && options.wants_html && options.csv == options.html) {
        return "--csv and --html name the same file " + options.csv;
    }
    return {};
}

// One output written whole to its temporary file; false, with the message
// in error, when it cannot be created or written, and then nothing is left.
bool write_whole(const std::string& name, const std::string& text, platform::OutputFile& file,
                 std::string& error) {
    if (!platform::create_output(name.c_str(), file)) {
        error = prefixed("cannot create " + name + ": " + platform::last_error_text() + "\n");
        return false;
    }
    // The size is checked before the cast, since write_output takes 32 bits: a text of 4294967296
    // bytes would otherwise be passed as 0 bytes.
    if (text.size() > 0xFFFF'FFFFu ||
        !platform::write_output(file, text.data(), static_cast<std::uint32_t>(text.size()))) {
        // The message is built before discard_output, whose own system calls could replace the
        // last error.
        error = prefixed("cannot write " + name + ": " + platform::last_error_text() + "\n");
        platform::discard_output(file);
        return false;
    }
    return true;
}

// Writes the files asked for, both in full before either is put in place.
bool write_files(const Options& options, const Input& input, const InputFigures& figures,
                 std::string& error) {
    platform::OutputFile csv{};
    platform::OutputFile html{};
    // The && keeps format_csv from running when no rows were asked for; csv then stays unopened,
    // so each later use of it is guarded by the same flag.
    if (options.wants_csv && !write_whole(options.csv, format_csv(input), csv, error)) return false;
    if (options.wants_html &&
        !write_whole(options.html, format_html(input, figures, options.log), html, error)) {
        // The rows are complete in their temporary file by now, but are dropped because the page
        // failed.
        if (options.wants_csv) platform::discard_output(csv);
        return false;
    }
    // The rows are put in place first; when that fails, the page is dropped
    // too, so that neither name changes.
    if (options.wants_csv && !platform::finish_output(csv)) {
        error = prefixed("cannot write " + options.csv + ": " + platform::last_error_text() + "\n");
        if (options.wants_html) platform::discard_output(html);
        return false;
    }
    // The rows already have their final name here, so a failure concerns the page alone and the
    // new rows stay.
    if (options.wants_html && !platform::finish_output(html)) {
        error = prefixed("cannot write " + options.html + ": " + platform::last_error_text() + "\n");
        return false;
    }
    return true;
}

}  // namespace

// Each stage returns early on failure, so a later one can rely on the earlier: nothing is read
// before the names are checked, and nothing is written before the input has loaded.
int run_report(int argc, const char* const* argv) {
    Options options;
    CLI::App app{"Shows what a mouse log (\"mouse.bin\", as mousewav reads it) says about the "
                 "mouse: intervals, rate, rests, movement. A summary on standard output by "
                 "default."};
    app.add_option("LOG", options.log, "The mouse log, or the reports file beside it, to read")->capture_default_str();
    app.add_flag("-j,--json", options.json, "Show the figures as one JSON object instead");
    CLI::Option* csv = app.add_option("--csv", options.csv, "Also write one row per record to FILE")
                           ->option_text("FILE");
    CLI::Option* html = app.add_option("--html", options.html,
                                       "Also write a page of plots to FILE")
                            ->option_text("FILE");
    const CommandLine command = parse_command_line(app, kReportName, argc, argv);
    // Covers both a request that ends the run, such as help, with exit code 0 and standard output,
    // and a usage error with standard error.
    if (!command.proceed) {
        say(command.text, command.exit_code == 0 ? stdout : stderr);
        return command.exit_code;
    }
    options.wants_csv = csv->count() > 0;
    options.wants_html = html->count() > 0;
    if (const std::string clash = clashing_names(options); !clash.empty()) {
        say(usage_error_text(kReportName, clash), stderr);
        return kUsageExitCode;
    }

    Input input;
    if (const std::string error = load_input(options.log, input); !error.empty()) {
        say(error, stderr);
        return kReportFailure;
    }
    // The kind is tested first because input.log is dereferenced, and only a mouse log is known
    // here to hold one.
    if (input.kind == InputKind::mouse_log) say(partial_record_message(*input.log, options.log), stderr);

    const InputFigures figures = compute_input_figures(input);
    std::string write_error;
    // The files come before the summary, so a failed write leaves standard output empty instead of
    // showing a result for a run that failed.
    if (!write_files(options, input, figures, write_error)) {
        say(write_error, stderr);
        return kReportFailure;
    }

    const std::string shown =
        options.json ? format_json(figures, options.log) : format_text(figures, options.log);
    // Cleared so that an old value from an earlier call is not reported as the cause; if it is
    // still 0 after a failure, the message falls back to "write failed".
    errno = 0;
    // The flush is part of the test because buffered text may fail only when it is really written,
    // for instance on a full disk.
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
