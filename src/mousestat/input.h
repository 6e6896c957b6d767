// One input of mousestat: a mouse log, or a reports file of the same
// recording with every report in microseconds. Which one a file is, its
// first line says: a reports file begins "# mousewav-reports "; anything
// else is read as a mouse log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mouse_log/mouse_log.h"
#include "mouse_log/reports_file.h"
#include "mousestat/figures/movement.h"
#include "mousestat/stream.h"
#include "mousestat/stretch.h"
#include "polling/polling_period.h"

namespace mousewav {

enum class InputKind { mouse_log, reports_file };

// The reports file that stands beside a log, by the name mouserec gives
// it, whose head matches the log: every report of the recording in
// microseconds, which tells the polling figures a log's milliseconds
// cannot.
struct BesideReports {
    std::string name;
    ReportsMetadata metadata;
    std::vector<Report> motions;
};

// What the figures take of an input's reports where they were walked in
// pieces and not kept, as no form needed them (ReadFor): of the reports in
// the stretch, in file order, what compute_figures would read of them.
struct StreamSummary {
    std::uint32_t reports = 0;
    std::int64_t first_time_us = 0;
    std::int64_t last_time_us = 0;
    StreamWalk walk;        // as walk_stream gives it, the speeds dropped
    PollingPeriod polling;  // a reports file's, as estimate_polling_period gives it
};

// What an input's reports are read for: every one kept in motions, for
// the CSV, which writes each of them; or else only the figures of those in
// stretch, taken piece by piece as a reports file is read or a log's
// records are walked, with speeds over window_ms, and for the page where
// plot says it is drawn. The page draws each report: a reports file's are
// then kept, and a log's records are kept as the log, which the page walks
// again (reports that step back are still kept whole, and so are a reports
// file whose size is not told, as a pipe's, and a log cut to a stretch,
// whose estimates read the records left).
struct ReadFor {
    bool keep_reports = true;
    std::uint32_t window_ms = kDefaultWindowMs;
    Stretch stretch;
    SpeedPlot plot;
};

struct Input {
    std::string name;  // as given on the command line
    InputKind kind = InputKind::mouse_log;
    std::int64_t resolution_us = kLogResolutionUs;  // of the stamps
    ReportsMetadata metadata;     // reports_file: what its head says
    std::vector<Report> motions;  // every whole record or report, in file order
    // mouse_log: the log as loaded, for the estimates that mousewav makes,
    // while motions hold all its records: a cut to a stretch drops it, and
    // so does view_inputs once the figures have read it, unless its records
    // were walked in pieces (summary) and motions hold none, when the page
    // walks them again.
    std::shared_ptr<const MouseLog> log;
    std::string warning;          // what loading noticed without failing, or empty
    std::optional<BesideReports> beside;  // mouse_log: its reports file, where one matches
    // Walked in pieces (ReadFor): what the figures take of its reports,
    // and motions hold none.
    std::optional<StreamSummary> summary;
    Stream stream() const { return Stream{motions, resolution_us}; }
    // Its reports for the page: motions, or the log's records where they
    // were walked in pieces and motions hold none.
    ReportsAsKept reports_as_kept() const {
        if (motions.empty() && log) {
            return ReportsAsKept{std::span{log->records, record_count(*log)}};
        }
        return ReportsAsKept{motions};
    }
};

// What the forms call a kind of input, and one of what it holds.
struct KindNames {
    const char* kind;  // "mouse log", "reports file"
    const char* item;  // "record", "report"
};
KindNames names_of(InputKind kind);

// Loads the file called name as the kind its first line says. Empty on
// success, else the whole message for standard error, naming the file
// (and for a reports file the line), "mousestat: ..." and a line break.
std::string load_input(const std::string& name, Input& input, const ReadFor& read_for = {});

// The message for a log that did not load, naming the file; system_text is
// what the system said about a failed open or read.
std::string load_error_message(LoadError error, const std::string& file, const char* system_text);

// The message for a log whose last bytes are not a whole record, or empty.
std::string partial_record_message(const MouseLog& log, const std::string& file);

// Takes the whole records of log into input as the stream of a mouse log
// (or its summary, as read_for says), the log itself as input's log, and
// the message about a partial record (if any) as its warning.
void take_log(std::shared_ptr<const MouseLog> log, Input& input, const ReadFor& read_for = {});

// Reads the whole text of a reports file into input's metadata and motions
// as the stream of a reports file (the name is left as it is), or its
// summary, as read_for says, through pieces of piece_bytes. Empty on
// success, else the message as load_input gives it, naming name and the
// line; input then holds nothing to use.
std::string read_reports(std::string_view text, const std::string& name, Input& input,
                         const ReadFor& read_for = {},
                         std::size_t piece_bytes = kReportsPieceBytes);

// Whether a reports file goes with a log of log_records records, the last
// at log_last_us: its "records" key is the log's number of records; a file
// without the key (from an older mouserec) has at least as many rows as the
// log has records, and its last row's time, rounded to the nearest
// millisecond or floored, is the log's last record's time.
bool reports_match_log(const ReportsMetadata& metadata, const std::vector<Report>& reports,
                       std::uint64_t log_records, std::int64_t log_last_us);

// Where input is a mouse log, reads the reports file beside it (the name
// reports_file_name_for gives) into input.beside when it loads as a reports
// file and matches the log; input is left as it is otherwise.
void find_reports_beside(Input& input);

}  // namespace mousewav
