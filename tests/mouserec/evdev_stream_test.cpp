// Input events made into reports: the assembler's rules and the decoder of
// the kernel's 24-byte event records.
#include <gtest/gtest.h>

#include <vector>

#include "mouserec/evdev_stream.h"

namespace mousewav::record {
namespace {

// Input events made by hand go to a ReportAssembler, and raw bytes go to an EventDecoder. The
// decoder turns bytes into events, the assembler turns events into reports or gaps, and
// record_event() carries those into a Recording. Assembler and decoder both keep state between
// calls, so each stream needs a fresh one and its events in order. The constants here name event
// types and codes that add nothing to a report's movement.
constexpr std::uint16_t kEvKey = 0x01;
constexpr std::uint16_t kEvMsc = 0x04;
constexpr std::uint16_t kBtnLeft = 0x110;
constexpr std::uint16_t kRelWheel = 0x08;
constexpr std::uint16_t kMscScan = 0x04;

// The time may stay 0 because a report takes its time from the SYN_REPORT that ends it, not from
// its movements.
InputEvent rel_x(std::int32_t v, std::int64_t t = 0) { return {t, kEvRel, kRelX, v}; }
InputEvent rel_y(std::int32_t v, std::int64_t t = 0) { return {t, kEvRel, kRelY, v}; }
InputEvent syn(std::int64_t t) { return {t, kEvSyn, kSynReport, 0}; }
InputEvent dropped(std::int64_t t) { return {t, kEvSyn, kSynDropped, 0}; }

// What the assembler makes of events: reports as (time, dx, dy), gaps as
// time -1.
struct Out {
    // 64 bits for the movements too, since a sum of several events can pass the range of one
    // event's 32-bit value.
    std::int64_t time_us, dx, dy;
    bool operator==(const Out&) const = default;
};
// GoogleTest finds this by its name and prints the fields; otherwise a failed comparison would
// show raw bytes.
void PrintTo(const Out& o, std::ostream* os) { *os << "{" << o.time_us << ", " << o.dx << ", " << o.dy << "}"; }
// No expected report has the time -1, so a gap can't be taken for one.
constexpr Out kGap{-1, 0, 0};

std::vector<Out> assemble(const std::vector<InputEvent>& events) {
    ReportAssembler assembler;
    std::vector<Out> out;
    for (const InputEvent& event : events) {
        Report report{};
        // report is read only when the result says that it was completed.
        switch (assemble_event(assembler, event, report)) {
            case Assembled::report: out.push_back({report.time_us, report.dx, report.dy}); break;
            case Assembled::gap: out.push_back(kGap); break;
            case Assembled::nothing: break;
        }
    }
    return out;
}

TEST(ReportAssembler, Rules) {
    struct Row {
        const char* what;
        std::vector<InputEvent> events;
        std::vector<Out> expected;
    };
    // In the first row with SYN_DROPPED, the 50 before it and the 60 and 70 after it are all lost.
    // syn(3) only ends the gap and yields no report, so the next one is {4, 4, 0}. A SYN_REPORT
    // without any movement before it does yield a report, with 0 and 0. The large sums reach
    // 4,000,000,000, beyond the 2,147,483,647 of a signed 32-bit number.
    const Row rows[] = {
        {"a report ends at SYN_REPORT, stamped with its time",
         {rel_x(3, 10), rel_y(-4, 10), syn(10), rel_y(7, 20), syn(20)}, {{10, 3, -4}, {20, 0, 7}}},
        {"several events of one axis are summed",
         {rel_x(100), rel_x(-30), rel_y(5), rel_y(6), syn(1)}, {{1, 70, 11}}},
        {"sums pass 16 and 32 bits",
         {rel_x(2'000'000'000), rel_x(2'000'000'000), rel_y(-2'000'000'000), rel_y(-2'000'000'000), syn(1)},
         {{1, 4'000'000'000, -4'000'000'000}}},
        {"buttons, wheel and scan codes move nothing",
         {{0, kEvMsc, kMscScan, 90001}, {0, kEvKey, kBtnLeft, 1}, {0, kEvRel, kRelWheel, -1}, syn(5)},
         {{5, 0, 0}}},
        {"events before the stream's first SYN_REPORT belong to the first report",
         {rel_x(1), syn(2)}, {{2, 1, 0}}},
        {"SYN_DROPPED drops the report being assembled and all up to the next SYN_REPORT",
         {rel_x(1), syn(1), rel_x(50), dropped(2), rel_x(60), rel_y(70), syn(3), rel_x(4), syn(4)},
         {{1, 1, 0}, kGap, {4, 4, 0}}},
        {"SYN_DROPPED right after a report drops the next one",
         {rel_x(1), syn(1), dropped(2), rel_x(9), syn(3), rel_y(2), syn(4)}, {{1, 1, 0}, kGap, {4, 0, 2}}},
        {"a second SYN_DROPPED within a gap is the same gap",
         {dropped(1), rel_x(5), dropped(2), syn(3), rel_x(1), syn(4)}, {kGap, {4, 1, 0}}},
        {"two gaps", {dropped(1), syn(2), dropped(3), syn(4), syn(5)}, {kGap, kGap, {5, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(assemble(row.events), row.expected);
    }
}

TEST(ReportAssembler, EndDropStartsAFreshReport) {
    ReportAssembler assembler;
    Report report{};
    EXPECT_EQ(assemble_event(assembler, rel_x(5), report), Assembled::nothing);
    EXPECT_EQ(assemble_event(assembler, dropped(1), report), Assembled::gap);
    // Ends the gap without waiting for a SYN_REPORT. Otherwise the rel_y(2) below would be
    // dropped, and syn(3) would only close the gap.
    end_drop(assembler);
    EXPECT_EQ(assemble_event(assembler, rel_y(2), report), Assembled::nothing);
    ASSERT_EQ(assemble_event(assembler, syn(3), report), Assembled::report);
    // dx is 0 because the 5 from before the gap must not leak into the new report.
    EXPECT_EQ((Out{report.time_us, report.dx, report.dy}), (Out{3, 0, 2}));
}

TEST(ReportAssembler, RecordEventFeedsTheRecording) {
    static Recording recording;
    // The recording has to be started before the first event is fed to it.
    start_recording(recording, RecordingLimits{});
    ReportAssembler assembler;
    // Three reports come of these events. The one at 1,002,000 holds only a button and is counted
    // as skipped; the movement of 9 falls into the gap. That leaves two records, the second 3,499
    // us after the first, which gives 3 ms.
    const std::vector<InputEvent> events = {
        rel_x(2, 1'000'000), syn(1'000'000), dropped(1'000'500), rel_x(9, 1'001'000), syn(1'001'000),
        {1'002'000, kEvKey, kBtnLeft, 1}, syn(1'002'000), rel_y(-3, 1'003'499), syn(1'003'499),
    };
    // The result must be true for each event, also for those that complete no report.
    for (const InputEvent& event : events) EXPECT_TRUE(record_event(recording, assembler, event));
    ASSERT_EQ(recording.record_count, 2U);
    EXPECT_EQ(recording.records[1].time_ms, 3U);
    EXPECT_EQ(recording.records[1].vy, -3);
    EXPECT_EQ(recording.counts.dropped_gaps, 1U);
    EXPECT_EQ(recording.counts.skipped, 1U);
}

std::vector<unsigned char> event_bytes(std::int64_t seconds, std::int64_t microseconds, std::uint16_t type,
                                       std::uint16_t code, std::int32_t value) {
    std::vector<unsigned char> bytes;
    // Writes the lowest byte first: 0x1122 becomes 22 11.
    const auto put = [&bytes](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put(static_cast<std::uint64_t>(seconds), 8);
    put(static_cast<std::uint64_t>(microseconds), 8);
    put(type, 2);
    put(code, 2);
    // The cast keeps the bits of a negative value, so -5 is written as FB FF FF FF. With the two
    // times of 8 bytes, and type and code of 2 each, the record comes to 24 bytes.
    put(static_cast<std::uint32_t>(value), 4);
    return bytes;
}

bool same(const InputEvent& a, const InputEvent& b) {
    return a.time_us == b.time_us && a.type == b.type && a.code == b.code && a.value == b.value;
}

TEST(EventDecoder, FieldsAreLittleEndianAtTheirOffsets) {
    struct Row {
        const char* what;
        std::int64_t seconds, microseconds;
        std::uint16_t type, code;
        std::int32_t value;
        std::int64_t time_us;
    };
    // The time is seconds * 1,000,000 + microseconds, for negative seconds too: -2 and 999,999
    // give -1,000,001. In the second row the bytes within each field differ, so a wrong order or
    // offset shows. The smallest value is written as a subtraction because 2,147,483,648 doesn't
    // fit an int.
    const Row rows[] = {
        {"a motion event", 12345, 678901, kEvRel, kRelY, -5, 12'345'678'901},
        {"bytes of each field differ", 0x0102030405, 0x0A0B0C, 0x1122, 0x3344, 0x55667788,
         0x0102030405LL * 1'000'000 + 0x0A0B0C},
        {"zero", 0, 0, 0, 0, 0, 0},
        {"negative value and seconds", -2, 999'999, kEvRel, kRelX, -2'147'483'647 - 1, -1'000'001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto bytes = event_bytes(row.seconds, row.microseconds, row.type, row.code, row.value);
        // decode_event() is given no length, so the size is settled before it reads.
        ASSERT_EQ(bytes.size(), kInputEventBytes);
        EXPECT_TRUE(same(decode_event(bytes.data()), InputEvent{row.time_us, row.type, row.code, row.value}));
    }
}

TEST(EventDecoder, PiecesOfAnySizeAndATrailingPartialEvent) {
    std::vector<unsigned char> stream;
    std::vector<InputEvent> expected;
    for (int i = 0; i < 7; ++i) {
        // Time, code and value change from one event to the next, so a lost, repeated or shifted
        // event can't go unnoticed.
        const auto bytes = event_bytes(100 + i, 1000 * i, kEvRel, static_cast<std::uint16_t>(i % 2), i - 3);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        expected.push_back({(100 + i) * 1'000'000LL + 1000 * i, kEvRel, static_cast<std::uint16_t>(i % 2), i - 3});
    }
    // No tail, the shortest partial event and the longest, one byte short of a whole one.
    for (const std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{23}}) {
        std::vector<unsigned char> with_tail = stream;
        with_tail.insert(with_tail.end(), tail, 0xAB);
        // Sizes below 24 split events over several calls, 24 fits them exactly, 25 moves the cut
        // by one byte each time, and 48 and 4,096 bring several events in one call.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{23}, std::size_t{24},
                                        std::size_t{25}, std::size_t{48}, std::size_t{4096}}) {
            SCOPED_TRACE("tail " + std::to_string(tail) + ", pieces of " + std::to_string(piece));
            // One decoder for the whole stream, because it keeps the bytes of an unfinished event
            // until the next piece arrives.
            EventDecoder decoder;
            std::vector<InputEvent> events;
            for (std::size_t at = 0; at < with_tail.size(); at += piece) {
                const std::size_t size = std::min(piece, with_tail.size() - at);
                // A piece that completes no event is no failure: the result is true as long as the
                // callback never says stop.
                EXPECT_TRUE(decode_events(decoder, with_tail.data() + at, size, [&](const InputEvent& e) {
                    events.push_back(e);
                    return true;
                }));
            }
            ASSERT_EQ(events.size(), expected.size());
            for (std::size_t i = 0; i < events.size(); ++i) EXPECT_TRUE(same(events[i], expected[i])) << i;
            // With a tail of 23 the stream has 7 * 24 + 23 = 191 bytes, and just those 23 stay
            // waiting.
            EXPECT_EQ(partial_event_bytes(decoder), tail);
        }
    }
}

TEST(EventDecoder, StopsWhereTheCallerSays) {
    std::vector<unsigned char> stream;
    for (int i = 0; i < 4; ++i) {
        const auto bytes = event_bytes(0, i, kEvRel, kRelX, i);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    EventDecoder decoder;
    int seen = 0;
    // The callback returns true for the first event (1 < 2) and false for the second.
    // decode_events() passes that on as false, and the last two events are not delivered although
    // their bytes were in the same piece.
    EXPECT_FALSE(decode_events(decoder, stream.data(), stream.size(), [&](const InputEvent&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace mousewav::record
