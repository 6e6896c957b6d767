/*
 * Turns mouserec's command line into a RecordOptions. Each option is bound to a field, so parsing
 * writes straight into the struct, and an option that is not given leaves that field's default.
 * Validators refuse bad values during parsing, before a recording can start. The reports file's
 * name is worked out afterwards, since it can depend on the log's name.
 */
#include "mouserec/options.h"

#include <limits>

#include "mouserec/reports_facts.h"

namespace mousewav::record {
namespace {

// --seconds takes a whole number from 1 to the largest of 32 bits; what is
// no number, or no whole one, decimal_number refuses first.
constexpr char kSecondsRule[] = "S is a whole number of seconds from 1";

// --output takes a name: an empty one could only fail once the recording
// is made, and lose it.
std::string some_name(std::string& text) {
    // To CLI11 a returned text is the error to show, and an empty string means the value is
    // accepted.
    return text.empty() ? "FILE is the name of the log to write" : std::string();
}

// An empty name must be refused here because reports_name_of takes an empty options.reports to
// mean that --reports was not given, and would quietly name the file after the log.
std::string some_reports_name(std::string& text) {
    return text.empty() ? "FILE is the name of the reports file to write" : std::string();
}

}  // namespace

// The app keeps references to the fields of options, so options must stay alive and in place until
// parsing is done.
void add_record_options(CLI::App& app, RecordOptions& options, DeviceOptions device_options) {
    app.description(
        "Records what a mouse reports into a mouse log that mousewav converts: one 8-byte "
        "record per report, time 0 at the first movement, at most 32,768 records and "
        "65,536 ms. Stop it with Ctrl+C, or on Windows with Esc or by closing its window; "
        "what was captured is written.");
    // An S beyond the log's own limit is accepted but has no effect: 65 stops at 65,000 ms, while
    // with 66 the log's limit of 65,535.5 ms comes first.
    app.add_option("-s,--seconds", options.seconds,
                   "Stop S whole seconds after the first movement; a report at or past "
                   "S*1000 ms is not recorded. A log holds at most 65.5 s")
        ->type_name("S")
        ->transform(decimal_number())
        ->check(CLI::Validator(
            [](std::string& text) {
                // The length test must come before stoull, which throws on overflow: ten digits
                // always fit 64 bits. So 4294967295 passes and 4294967296 is refused. 0 is refused
                // because in options.seconds it means no limit.
                return text.size() > 10 || text == "0" || text.front() == '-' ||
                               std::stoull(text) > std::numeric_limits<std::uint32_t>::max()
                           ? std::string(kSecondsRule)
                           : std::string();
            },
            ""));
    app.add_option("-o,--output", options.output,
                   "The log to write (default \"mouse.bin\"). mousewav reads only "
                   "\"mouse.bin\" of the folder it runs in: rename or copy a log of "
                   "another name to that before converting it")
        ->type_name("FILE")
        ->check(CLI::Validator(some_name, ""));
    CLI::Option* reports =
        app.add_option("--reports", options.reports,
                       "The reports file to write beside the log: every report in "
                       "microseconds, as the device sent it (default: the log's name with "
                       "\".reports.csv\" for a final \".bin\", or added)")
            ->type_name("FILE")
            ->check(CLI::Validator(some_reports_name, ""));
    // CLI11 applies an exclusion both ways, so the two options are refused together in either
    // order.
    app.add_flag("--no-reports", options.no_reports, "Write no reports file")->excludes(reports);
    app.add_flag("-f,--force", options.force, "Replace an existing log or reports file of those names");
    app.add_flag("-m,--merge", options.merge,
                 "Merge consecutive reports of the same millisecond into one record. A 4,000 "
                 "or 8,000 Hz mouse sends 4 or 8 reports a millisecond and fills the 32,768 "
                 "records in about 8 or 4 s without it; with it, at most one record a "
                 "millisecond fills them in no less than 32.8 s of steady movement");
    // Where these are not offered, device stays empty and list stays false.
    if (device_options == DeviceOptions::offered) {
        CLI::Option* device =
            app.add_option("-d,--device", options.device,
                           "Record this evdev device, or a dump or pipe of its events "
                           "(what `cat /dev/input/eventN > dump` saves); by default the "
                           "first device that moves")
                ->type_name("PATH");
        app.add_flag("-l,--list", options.list,
                     "List the devices that report relative motion, with their names, and exit")
            ->excludes(device);
    }
    app.footer(
        "Exit status: 0 after a recording, 1 after a failure (also when the recording was "
        "saved but the summary could not be written; standard error says so), 2 for a "
        "usage error.");
}

// Call it after parsing, when output is final: by default mouse.bin gives mouse.reports.csv.
std::string reports_name_of(const RecordOptions& options) {
    if (options.no_reports) return {};
    return options.reports.empty() ? reports_file_name_for(options.output) : options.reports;
}

CommandLine parse_record_command_line(RecordOptions& options, DeviceOptions device_options,
                                      int argc, const char* const* argv, HelpLayout layout) {
    CLI::App app;
    add_record_options(app, options, device_options);
    return parse_command_line(app, kProgramName, argc, argv, layout);
}

}  // namespace mousewav::record
