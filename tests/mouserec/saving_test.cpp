// Writing a recording: the names checked before it starts, the
// temporaries made then, the log and its reports file saved as a pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_bytes.h"
#include "mouserec/saving.h"
#include "temp_dir.h"

namespace mousewav::record {
namespace {

// Saving takes the records from here, so a test that saves fills it first.
Recording g_recording;

// The log alone through the steps mouserec takes: checked, prepared,
// saved. Empty on success, else the message.
std::string save_log(const std::string& name, bool force) {
    // The second name is for the reports file; left empty, the log is saved alone.
    const OutputNames names{name, {}};
    const OutputCheck check = check_outputs(names, force, {});
    // A refused name returns here, before a temporary is made, so there is nothing to clean up.
    if (check.exit_code != 0) return check.message;
    PreparedOutputs prepared;
    const std::string unwritable = prepare_outputs(names, prepared);
    if (!unwritable.empty()) return unwritable;
    // The same value of force goes to the check and to the save, because a file may appear under
    // the name between the two.
    return save_outputs(g_recording, {}, prepared, force).message;
}

// The tests use relative names and compare the whole folder listing, so each needs an empty folder
// of its own as the current one.
class Saving : public testing::InTempDir {};

TEST_F(Saving, RecordsAreWrittenByteForByte) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{1'000'000, 0x1234, -2});
    // The stamps are 65,535,000 us apart, which gives the largest time a record can have. The
    // values include the lowest 16-bit number and bytes that differ, so a swapped byte order would
    // show.
    add_report(g_recording, Report{1'000'000 + 65'535'000, -32768, 0x7F01});
    ASSERT_EQ(save_log("mouse.bin", false), "");
    const testing::Bytes expected = testing::encode_log({{0, 0x1234, -2}, {65535, -32768, 0x7F01}});
    EXPECT_EQ(testing::read_file("mouse.bin"), expected);
    // Checks the helper encode_log against bytes written by hand: 8 a record, a 4-byte time and
    // two 2-byte movements, lowest byte first. 0x1234 is 34 12, -2 is FE FF and 65,535 is FF FF 00
    // 00.
    EXPECT_EQ(expected, (testing::Bytes{0, 0, 0, 0, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x01, 0x7F}));
    // The log is the one file left, with no temporary beside it.
    EXPECT_EQ(listing(), std::vector<std::string>{"mouse.bin"});
}

TEST_F(Saving, AnExistingFileIsRefusedUnlessForced) {
    testing::write_file("taken.bin", {1, 2, 3});
    EXPECT_EQ(check_outputs({"taken.bin", {}}, false, {}).message,
              "taken.bin exists; --force replaces it, --output names another file");
    EXPECT_EQ(check_outputs({"taken.bin", {}}, true, {}).exit_code, 0);
    EXPECT_EQ(check_outputs({"free.bin", {}}, false, {}).exit_code, 0);
    std::filesystem::create_directory("folder.bin");
    // Force replaces files, not folders, so this name fails although force is set.
    EXPECT_EQ(check_outputs({"folder.bin", {}}, true, {}).exit_code, 1);

    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    EXPECT_EQ(save_log("taken.bin", false),
              "taken.bin exists; --force replaces it, --output names another file");
    // The refused save must leave the old bytes as they were.
    EXPECT_EQ(testing::read_file("taken.bin"), (testing::Bytes{1, 2, 3}));
    EXPECT_EQ(save_log("taken.bin", true), "");
    EXPECT_EQ(testing::read_file("taken.bin"), testing::encode_log({{0, 1, 1}}));
    EXPECT_EQ(listing(), (std::vector<std::string>{"folder.bin", "taken.bin"}));
}

TEST_F(Saving, PreparedBeforeRecordingWrittenAfter) {
    PreparedOutputs prepared;
    const OutputNames names{"later.bin", {}};
    // Making the temporaries before the recording brings out a folder that cannot be written while
    // nothing has been recorded that could be lost.
    ASSERT_EQ(prepare_outputs(names, prepared), "");
    EXPECT_EQ(listing(), std::vector<std::string>{});  // unnamed while it is written
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, -1, 1});
    ASSERT_TRUE(save_outputs(g_recording, {}, prepared, false).saved);
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));

    PreparedOutputs again;
    // The name is taken by now and preparing still succeeds; refusing a taken name is the work of
    // check_outputs and of the save.
    ASSERT_EQ(prepare_outputs(names, again), "");
    // Gives up the temporaries without touching the file that already has the name.
    abandon_outputs(again);
    EXPECT_EQ(listing(), std::vector<std::string>{"later.bin"});
    EXPECT_EQ(testing::read_file("later.bin"), testing::encode_log({{0, -1, 1}}));
}

TEST_F(Saving, ANameTakenDuringTheRecordingKeepsBothFilesBesideIt) {
    PreparedOutputs prepared;
    // Both names are free at this point, so the conflict can show up only at the save.
    ASSERT_EQ(prepare_outputs({"take.bin", "take.reports.csv"}, prepared), "");
    testing::write_file("take.reports.csv", {9});  // made by another program meanwhile
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 2, 3});
    const SaveResult saved = save_outputs(g_recording, "rows\n", prepared, false);
    // One taken name fails the pair. The log does not get its name either, though take.bin is
    // free, so a log never stands under its final name without its reports file.
    EXPECT_FALSE(saved.saved);
    const std::vector<std::string> names = listing();
    // In sorted order: the kept log, the other program's file, the kept reports. Each kept file
    // has its intended name, a dot and an ending that the test does not know, hence the checks of
    // the beginning alone.
    ASSERT_EQ(names.size(), 3u) << saved.message;
    EXPECT_EQ(testing::read_file("take.reports.csv"), testing::Bytes{9});
    EXPECT_EQ(names[0].rfind("take.bin.", 0), 0u);
    EXPECT_EQ(testing::read_file(names[0]), testing::encode_log({{0, 2, 3}}));
    EXPECT_EQ(names[2].rfind("take.reports.csv.", 0), 0u);
    EXPECT_EQ(testing::read_file(names[2]), (testing::Bytes{'r', 'o', 'w', 's', '\n'}));
    // The message must give the names the files really have, or the user could not find what was
    // recorded.
    EXPECT_EQ(saved.message, "cannot write take.reports.csv: File exists; what was recorded is kept as " +
                                 names[0] + " and " + names[2]);
}

TEST_F(Saving, TheInputAndTheTwoOutputsAreComparedByIdentity) {
    testing::write_file("in.dump", {1, 2});
    // The folder must exist for the paths through sub/.. to resolve; it also serves as the name
    // that is a folder.
    std::filesystem::create_directory("sub");
    // A second name for the same file, which no comparison of paths would reveal.
    std::filesystem::create_hard_link("in.dump", "linked.dump");
    // (names, input, exit code, message)
    const struct {
        // Names that clash with the input or each other give exit code 2, and a name that cannot
        // be written gives 1. The two spellings of a.bin must be found equal although no such file
        // exists yet.
        OutputNames names;
        std::string input;
        int exit_code;
        std::string message;
    } rows[] = {
        {{"sub/../in.dump", {}}, "in.dump", 2, "--output sub/../in.dump is the input in.dump; it would be replaced"},
        {{"linked.dump", {}}, "./in.dump", 2, "--output linked.dump is the input ./in.dump; it would be replaced"},
        {{"a.bin", "in.dump"}, "in.dump", 2, "the reports file in.dump is the input in.dump; it would be replaced"},
        {{"a.bin", "./a.bin"}, "in.dump", 2, "--output a.bin and the reports file ./a.bin name one file"},
        {{"a.bin", "sub/../a.bin"}, {}, 2, "--output a.bin and the reports file sub/../a.bin name one file"},
        {{"a.bin", "a.reports.csv"}, "in.dump", 0, ""},
        {{"a.bin", "sub"}, {}, 1, "cannot write sub: it is a folder"},
    };
    for (const auto& row : rows) {
        // Force is on, so a refusal cannot come from the file merely existing: force must not
        // allow the input to be replaced.
        const OutputCheck check = check_outputs(row.names, true, row.input);
        EXPECT_EQ(check.exit_code, row.exit_code) << row.names.log << " " << row.names.reports;
        EXPECT_EQ(check.message, row.message);
    }
    // Checking creates and removes nothing.
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.dump", "linked.dump", "sub"}));
}

TEST_F(Saving, AFailureSaysWhy) {
    start_recording(g_recording, RecordingLimits{});
    add_report(g_recording, Report{0, 1, 1});
    // The missing folder is not created. The reason is the system's own wording, so the test
    // expects a POSIX platform.
    EXPECT_EQ(save_log("missing/mouse.bin", false),
              "cannot write missing/mouse.bin: No such file or directory");
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mousewav::record
