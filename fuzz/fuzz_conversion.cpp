// Runs the whole conversion on any input as the content of "mouse.bin",
// over files kept in memory, and checks what must hold for every log:
// a refusal exactly when the file is too large, has no whole record or has
// a time stamp over 65535, and otherwise two outputs whose sizes and header
// fields follow from the last time stamp, and an interval of 1 to 15 ms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"
#include "memory_platform.h"
#include "mouse_log/mouse_log.h"
#include "render/moving_sum.h"
#include "render/wav_file.h"
#include "run/conversion_run.h"

namespace {

using namespace mousewav;

constexpr std::uint8_t kOldRaw[] = "earlier raw output";
constexpr std::uint8_t kOldSum[] = "earlier moving-sum output";

std::uint32_t u32le(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

bool same(memory_platform::StoredFile file, const std::uint8_t* bytes, std::uint32_t size) {
    return file.exists && file.size == size && std::memcmp(file.bytes, bytes, size) == 0;
}

void check_wav(const char* name, std::uint32_t frames) {
    const memory_platform::StoredFile file = memory_platform::output(name);
    check(file.exists, "an output is missing");
    check(file.size == wav_file_bytes(frames), "an output has the wrong size");
    check(std::memcmp(file.bytes, "RIFF", 4) == 0 && std::memcmp(file.bytes + 8, "WAVE", 4) == 0 &&
              std::memcmp(file.bytes + 36, "data", 4) == 0,
          "an output's chunk ids are wrong");
    check(u32le(file.bytes + 4) == file.size - 8, "the RIFF size does not match the file");
    check(u32le(file.bytes + 40) == file.size - 44, "the data size does not match the file");
}

// What the log should give, worked out from its bytes alone.
const char* expected_refusal(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxLogBytes) return "File is very large";
    if (size < 8) return "File has no records";
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        if (u32le(data + at) > 65535) return "Time stamp is over 65535 ms";
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    memory_platform::reset();
    memory_platform::set_log(data, size);
    memory_platform::set_output(kRawOutputName, kOldRaw, sizeof kOldRaw);
    memory_platform::set_output(kMovingSumOutputName, kOldSum, sizeof kOldSum);

    const RunOutcome outcome = convert_mouse_log();
    check(memory_platform::temporary_files() == 0, "a temporary file is left");

    const char* refusal = expected_refusal(data, size);
    if (refusal != nullptr) {
        check(outcome.failed, "a bad log was accepted");
        check(std::strcmp(outcome.text, refusal) == 0, "the wrong refusal");
        check(outcome.caption == nullptr, "a refusal has a caption");
        check(same(memory_platform::output(kRawOutputName), kOldRaw, sizeof kOldRaw) &&
                  same(memory_platform::output(kMovingSumOutputName), kOldSum, sizeof kOldSum),
              "a refusal changed an output");
        return 0;
    }

    check(!outcome.failed, "a good log was refused");
    const std::uint32_t last = u32le(data + (size / 8 - 1) * 8);
    check_wav(kRawOutputName, last);
    check_wav(kMovingSumOutputName, last > 16 ? last - 16 : 0);

    // "...Polling = N ms" with N from 1 to 15.
    static constexpr char kLead[] = "WAV-Files is ready to use\r\nPolling = ";
    check(std::strncmp(outcome.text, kLead, sizeof kLead - 1) == 0, "the result text");
    const char* digits = outcome.text + sizeof kLead - 1;
    char* end = nullptr;
    const long interval = std::strtol(digits, &end, 10);
    check(interval >= 1 && interval <= 15 && std::strcmp(end, " ms") == 0, "the polling interval");
    check(std::strcmp(outcome.caption, "Rezult of operation") == 0, "the result caption");
    return 0;
}
