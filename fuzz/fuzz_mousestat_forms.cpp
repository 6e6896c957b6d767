// Takes any input as the content of a file given to mousestat, a mouse log
// or a reports file as its first line says, and runs the figures and all
// four forms over what loads. Checks what must hold for every input: the
// counts add up, the JSON parses, the CSV has a row per record or report,
// and the page is valid UTF-8 whose tags (SVG and all) are balanced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "mouse_log/mouse_log.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/figures/figures.h"
#include "mousestat/page/page.h"
#include "mousestat/input.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/summary.h"
#include "mousestat/forms/text_form.h"

namespace {

using namespace mousewav;

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto b = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++at;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07u;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[at + k]);
            if ((c & 0xC0u) != 0x80u) return false;
            code = code << 6 | (c & 0x3Fu);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

// Every element opened is closed in order, apart from <!DOCTYPE> and the
// void <meta>; self-closed ones ("/>") stand alone. Text holds no '<' but
// the tags'. Inside <style>, CSS holds no '<' either.
bool tags_balance(std::string_view page) {
    std::vector<std::string> open;
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = page.find('<', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = page.find('>', start);
        if (end == std::string_view::npos) return false;
        const std::string_view tag = page.substr(start + 1, end - start - 1);
        at = end + 1;
        if (tag.empty() || tag.find('<') != std::string_view::npos) return false;
        if (tag.front() == '!') continue;
        if (tag.front() == '/') {
            if (open.empty() || open.back() != tag.substr(1)) return false;
            open.pop_back();
            continue;
        }
        const std::string name(tag.substr(0, tag.find_first_of(" \n/")));
        if (tag.back() == '/' || name == "meta") continue;
        open.push_back(name);
    }
    return open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Input input;
    input.name = "in<&>\xFF.bin";
    if (is_reports_file(bytes)) {
        input.kind = InputKind::reports_file;
        if (!read_reports(bytes, input.name, input).empty()) return 0;
    } else {
        // As load_mouse_log takes a file.
        if (size > kMaxLogBytes || size < sizeof(MouseRecord)) return 0;
        input.kind = InputKind::mouse_log;
        input.log = std::make_unique<MouseLog>();
        std::memcpy(input.log->records, data, size);
        input.log->length = static_cast<std::uint32_t>(size);
        if (!time_stamps_fit(*input.log)) return 0;
        // Every record as a motion, as load_input gives them.
        for (std::uint32_t i = 0; i < record_count(*input.log); ++i) {
            const MouseRecord& record = input.log->records[i];
            input.motions.push_back({std::int64_t{record.time_ms} * 1000, record.vx, record.vy});
        }
    }

    const InputFigures figures = compute_input_figures(input);
    check(figures.polling.fit >= 0 && figures.polling.fit <= 1, "a fit beyond 0 to 1");
    std::uint64_t rows = 0;
    if (figures.log) {
        const LogFigures& log = *figures.log;
        rows = log.records;
        check(log.intervals + log.steps_back + 1 == log.records, "log intervals do not add up");
        std::uint64_t slots = log.longer;
        for (std::uint32_t count : log.histogram_ms) slots += count;
        check(slots == log.intervals, "the log's histogram does not add up");
        check(log.interval_ms.count + log.rests == log.intervals, "moving and rests do not add up");
    } else {
        const ReportsFigures& reports = *figures.reports;
        rows = reports.reports;
        check(reports.reports == input.motions.size(), "reports lost");
        check(reports.intervals + reports.steps_back + 1 == reports.reports,
              "report intervals do not add up");
        check(reports.interval_us.count + reports.shared_stamps + reports.rests ==
                  reports.intervals,
              "moving, shared and rests do not add up");
        std::uint64_t binned = reports.histogram.longer + reports.histogram.shared_stamps;
        for (std::uint32_t count : reports.histogram.counts) binned += count;
        check(binned == reports.intervals, "the histogram does not add up");
        check(reports.histogram.counts.size() <= 32, "too many bins to read");
    }

    const std::string json = format_json(figures, input.name);
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    check(!parsed.is_discarded(), "the JSON does not parse");
    check(parsed.contains("polling") && parsed.contains("kind"), "the JSON lacks its keys");

    const std::string text = format_text(figures, input.name);
    check(!text.empty() && text.back() == '\n', "the text does not end its line");

    const std::string csv = format_csv(input);
    std::uint64_t lines = 0;
    for (char c : csv) lines += c == '\n' ? 1 : 0;
    check(lines == rows + 1, "the CSV has not one row per record or report");

    const std::string page = format_html(input, figures, input.name);
    check(valid_utf8(page), "the page is not valid UTF-8");
    check(tags_balance(page), "the page's tags do not balance");
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        const std::string_view svg = std::string_view(page).substr(at, page.find("</svg>", at) - at);
        check(svg.find("nan") == std::string_view::npos && svg.find("inf") == std::string_view::npos,
              "a coordinate is not finite");
    }
    return 0;
}
