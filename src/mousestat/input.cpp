#include "mousestat/input.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "cli/display.h"
#include "mouse_log/reports_file.h"
#include "mouserec/evdev_stream.h"
#include "render/wav_file.h"
#include "platform/companion_platform.h"
#include "mousestat/run.h"

namespace mousewav {
namespace {

std::string prefixed(const std::string& text) { return std::string(kMousestatName) + ": " + text; }

// The first bytes of a file that tell its kind: more than a reports file's
// first line with a byte-order mark before it, a WAV header, and the first
// 16 events of a dump.
constexpr std::size_t kKindBytes = 16 * record::kInputEventBytes;
static_assert(kKindBytes >= sizeof kUtf8ByteOrderMark - 1 + sizeof kReportsMagic - 1 &&
              kKindBytes >= kWavHeaderBytes);

// The first bytes of a file, which tell its kind, read from file, which
// stays open for the rest; its whole length goes into size. Empty, or the
// message. A file whose length the system does not tell (0, as a file in
// /proc says) is read as a stream, and size is then 0.
struct FileStart {
    char bytes[kKindBytes];
    std::size_t size = 0;
    std::string_view view() const { return {bytes, size}; }
};

std::string read_start(const std::string& name, platform::InputFile& file, FileStart& start,
                       std::uint64_t& size) {
    if (!platform::input_size(file, size)) {
        return load_error_message(LoadError::read_failed, name, platform::last_error_text());
    }
    if (size == 0) {
        std::uint32_t got = 0;
        const bool read = platform::read_input_to_end(file, start.bytes, kKindBytes, got);
        start.size = got;
        if (read) return {};
    } else {
        start.size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kKindBytes));
        if (platform::read_input(file, start.bytes, static_cast<std::uint32_t>(start.size))) {
            return {};
        }
    }
    return load_error_message(LoadError::read_failed, name, platform::last_error_text());
}

// The message for a reports file refused, naming it and the line, or empty.
std::string refusal_message(const std::string& name, const ReportsRefusal& refusal) {
    if (refusal.why.empty()) return {};
    return prefixed(printable(name) + ": line " + std::to_string(refusal.line) + ": " +
                    refusal.why + "\n");
}

// The figures' part of a reports file read in pieces: each piece's
// reports that lie in the stretch, given to the walk and to the polling
// estimate as they come, then dropped.
class PiecesRead {
public:
    PiecesRead(const ReadFor& read_for, std::uint64_t size)
        : stretch_(read_for.stretch), walk_(kReportsResolutionUs, read_for.window_ms) {
        intervals_.reserve(static_cast<std::size_t>(most_report_rows(size)));
    }
    void take(std::vector<Report>& piece) {
        if (!stretch_.whole()) {
            std::erase_if(piece, [this](const Report& r) { return !stretch_.holds(r.time_us); });
        }
        if (piece.empty()) return;
        if (summary_.reports == 0) summary_.first_time_us = piece.front().time_us;
        summary_.last_time_us = piece.back().time_us;
        summary_.reports += static_cast<std::uint32_t>(piece.size());  // at most kMaxReportRows
        walk_.add(piece);
        intervals_.add(piece);
    }
    bool stepped_back() const { return walk_.stepped_back(); }
    // Once, after the last piece.
    StreamSummary finish() {
        summary_.walk = walk_.finish();
        summary_.polling = intervals_.finish();
        return std::move(summary_);
    }

private:
    Stretch stretch_;
    PieceWalk walk_;
    PeriodIntervals intervals_;
    StreamSummary summary_;
};

// What load_reports and read_reports say of a file read in pieces whose
// reports step back: it is read again, every report kept.
constexpr char kReadAgainWhole[] = "the reports step back: read again, every one kept";

// The reader's taker of pieces where read_for says they are dropped (the
// page of a reports file draws each of its reports), and the figures' part
// it makes of them, which then goes into input; else none.
struct Pieces {
    Pieces(const ReadFor& read_for, std::uint64_t size) {
        if (!read_for.keep_reports && !read_for.plot.drawn) read.emplace(read_for, size);
    }
    PieceTaker taker() {
        if (!read) return {};
        return [this](std::vector<Report>& piece) { read->take(piece); };
    }
    // Empty, kReadAgainWhole, or message where that is not empty.
    std::string finish(std::string message, Input& input) {
        if (!message.empty() || !read) return message;
        if (read->stepped_back()) return kReadAgainWhole;
        input.summary = read->finish();
        return {};
    }
    std::optional<PiecesRead> read;
};

// What the figures take of a log's records, walked in pieces rather than
// all kept as reports, with the speed plot's columns where plot says it is
// drawn; empty where they step back, whose speeds need every report (the
// pieces after a step back are still walked, and dropped with the rest).
std::optional<StreamSummary> log_summary(std::span<const MouseRecord> records,
                                         std::uint32_t window_ms, const SpeedPlot& plot) {
    const TimeSpan stamps{time_us_of(records.front()), time_us_of(records.back())};
    PieceWalk walk(kLogResolutionUs, window_ms, plot, stamps);
    ReportsAsKept(records).each([&walk](std::span<const Report> piece) { walk.add(piece); });
    if (walk.stepped_back()) return std::nullopt;
    StreamSummary summary;
    summary.reports = static_cast<std::uint32_t>(records.size());
    summary.first_time_us = stamps.first_us;
    summary.last_time_us = stamps.last_us;
    summary.walk = walk.finish();
    return summary;
}

// The records key of the log that a reports file must match, or empty for
// any file; and what load_reports says of a file whose head gives another.
struct Wanted {
    std::string records;
};
constexpr char kNotTheLogs[] = "the records key is another log's";

// Reads the reports file file on from its start into input, in pieces, of
// length size (0: not told, and read to its end); empty on success, else
// the message as load_input gives it. A file whose head gives a records key
// other than wanted's, where it has one, is read no further than the head:
// kNotTheLogs.
std::string load_reports(const std::string& name, platform::InputFile& file,
                         const FileStart& start, std::uint64_t size, const Wanted& wanted,
                         const ReadFor& read_for, Input& input) {
    const std::string too_large =
        prefixed(printable(name) + ": more than " + grouped(kMaxReportsFileBytes) +
                 " bytes, more than a reports file of " + grouped(kMaxReportRows) +
                 " rows can be\n");
    if (size > kMaxReportsFileBytes) return too_large;
    input.kind = InputKind::reports_file;
    input.resolution_us = kReportsResolutionUs;
    input.warning.clear();
    // A file whose size is not told cannot be read again: kept whole, as
    // the reports of a page are.
    const bool kept = read_for.keep_reports || read_for.plot.drawn || size == 0;
    if (kept && size > 0) {
        // Reserved as the reader would once it has read the header, and
        // backed by large pages, which a long file's reports fill.
        input.motions.reserve(static_cast<std::size_t>(most_report_rows(size)));
        platform::advise_large_pages(input.motions.data(),
                                     input.motions.capacity() * sizeof(Report));
    }
    Pieces pieces(ReadFor{kept, read_for.window_ms, read_for.stretch, read_for.plot}, size);
    ReportsReader reader(input.metadata, input.motions, size, kReportsPieceBytes, pieces.taker());
    // Whether the head is read and gives another log's records key.
    bool head_looked_at = false;
    const auto not_the_logs = [&]() {
        if (head_looked_at || !reader.head_read()) return false;
        head_looked_at = true;
        const std::string records = input.metadata.value(kRecordsKey);
        return !wanted.records.empty() && !records.empty() && records != wanted.records;
    };
    std::memcpy(reader.room(), start.bytes, start.size);  // the room is never smaller
    reader.take(start.size);
    if (not_the_logs()) return kNotTheLogs;
    // The rest in pieces, each put where the reader has room. A refused
    // file is still read to its end, so that a failed read or a stream past
    // the limit says so as it did when a file was read whole first.
    for (std::uint64_t read = start.size;;) {
        char* const room = reader.room();
        std::size_t got = 0;
        if (size > 0) {
            got = static_cast<std::size_t>(std::min<std::uint64_t>(reader.room_size(), size - read));
            if (got == 0) break;
            if (!platform::read_input(file, room, static_cast<std::uint32_t>(got))) {
                return load_error_message(LoadError::read_failed, name, platform::last_error_text());
            }
        } else {
            const std::uint64_t most =
                std::min<std::uint64_t>(reader.room_size(), kMaxReportsFileBytes + 1 - read);
            std::uint32_t part = 0;
            if (!platform::read_input_to_end(file, room, static_cast<std::uint32_t>(most), part)) {
                return load_error_message(LoadError::read_failed, name, platform::last_error_text());
            }
            if (part == 0) break;
            got = part;
        }
        read += got;
        if (read > kMaxReportsFileBytes) return too_large;
        reader.take(got);
        if (not_the_logs()) return kNotTheLogs;
    }
    return pieces.finish(refusal_message(name, reader.finish()), input);
}

LoadError load_log(const std::string& name, const ReadFor& read_for, Input& input) {
    // Not cleared first: the read fills what is looked at.
    auto log = std::make_shared_for_overwrite<MouseLog>();
    platform::InputFile file{};
    if (!platform::open_shared_input(name.c_str(), file)) return LoadError::open_failed;
    const LoadError error = read_mouse_log(*log, file);
    platform::close_input(file);
    if (error == LoadError::none) take_log(std::move(log), input, read_for);
    return error;
}

// Text as a person writes it: tabs, line ends, printable ASCII and the
// bytes of UTF-8 beyond it, nothing else.
bool is_text(std::string_view bytes) {
    return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b != 0x7f);
    });
}

// What a file refused as a log is instead, where its first bytes show it:
// the message that says so, or empty.
std::string other_kind_message(const std::string& name, std::string_view start) {
    if (is_wav_file(start.data(), start.size())) {
        return prefixed(printable(name) + " is a WAV file, the output of mousewav\n");
    }
    if (record::is_event_dump(reinterpret_cast<const unsigned char*>(start.data()), start.size())) {
        return prefixed(printable(name) +
                        " looks like a Linux event dump; record it into a log first: "
                        "mouserec --device " + printable(name) + "\n");
    }
    if (is_text(start)) {
        return prefixed(printable(name) + " is text, not a mouse log; a reports file begins with '" +
                        kReportsMagic + std::to_string(kReportsVersion) + "'\n");
    }
    return {};
}

// load_input, but for a reports file beside a log when wanted names its
// records: see load_reports.
std::string load(const std::string& name, const Wanted& wanted, const ReadFor& read_for,
                 Input& input) {
    static_assert(kMaxLogBytes == 262'144 && kTimeStampLimit == 65'536,
                  "the messages name these limits");
    input = Input{};
    input.name = name;
    // The first bytes tell the kind; a log is then loaded as mousewav loads
    // it, a reports file read on in pieces. A file refused as a log is named
    // for what it is, where its first bytes show that.
    platform::InputFile file{};
    if (!platform::open_shared_input(name.c_str(), file)) {
        return load_error_message(LoadError::open_failed, name, platform::last_error_text());
    }
    FileStart start;
    std::uint64_t size = 0;
    std::string error = read_start(name, file, start, size);
    if (error.empty() && is_reports_file(start.view())) {
        error = load_reports(name, file, start, size, wanted, read_for, input);
        platform::close_input(file);
        if (error == kReadAgainWhole) return load(name, wanted, ReadFor{}, input);
        return error;
    }
    platform::close_input(file);
    if (!error.empty()) return error;
    const LoadError log_error = load_log(name, read_for, input);
    if (log_error == LoadError::none) return {};
    if (log_error != LoadError::open_failed && log_error != LoadError::read_failed) {
        if (std::string other = other_kind_message(name, start.view()); !other.empty()) {
            return other;
        }
    }
    return load_error_message(log_error, name, platform::last_error_text());
}

}  // namespace

KindNames names_of(InputKind kind) {
    switch (kind) {
        case InputKind::mouse_log: return {"mouse log", "record"};
        case InputKind::reports_file: return {"reports file", "report"};
    }
    return {"mouse log", "record"};
}

void take_log(std::shared_ptr<const MouseLog> log, Input& input, const ReadFor& read_for) {
    input.kind = InputKind::mouse_log;
    input.resolution_us = kLogResolutionUs;
    input.metadata = ReportsMetadata{};
    input.warning = partial_record_message(*log, input.name);
    const std::span<const MouseRecord> records{log->records, record_count(*log)};
    input.motions.clear();
    input.summary.reset();
    if (!read_for.keep_reports && read_for.stretch.whole()) {
        input.summary = log_summary(records, read_for.window_ms, read_for.plot);
    }
    if (!input.summary) {
        input.motions.reserve(records.size());
        for (const MouseRecord& record : records) input.motions.push_back(report_of(record));
    }
    input.log = std::move(log);
}

std::string read_reports(std::string_view text, const std::string& name, Input& input,
                         const ReadFor& read_for, std::size_t piece_bytes) {
    input.kind = InputKind::reports_file;
    input.resolution_us = kReportsResolutionUs;
    input.warning.clear();
    input.summary.reset();
    Pieces pieces(read_for, text.size());
    const ReportsRefusal refusal =
        read_reports_file(text, input.metadata, input.motions, piece_bytes, pieces.taker());
    const std::string error = pieces.finish(refusal_message(name, refusal), input);
    if (error == kReadAgainWhole) return read_reports(text, name, input, ReadFor{}, piece_bytes);
    return error;
}

std::string load_error_message(LoadError error, const std::string& file, const char* system_text) {
    switch (error) {
        case LoadError::open_failed:
            return prefixed("cannot open " + printable(file) + ": " + system_text + "\n");
        case LoadError::too_large:
            return prefixed(printable(file) + ": more than 262,144 bytes (32,768 records)\n");
        case LoadError::no_records:
            return prefixed(printable(file) + ": no whole record (a record is 8 bytes)\n");
        case LoadError::read_failed:
            return prefixed("cannot read " + printable(file) + ": " + system_text + "\n");
        case LoadError::time_stamp_too_large:
            return prefixed(printable(file) + ": a time stamp of 65,536 ms or more\n");
        case LoadError::none: break;
    }
    return {};
}

std::string partial_record_message(const MouseLog& log, const std::string& file) {
    const std::uint32_t extra = log.length % sizeof(MouseRecord);
    if (extra == 0) return {};
    return prefixed(printable(file) + ": the last " + std::to_string(extra) +
                    (extra == 1 ? " byte is not a whole record and is ignored\n"
                                : " bytes are not a whole record and are ignored\n"));
}

bool reports_match_log(const ReportsMetadata& metadata, const std::vector<Report>& reports,
                       std::uint64_t log_records, std::int64_t log_last_us) {
    if (reports.empty() || log_records == 0) return false;
    const std::string records = metadata.value(kRecordsKey);
    if (!records.empty()) return records == std::to_string(log_records);
    if (reports.size() < log_records) return false;
    const std::int64_t last_ms = log_last_us / kLogResolutionUs;
    const std::int64_t t = reports.back().time_us;
    // Whole milliseconds of t, rounded a half up or floored, also below 0.
    const auto floor_ms = [](std::int64_t us) {
        return us / 1000 - (us % 1000 < 0 ? 1 : 0);
    };
    return (t < INT64_MAX - 500 && floor_ms(t + 500) == last_ms) || floor_ms(t) == last_ms;
}

void find_reports_beside(Input& input) {
    if (input.kind != InputKind::mouse_log) return;
    const std::string name = reports_file_name_for(input.name);
    Input file;
    // A file whose head gives another number of records is no match
    // whatever follows it: it is read no further.
    // The log's records, walked in pieces or kept.
    const std::uint64_t records = input.summary ? input.summary->reports : input.motions.size();
    if (records == 0) return;
    const std::int64_t last_us =
        input.summary ? input.summary->last_time_us : input.motions.back().time_us;
    const Wanted wanted{std::to_string(records)};
    if (!load(name, wanted, ReadFor{}, file).empty() || file.kind != InputKind::reports_file) return;
    if (!reports_match_log(file.metadata, file.motions, records, last_us)) return;
    input.beside = BesideReports{name, std::move(file.metadata), std::move(file.motions)};
}

std::string load_input(const std::string& name, Input& input, const ReadFor& read_for) {
    return load(name, Wanted{}, read_for, input);
}

}  // namespace mousewav
