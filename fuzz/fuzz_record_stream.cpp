// Runs mouserec's stream path on any input: the bytes after the first are
// a dump of input events, decoded in pieces, assembled into reports and
// recorded with the reports kept beside the log; the first byte chooses
// --merge and --seconds and how the stream is cut into reads. Checks what
// must hold for every input: records in time order, at most 32,768, every
// time below 65,536, counts that add up, and a reports file with one row
// per motion report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "mouserec/evdev_stream.h"
#include "mouserec/recording.h"
#include "mouserec/reports_facts.h"

namespace {

using namespace mousewav;
using namespace mousewav::record;

Recording g_recording;
ReportTrail g_trail;

std::size_t count_lines(const std::string& text, const std::string& starting) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        check(end != std::string::npos, "every line of the reports file ends in LF");
        if (text.compare(at, starting.size(), starting) == 0) ++count;
        at = end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const RecordingLimits limits{static_cast<std::uint32_t>(options & 0x3F) % 8, (options & 0x80) != 0};
    // Reads of 1 to 64 events, or of single bytes, as a pipe may deliver them.
    const std::size_t piece = (options & 0x40) != 0 ? 1 : kInputEventBytes * (1 + size % 64);
    ++data;
    --size;

    reserve_trail(g_trail);
    start_recording(g_recording, limits, &g_trail);
    ReportAssembler assembler;
    EventDecoder decoder;
    for (std::size_t at = 0; at < size && recording_goes_on(g_recording); at += piece) {
        const std::size_t length = size - at < piece ? size - at : piece;
        decode_events(decoder, data + at, length,
                      [&](const InputEvent& event) { return record_event(g_recording, assembler, event); });
    }
    stop_recording(g_recording, StopReason::end_of_input);

    const RecordingCounts& counts = g_recording.counts;
    check(g_recording.record_count <= kMaxRecords, "at most 32,768 records");
    for (std::uint32_t i = 0; i < g_recording.record_count; ++i) {
        check(g_recording.records[i].time_ms < kTimeStampLimit, "every time below 65,536");
        check(i == 0 || g_recording.records[i - 1].time_ms <= g_recording.records[i].time_ms,
              "records in time order");
        check(!limits.merge || i == 0 || g_recording.records[i - 1].time_ms < g_recording.records[i].time_ms,
              "with --merge, one record a millisecond");
    }
    check(g_recording.record_count == 0 || g_recording.records[0].time_ms == 0, "time 0 is the first record");
    check(limits.merge || counts.merged == 0, "nothing merged without --merge");
    check(counts.motion_reports == g_recording.record_count + counts.merged,
          "each motion report is a record or merged into one");
    // A report that ends the recording is handed in and not recorded.
    const std::uint64_t taken = counts.motion_reports + counts.skipped;
    check(counts.reports == taken || counts.reports == taken + 1, "every report is counted once");
    check(counts.steps_back <= counts.motion_reports && counts.clamped_reports <= counts.motion_reports,
          "steps back and clamped reports are motion reports");
    check(counts.clamped_records <= g_recording.record_count, "clamped records are records");
    check(counts.moving_intervals <= counts.motion_reports, "intervals lie between motion reports");
    check(g_trail.reports.size() == counts.motion_reports, "the trail holds every motion report");
    check(g_trail.reports.capacity() == kMaxReportRows, "the trail never reallocates");
    check(g_trail.gaps_us.size() == (counts.dropped_gaps < kMaxGapStamps ? counts.dropped_gaps : kMaxGapStamps),
          "every gap is placed");
    // --seconds ends the recording at the first report at or past it: every
    // report kept lies before it, and so its record rounds to that
    // millisecond at the most.
    if (limits.seconds != 0) {
        const auto limit_us = std::uint64_t{limits.seconds} * 1'000'000;
        for (const Report& report : g_trail.reports) {
            const auto since = static_cast<std::uint64_t>(report.time_us) -
                               static_cast<std::uint64_t>(g_recording.start_us);
            check(report.time_us < g_recording.start_us || since < limit_us,
                  "nothing at or past --seconds");
        }
        check(g_recording.record_count == 0 ||
                  g_recording.records[g_recording.record_count - 1].time_ms <= limits.seconds * 1000,
              "no record past --seconds");
    }
    check(g_recording.stop != StopReason::record_limit || g_recording.record_count == kMaxRecords,
          "full only at 32,768 records");

    if (g_recording.record_count > 0) {
        const std::string text = reports_file_text(g_recording, g_trail, ReportsFacts{});
        check(text.rfind(std::string(kReportsMagic) + "1\n", 0) == 0, "the reports file names its format");
        check(count_lines(text, "# gap_at_us: ") == counts.dropped_gaps, "a gap line per gap");
        check(count_lines(text, "#") + count_lines(text, kReportsHeaderRow) + g_trail.reports.size() ==
                  count_lines(text, ""),
              "a row per motion report");
    }
    return 0;
}
