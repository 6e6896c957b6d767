// The whole conversion, from "mouse.bin" to both outputs and the box that
// ends the run, over files kept in memory so that every file service can
// be made to fail.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "log_bytes.h"
#include "memory_platform.h"
#include "render/wav_file.h"
#include "run/conversion_run.h"

namespace mousewav {
namespace {

using memory_platform::Fault;
using platform::MessageIcon;
using testing::Bytes;
using testing::encode_log;
using testing::Rec;

// A log and two old outputs are placed in the memory platform, convert_mouse_log runs, and the
// tests check both the returned RunOutcome and the files stored afterwards. Successful runs are
// compared with the models in the testing helpers, refused or failed ones with the old outputs.
// These two differ in length and fill byte, so an untouched, swapped or partly written file can be
// told apart.
const Bytes kOldRaw(100, 0x11);
const Bytes kOldSum(60, 0x22);

// A missing file is recorded as a failure and comes back as empty bytes, so the caller goes on and
// its own comparison reports too.
Bytes stored(const char* name) {
    const memory_platform::StoredFile file = memory_platform::output(name);
    EXPECT_TRUE(file.exists) << name;
    return file.exists ? Bytes(file.bytes, file.bytes + file.size) : Bytes{};
}

class Conversion : public ::testing::Test {
protected:
    // Starts from a folder that holds the log and outputs of an earlier run.
    void with_log(const Bytes& bytes) {
        // The copy in the fixture outlives the caller's temporary, since set_log is given only a
        // pointer and a length.
        log_ = bytes;
        // Drops the files of the previous case, so a loop can call with_log once per row. Faults
        // are injected after this call, not before.
        memory_platform::reset();
        memory_platform::set_log(log_.data(), log_.size());
        // The lengths 100 and 60 here must stay equal to the sizes of kOldRaw and kOldSum.
        memory_platform::set_output(kRawOutputName, kOldRaw.data(), 100);
        memory_platform::set_output(kMovingSumOutputName, kOldSum.data(), 60);
    }

    // text is a std::string so that EXPECT_EQ compares the characters; with two plain char
    // pointers it would compare addresses. Old outputs are left to the caller, because what may
    // have changed depends on the fault.
    void expect_refused(const RunOutcome& outcome, const std::string& text, MessageIcon icon,
                        const char* what) {
        EXPECT_TRUE(outcome.failed) << what;
        EXPECT_EQ(outcome.text, text) << what;
        EXPECT_EQ(outcome.caption, nullptr) << what << ": the system's default caption";
        EXPECT_EQ(outcome.icon, icon) << what;
        EXPECT_EQ(memory_platform::temporary_files(), 0) << what;
    }

    Bytes log_;
};

// Stamps run from 4 to 200 in equal steps, so the polling interval is 4 whatever pair of
// neighbours is taken. The values differ from record to record and between channels, which shows a
// shifted frame or swapped channels.
std::vector<Rec> every_4_ms() {
    std::vector<Rec> records;
    for (std::int16_t i = 1; i <= 50; ++i) {
        records.push_back({static_cast<std::uint32_t>(4 * i), i, static_cast<std::int16_t>(-3 * i)});
    }
    return records;
}

TEST_F(Conversion, TypicalLogGivesBothFilesAndTheResult) {
    const std::vector<Rec> records = every_4_ms();
    with_log(encode_log(records));
    const RunOutcome outcome = convert_mouse_log();

    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(std::string(outcome.text), "WAV-Files is ready to use\r\nPolling = 4 ms");
    EXPECT_EQ(std::string(outcome.caption), "Rezult of operation");
    EXPECT_EQ(outcome.icon, MessageIcon::information);

    const Bytes raw = stored(kRawOutputName);
    const Bytes sum = stored(kMovingSumOutputName);
    // The last stamp, 200, is the raw frame count: frames 0 to 199, or 800 bytes, without the
    // record at 200 itself. The sum has 200 - 16 = 184 frames, or 736 bytes, and its RIFF size is
    // 736 + 36 = 772.
    ASSERT_EQ(raw.size(), 44u + 800u);
    ASSERT_EQ(sum.size(), 44u + 736u);
    EXPECT_EQ(testing::get_u32le(raw, 40), 800u);
    EXPECT_EQ(testing::get_u32le(sum, 40), 736u);
    EXPECT_EQ(testing::get_u32le(sum, 4), 772u);
    const auto model_raw = testing::model_raw_track(records, 200);
    EXPECT_EQ(testing::wav_frames(raw), model_raw);
    EXPECT_EQ(testing::wav_frames(sum), testing::model_moving_sum(model_raw));
    EXPECT_EQ(memory_platform::temporary_files(), 0);
}

TEST_F(Conversion, ShortTracksGiveAnEmptyMovingSumFile) {
    // The last stamp sets the raw frame count, so 0 gives a bare header even for the raw file. 16
    // is the last value with an empty sum, and 17 gives one frame: 44 + 4 = 48 bytes.
    for (std::uint32_t last : {0u, 1u, 16u, 17u}) {
        with_log(encode_log({{0, 5, 5}, {last, 1, 1}}));
        ASSERT_FALSE(convert_mouse_log().failed) << last;
        EXPECT_EQ(stored(kRawOutputName).size(), wav_file_bytes(last)) << last;
        const Bytes sum = stored(kMovingSumOutputName);
        ASSERT_EQ(sum.size(), last == 17 ? 48u : 44u) << last;
        EXPECT_EQ(testing::get_u32le(sum, 4), sum.size() - 8) << last;
        EXPECT_EQ(testing::get_u32le(sum, 40), sum.size() - 44) << last;
    }
}

TEST_F(Conversion, RefusedLogsTouchNoOutput) {
    struct Row {
        const char* what;
        Bytes log;
        Fault fault;
        const char* text;
        MessageIcon icon;
    };
    const Bytes good = encode_log(every_4_ms());
    // The too large row is 256 KiB plus one byte. In the time stamp row the bad stamp stands
    // between 8 and 70, so looking at the first and last records alone would miss it.
    const Row rows[] = {
        {"cannot be opened", good, Fault::open, "File Open Error", MessageIcon::error},
        {"too large", Bytes(262'145, 0), Fault::none, "File is very large",
         MessageIcon::information},
        {"empty", Bytes{}, Fault::none, "File has no records", MessageIcon::error},
        {"7 bytes", Bytes(7, 0), Fault::none, "File has no records", MessageIcon::error},
        {"time stamp 65536", encode_log({{8, 1, 1}, {65536, 1, 1}, {70, 1, 1}}), Fault::none,
         "Time stamp is over 65535 ms", MessageIcon::error},
        {"length unknown", good, Fault::size, "File Read Error", MessageIcon::error},
        {"read fails", good, Fault::read, "File Read Error", MessageIcon::error},
        {"read delivers less", good, Fault::short_read, "File Read Error", MessageIcon::error},
    };
    for (const Row& row : rows) {
        with_log(row.log);
        // Must follow with_log, which resets the memory platform.
        memory_platform::inject(row.fault);
        expect_refused(convert_mouse_log(), row.text, row.icon, row.what);
        EXPECT_EQ(stored(kRawOutputName), kOldRaw) << row.what;
        EXPECT_EQ(stored(kMovingSumOutputName), kOldSum) << row.what;
    }

    // After a bare reset there is neither a log nor an old output, so this run also shows that a
    // refusal creates no files.
    memory_platform::reset();
    expect_refused(convert_mouse_log(), "File Open Error", MessageIcon::error, "missing");
    EXPECT_FALSE(memory_platform::output(kRawOutputName).exists);
    EXPECT_FALSE(memory_platform::output(kMovingSumOutputName).exists);
}

TEST_F(Conversion, AFailedOutputLeavesBothPreviousFilesAsTheyWere) {
    // Each fault hits each output once, ten runs in all. Output 0 is the raw file and output 1 the
    // moving sum.
    for (const Fault fault :
         {Fault::create, Fault::write_header, Fault::write_data, Fault::keep, Fault::finish}) {
        for (const int output : {0, 1}) {
            const std::string what =
                "fault " + std::to_string(static_cast<int>(fault)) + " on output " + std::to_string(output);
            with_log(encode_log(every_4_ms()));
            memory_platform::inject(fault, output);
            expect_refused(convert_mouse_log(), "File Write Error", MessageIcon::error, what.c_str());
            if (fault == Fault::finish && output == 1) {
                // Only the second replace itself, once the first is in place,
                // leaves the new raw file beside the old moving-sum file; a
                // failed flush or close comes before either is put in place.
                EXPECT_EQ(stored(kRawOutputName).size(), 844u) << what << ": put in place before";
            } else {
                // This also holds when the second output fails, so the raw file may not replace
                // its old version until the moving-sum file has been written as well.
                EXPECT_EQ(stored(kRawOutputName), kOldRaw) << what;
            }
            EXPECT_EQ(stored(kMovingSumOutputName), kOldSum) << what;
            EXPECT_EQ(memory_platform::temporary_files(), 0) << what;
        }
    }
}

TEST_F(Conversion, MatchesANaiveModelOnRandomLogs) {
    std::mt19937 random(8);
    for (int round = 0; round < 300; ++round) {
        std::vector<Rec> records;
        // At least one record, as an empty log is refused.
        const int count = std::uniform_int_distribution<int>(1, 400)(random);
        // The styles take turns, 75 rounds each. The highest stamp they can reach is 20 + 400 * 30
        // = 12020, far below the 65535 limit, so no round may be refused.
        const int style = round % 4;
        std::uint32_t t = std::uniform_int_distribution<std::uint32_t>(0, 20)(random);
        for (int i = 0; i < count; ++i) {
            switch (style) {
                case 0: t += std::uniform_int_distribution<std::uint32_t>(7, 9)(random); break;
                case 1: t += std::uniform_int_distribution<std::uint32_t>(0, 1)(random); break;  // many per ms
                // Sets the stamp instead of adding to it, so the last record need not have the
                // highest one.
                case 2: t = std::uniform_int_distribution<std::uint32_t>(0, 3000)(random); break;  // steps back
                default: t += std::uniform_int_distribution<std::uint32_t>(0, 30)(random); break;
            }
            // Large movements make the track and the sums wrap.
            const int limit = style == 3 ? 32767 : 50;
            std::uniform_int_distribution<int> move(-limit, limit);
            records.push_back({t, static_cast<std::int16_t>(move(random)),
                               static_cast<std::int16_t>(move(random))});
        }
        with_log(encode_log(records));
        const RunOutcome outcome = convert_mouse_log();
        ASSERT_FALSE(outcome.failed) << round;

        // The length follows the last record, not the highest stamp: if the stamps end 2500, 900,
        // the raw file has 900 frames and the movement at 2500 is not in it.
        const std::uint32_t last = records.back().time_ms;
        const auto raw = testing::model_raw_track(records, last);
        const std::string interval = std::to_string(testing::model_polling_interval(records));
        ASSERT_EQ(std::string(outcome.text), "WAV-Files is ready to use\r\nPolling = " + interval + " ms")
            << round;
        ASSERT_EQ(testing::wav_frames(stored(kRawOutputName)), raw) << round;
        // A last stamp of 16 or less must give an empty list on both sides.
        ASSERT_EQ(testing::wav_frames(stored(kMovingSumOutputName)), testing::model_moving_sum(raw))
            << round;
    }
}

}  // namespace
}  // namespace mousewav
