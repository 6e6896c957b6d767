// Takes any input as the content of a file given to mousestat, a mouse log
// or a reports file as its first line says, and runs the figures and all
// four forms over what loads. Checks what must hold for every input: the
// counts add up, the JSON parses, the CSV has a row per record or report,
// and the page is valid UTF-8 whose tags (SVG and all) are balanced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "mouse_log/mouse_log.h"
#include "mousestat/forms/csv_form.h"
#include "mousestat/forms/json_form.h"
#include "mousestat/forms/text_form.h"
#include "mousestat/input.h"
#include "mousestat/page/page.h"
#include "mousestat/view.h"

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
    // The same input walked in pieces for the figures alone (a reports
    // file's text in pieces of 7 bytes, cutting its lines).
    Input pieces;
    pieces.name = input.name;
    const ReadFor figures_only{false, kDefaultWindowMs, {}, {}};
    // A log walked in pieces for the page too, whose plots walk its
    // records as the log holds them.
    std::optional<Input> for_page;
    if (is_reports_file(bytes)) {
        if (!read_reports(bytes, input.name, input).empty()) return 0;
        check(read_reports(bytes, input.name, pieces, figures_only, 7).empty(),
              "read in pieces, the file is refused");
    } else {
        // As load_mouse_log takes a file.
        if (size > kMaxLogBytes || size < sizeof(MouseRecord)) return 0;
        const auto log = std::make_shared<MouseLog>();
        std::memcpy(log->records, data, size);
        log->length = static_cast<std::uint32_t>(size);
        if (!time_stamps_fit(*log)) return 0;
        take_log(log, input);
        take_log(log, pieces, figures_only);
        for_page.emplace();
        for_page->name = input.name;
        take_log(log, *for_page, ReadFor{false, kDefaultWindowMs, {}, SpeedPlot{true, {}}});
    }

    // The views and the forms as the run makes them.
    const std::size_t rows = input.motions.size();
    std::vector<Input> inputs;
    inputs.push_back(std::move(input));
    const std::vector<InputView> views = view_inputs(std::move(inputs), kDefaultWindowMs);
    const InputView& view = views[0];
    const Figures& figures = view.figures;
    check(figures.polling.fit >= 0 && figures.polling.fit <= 1, "a fit beyond 0 to 1");
    check(figures.reports == rows, "reports lost");
    check(figures.intervals + figures.steps_back + 1 == figures.reports, "intervals do not add up");
    check(figures.moving.count + figures.shared_stamps + figures.rests == figures.intervals,
          "moving, shared and rests do not add up");
    check(figures.shared_stamps <= figures.zero_intervals, "more shared stamps than intervals of 0");
    const IntervalHistogram& histogram = figures.histogram;
    check(histogram.binned() + histogram.shared_stamps == figures.intervals,
          "the histogram does not add up");
    check(histogram.shared_stamps == figures.shared_stamps, "the histogram's shared stamps differ");
    check(histogram.counts.size() <= 32, "too many bins to read");
    check(view.shared_histogram.counts == histogram.counts, "the page's bins of one input differ");

    const std::string json = format_json(views, FormOptions{});
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    check(!parsed.is_discarded(), "the JSON does not parse");
    check(parsed.contains("polling") && parsed.contains("kind"), "the JSON lacks its keys");

    const std::string text = format_text(views, FormOptions{});
    check(!text.empty() && text.back() == '\n', "the text does not end its line");

    std::vector<Input> walked;
    walked.push_back(std::move(pieces));
    const std::vector<InputView> walked_views = view_inputs(std::move(walked), kDefaultWindowMs);
    check(format_json(walked_views, FormOptions{}) == json, "walked in pieces, the JSON differs");
    check(format_text(walked_views, FormOptions{}) == text, "walked in pieces, the text differs");

    const std::string csv = format_csv(view.input);
    std::uint64_t lines = 0;
    for (char c : csv) lines += c == '\n' ? 1 : 0;
    check(lines == rows + 1, "the CSV has not one row per record or report");

    const std::string page = format_html(views, FormOptions{});
    check(valid_utf8(page), "the page is not valid UTF-8");
    check(tags_balance(page), "the page's tags do not balance");
    for (std::size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1)) {
        const std::string_view svg = std::string_view(page).substr(at, page.find("</svg>", at) - at);
        check(svg.find("nan") == std::string_view::npos && svg.find("inf") == std::string_view::npos,
              "a coordinate is not finite");
    }
    if (for_page) {
        std::vector<Input> paged;
        paged.push_back(std::move(*for_page));
        check(format_html(view_inputs(std::move(paged), kDefaultWindowMs), FormOptions{}) == page,
              "walked in pieces, the page differs");
    }
    return 0;
}
