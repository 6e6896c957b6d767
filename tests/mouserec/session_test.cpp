// mouserec's sequence over a stand-in platform that captures what each
// test hands it and keeps what it is asked to show: the rules that hold
// on every platform alike, whose real captures the end-to-end suites run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_bytes.h"
#include "mouserec/session.h"
#include "temp_dir.h"
#include "version.h"

namespace mousewav::record {
namespace {

// What the stand-in captures, and what it was asked to do, in order.
struct StandIn {
    // Returned unchanged by capture_recording, so a test picks the outcome by filling its failure,
    // read_error or partial_bytes before the run.
    CaptureResult result;
    std::vector<Report> reports;  // handed to the recording, which then ends
    int summary_exit_code = 0;
    // One entry per interface call, mostly a word for the call and then its text, so comparing the
    // whole vector checks both the order and that nothing else was called.
    std::vector<std::string> calls;
};

// Global because the capture interface is free functions that take no context; a test can reach
// them only through shared state.
StandIn g_stand_in;

}  // namespace

// The capture interface, as the stand-in answers it.
RecorderForms recorder_forms() {
    return RecorderForms{DeviceOptions::offered, HelpLayout::columns, SummaryLayout::aligned};
}

DeviceList list_devices() {
    g_stand_in.calls.push_back("list");
    return DeviceList{"a\tMouse\n", {}, {}};
}

void prepare_capture() { g_stand_in.calls.push_back("prepare"); }

// The reports go in through add_report and the recording is stopped before the result returns,
// even when that result carries a failure. The options are ignored.
CaptureResult capture_recording(Recording& recording, const RecordOptions&) {
    g_stand_in.calls.push_back("capture");
    for (const Report& report : g_stand_in.reports) add_report(recording, report);
    stop_recording(recording, StopReason::end_of_input);
    return g_stand_in.result;
}

bool show_answer(const std::string& text) {
    g_stand_in.calls.push_back("answer: " + text);
    return true;
}

void show_error(const std::string& text) { g_stand_in.calls.push_back("error: " + text); }

void show_usage_error(const std::string& what) { g_stand_in.calls.push_back("usage error: " + what); }

void show_failure(const std::string& message) { g_stand_in.calls.push_back("failure: " + message); }

void show_warning(const std::string& message) { g_stand_in.calls.push_back("warning: " + message); }

int show_summary(const std::string& summary, const OutputNames& names, SummaryPlace place) {
    g_stand_in.calls.push_back("summary of " + names.log + " and " + names.reports +
                               (place == SummaryPlace::standard_error ? " aside" : ""));
    // A search with rfind from position 0 can match only at the start, so this checks that the
    // summary opens with the device line.
    EXPECT_EQ(summary.rfind("device:            Stand-in Mouse\n", 0), 0U) << summary;
    return g_stand_in.summary_exit_code;
}

namespace {

// Each test starts from a capture that succeeds with no reports, then changes only what it is
// about.
class Session : public testing::InTempDir {
protected:
    void SetUp() override {
        testing::InTempDir::SetUp();
        // Replaces everything an earlier test left in the global, its calls and exit code
        // included.
        g_stand_in = StandIn{};
        g_stand_in.result.device_name = "Stand-in Mouse";
        g_stand_in.result.device_id = "bus 0003, vendor 046d, product c077";
        g_stand_in.result.clock = "CLOCK_MONOTONIC";
        g_stand_in.result.started = "2026-12-24T05:10:42.123456Z";
    }

    // Takes the vector by value so that the program name can go in front as argv[0]. No null
    // pointer follows the last argument, so argc alone marks the end.
    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "mouserec");
        return run_mouserec(static_cast<int>(args.size()), args.data());
    }
};

TEST_F(Session, AnOutputThatCannotBeTakenIsRefusedBeforeAnythingIsCaptured) {
    testing::write_file("mouse.bin", {1, 2, 3});
    // With no arguments the output is mouse.bin, which is already there. The failure is the sole
    // call, so neither prepare nor capture ran.
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(g_stand_in.calls, std::vector<std::string>{
                                    "failure: mouse.bin exists; --force replaces it, --output names another file"});
    EXPECT_EQ(testing::read_file("mouse.bin"), (testing::Bytes{1, 2, 3}));

    g_stand_in.calls.clear();
    // The two names differ as text but reach one file, so comparing the strings would not catch
    // it. This is a usage error and exits with 2, where the existing file gave 1.
    EXPECT_EQ(run({"--output", "a.bin", "--reports", "./a.bin"}), 2);
    EXPECT_EQ(g_stand_in.calls,
              std::vector<std::string>{"usage error: --output a.bin and the reports file ./a.bin name one file"});
    EXPECT_EQ(listing(), std::vector<std::string>{"mouse.bin"});
}

TEST_F(Session, ACaptureThatFailsOrRecordsNothingLeavesNoFile) {
    g_stand_in.result.failure = "cannot open /dev/input/event9: No such device";
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(g_stand_in.calls, (std::vector<std::string>{
                                    "prepare", "capture", "failure: cannot open /dev/input/event9: No such device"}));
    EXPECT_EQ(listing(), std::vector<std::string>{});

    g_stand_in.calls.clear();
    // The failure has to go, or the second run would end on it before the reports matter.
    g_stand_in.result.failure.clear();
    g_stand_in.reports = {Report{5, 0, 0}};  // a button alone
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(g_stand_in.calls.back(), std::string("failure: ") + kNothingMovedText);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(Session, WarningsComeBeforeTheSavingAndTheSummarySaysTheExitCode) {
    // Stamps are in microseconds and the log counts milliseconds from the first report, so 1,000
    // and 2,000 become 0 and 1 in the log below.
    g_stand_in.reports = {Report{1'000, 3, -4}, Report{2'000, 1, 0}};
    // A read error after some reports is a warning, not a failure: what was captured is still
    // saved, and the exit code is the one show_summary returns.
    g_stand_in.result.read_error = "reading ev failed: Input/output error";
    g_stand_in.result.partial_bytes = 5;
    g_stand_in.summary_exit_code = kSummaryLostExitCode;
    EXPECT_EQ(run({"--output", "take.bin"}), kSummaryLostExitCode);
    EXPECT_EQ(g_stand_in.calls,
              (std::vector<std::string>{"prepare", "capture", "warning: reading ev failed: Input/output error",
                                        "warning: the input ends inside an event; its last 5 bytes are ignored",
                                        "summary of take.bin and take.reports.csv"}));
    EXPECT_EQ(testing::read_file("take.bin"), testing::encode_log({{0, 3, -4}, {1, 1, 0}}));
    const testing::Bytes reports = testing::read_file("take.reports.csv");
    const std::string text(reports.begin(), reports.end());
    EXPECT_NE(text.find("# device: Stand-in Mouse\n# device_id: bus 0003, vendor 046d, product c077\n"
                        "# clock: CLOCK_MONOTONIC\n# started: 2026-12-24T05:10:42.123456Z\n"),
              std::string::npos)
        << text;
    // One byte takes the singular wording, where the 5 above took the plural.
    EXPECT_EQ(partial_event_warning(1), "the input ends inside an event; its last byte is ignored");
}

TEST(ReportsFacts, AStreamHasItsOwnStampsAndNoDevice) {
    CaptureResult capture;
    capture.device_name = "events.dump";
    capture.stream = true;
    const ReportsFacts stream = reports_facts(capture);
    EXPECT_EQ(stream.program, std::string("mouserec ") + kVersion);
    EXPECT_EQ(stream.clock, kStreamClock);
    // The joined text is empty only if all three are, so the device_name set above must not reach
    // the facts of a stream.
    EXPECT_EQ(stream.device + stream.device_id + stream.started, "");

    // The values go in by position, so this depends on the field order of CaptureResult; swapping
    // two of its string fields would still compile. The false turns stream off again.
    capture = CaptureResult{"USB Mouse", false, "\\\\?\\HID#VID_046D", "QueryPerformanceCounter at 10000000 Hz",
                            "2026-12-24T05:10:42.123456Z", {}, {}, 0};
    const ReportsFacts device = reports_facts(capture);
    EXPECT_EQ(device.device, "USB Mouse");
    EXPECT_EQ(device.device_id, "\\\\?\\HID#VID_046D");
    EXPECT_EQ(device.clock, "QueryPerformanceCounter at 10000000 Hz");
    EXPECT_EQ(device.started, "2026-12-24T05:10:42.123456Z");
}

}  // namespace
}  // namespace mousewav::record
