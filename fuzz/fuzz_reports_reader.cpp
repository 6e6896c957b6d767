// Reads any input as the text of a reports file and checks what must hold
// for every file: a refusal names the file and a line that exists and keeps
// nothing; an accepted file began as a reports file, and its reports are
// exactly its rows, in file order, as many as it has, at most
// kMaxReportRows; and it reads the same in pieces of any size, however
// they cut its lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "mouse_log/reports_file.h"
#include "mousestat/input.h"

namespace {

using namespace mousewav;

// A whole number as std::to_string writes it: no '+', no leading zeros,
// no "-0".
std::string normal(std::string_view field) {
    const bool negative = !field.empty() && field.front() == '-';
    if (negative) field.remove_prefix(1);
    while (field.size() > 1 && field.front() == '0') field.remove_prefix(1);
    if (field == "0") return "0";
    return (negative ? "-" : "") + std::string(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Input input;
    const std::string message = read_reports(text, "f.csv", input);

    // In small pieces, the size from the text's length: the same reading.
    ReportsMetadata metadata;
    std::vector<Report> reports;
    const ReportsRefusal refusal = read_reports_file(text, metadata, reports, 1 + size % 13);
    check((refusal.why.empty() ? std::string() : "mousestat: f.csv: line " +
                                                     std::to_string(refusal.line) + ": " +
                                                     refusal.why + "\n") == message,
          "a refusal that depends on the pieces");
    check(reports == input.motions && metadata.values == input.metadata.values &&
              metadata.gaps_at_us == input.metadata.gaps_at_us &&
              metadata.version == input.metadata.version,
          "a reading that depends on the pieces");

    // The lines as a plain reader sees them.
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    std::uint64_t lines = 0;
    std::size_t rows = 0;
    bool header = false;
    bool first = true;
    for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = rest.find('\n', at);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view line = rest.substr(at, end - at);
        at = end + 1;
        ++lines;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        if (!header) {
            header = true;
            continue;
        }
        if (!message.empty()) continue;
        // An accepted row is the report at its place.
        check(rows < input.motions.size(), "fewer reports than rows");
        const Report& m = input.motions[rows];
        const std::size_t c1 = line.find(',');
        const std::size_t c2 = line.find(',', c1 + 1);
        check(c1 != std::string_view::npos && c2 != std::string_view::npos, "a row without commas");
        check(normal(line.substr(0, c1)) == std::to_string(m.time_us), "a time read wrong");
        check(normal(line.substr(c1 + 1, c2 - c1 - 1)) == std::to_string(m.dx), "a dx read wrong");
        check(normal(line.substr(c2 + 1)) == std::to_string(m.dy), "a dy read wrong");
        ++rows;
    }

    if (!message.empty()) {
        const std::string lead = "mousestat: f.csv: line ";
        check(message.compare(0, lead.size(), lead) == 0, "a refusal does not name file and line");
        check(message.back() == '\n', "a refusal does not end its line");
        const std::uint64_t line = std::strtoull(message.c_str() + lead.size(), nullptr, 10);
        check(line >= 1 && line <= lines + 1, "a refusal names a line the file does not have");
        check(input.motions.empty() && input.metadata.values.empty() &&
                  input.metadata.gaps_at_us.empty(),
              "a refused file left reports or metadata");
        return 0;
    }
    check(is_reports_file(text), "a file that is no reports file was accepted");
    check(input.metadata.version == kReportsVersion, "an unknown version was accepted");
    check(header, "a file without a header row was accepted");
    check(rows == input.motions.size(), "reports and rows differ in number");
    check(rows >= 1 && rows <= kMaxReportRows, "a number of reports out of bounds");
    return 0;
}
