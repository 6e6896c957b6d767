#include "mousestat/page/page.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "mousestat/forms/columns.h"
#include "mousestat/forms/movement_form.h"
#include "mousestat/forms/summary.h"
#include "mousestat/page/escape.h"
#include "mousestat/page/plots.h"
#include "mousestat/page/svg.h"
#include "version.h"

namespace mousewav {
namespace {

constexpr char kStyle[] = R"(
body { font-family: system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; color: #1d2330;
       background: #fff; max-width: 62rem; margin: 1.5rem auto; padding: 0 1rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin-bottom: 0.2rem; word-break: break-all; }
h2 { font-size: 1.15rem; margin: 1.8rem 0 0.3rem; }
.generated { color: #5c6370; margin-top: 0; }
p.headline { font-size: 1.1rem; font-weight: 600; margin: 0.2rem 0; }
ul.inputs { list-style: none; padding: 0; }
ul.inputs li { word-break: break-all; }
.swatch { display: inline-block; width: 0.8rem; height: 0.8rem; margin-right: 0.4rem;
       vertical-align: -0.05rem; }
table.summary { border-collapse: collapse; font-size: 0.95rem; overflow-x: auto; display: block; }
table.summary th, table.summary td { text-align: left; padding: 0.15rem 1.5rem 0.15rem 0;
       border-bottom: 1px solid #e3e6eb; font-weight: normal; white-space: nowrap; }
table.summary thead th { font-weight: 600; white-space: normal; word-break: break-all; }
table.summary td { font-variant-numeric: tabular-nums; }
table.columns td { white-space: normal; min-width: 7rem; }
p.note { background: #f3f6fa; border-left: 4px solid #5a6f8f; padding: 0.4rem 0.7rem; }
p.warning { background: #fdf1ef; border-left-color: #c0182b; }
figure { margin: 0; }
figure svg { width: 100%; height: auto; display: block; }
figcaption { color: #5c6370; font-size: 0.9rem; }
)";

// "Mouse log name", "Reports file name".
std::string heading_of(const InputView& input) {
    std::string kind = names_of(input.input.kind).kind;
    kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    return kind + " " + escape_html(input.input.name);
}

// The rows of each input: two to a line for one input, a column each for
// several.
std::string summary_table(const std::vector<Column>& columns) {
    const std::vector<std::string> labels = row_labels(columns);
    std::string table = "<table class=\"summary\">\n";
    if (columns.size() == 1) {
        // Two rows of the summary side by side on each line of the table,
        // unless a value is too long to stand beside another row.
        const std::vector<SummaryRow>& rows = columns[0].rows;
        const bool short_values = std::all_of(rows.begin(), rows.end(), [](const SummaryRow& row) {
            return row.value.size() <= 28;
        });
        const std::size_t half = short_values ? (rows.size() + 1) / 2 : rows.size();
        for (std::size_t k = 0; k < half; ++k) {
            table += "<tr>";
            for (std::size_t at : {k, k + half}) {
                if (at >= rows.size()) continue;
                table += "<th scope=\"row\">" + escape_html(rows[at].label) +
                         "</th><td>" + escape_html(rows[at].value) +
                         "</td>";
            }
            table += "</tr>\n";
        }
        return table + "</table>\n";
    }
    table = "<table class=\"summary columns\">\n<thead><tr><th></th>";
    for (std::size_t k = 0; k < columns.size(); ++k) {
        table += std::string("<th scope=\"col\"><span class=\"swatch\" style=\"background:") +
                 colour_of(k) + "\"></span>" + escape_html(columns[k].heading) + "</th>";
    }
    table += "</tr></thead>\n";
    table += "<tbody>\n";
    for (const std::string& label : labels) {
        table += "<tr><th scope=\"row\">" + escape_html(label) + "</th>";
        for (const Column& column : columns) {
            table += "<td>" + escape_html(value_of(column, label)) + "</td>";
        }
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

std::string note_paragraph(const std::string& note) {
    const bool warning = note.rfind("Warning", 0) == 0;
    return std::string("<p class=\"note") + (warning ? " warning" : "") + "\">" +
           escape_html(note) + "</p>\n";
}

}  // namespace

std::string format_html(const std::vector<InputView>& inputs, const FormOptions& text_options) {
    // Each input's rows and notes, as the text has them, in the page's UTF-8.
    FormOptions options = text_options;
    options.symbols = kUtf8Symbols;
    std::vector<Column> columns;
    for (const InputView& input : inputs) {
        columns.push_back(
            Column{input.input.name, input_rows(input, options), summary_notes(input, kUtf8Symbols), {}});
    }
    std::string names;
    for (const InputView& input : inputs) names += (names.empty() ? "" : ", ") + input.input.name;
    // The page is written into one string, reserved once so that it never
    // grows on the way, from the most that its parts take: the head and the
    // style, the summary's rows and notes (escaped, twice as long at most in
    // practice), and the plots. Memory reserved and never written costs
    // nothing, as the system maps its pages only when they are touched.
    std::size_t estimate = 4096 + 4 * names.size() + page_plots_chars(inputs);
    for (const Column& column : columns) {
        for (const SummaryRow& row : column.rows) estimate += 64 + 2 * (row.label.size() + row.value.size());
        for (const std::string& note : column.notes) estimate += 64 + 2 * note.size();
    }
    std::string page;
    page.reserve(estimate);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>mousestat: " + escape_html(names) + "</title>\n<style>" + kStyle +
            "</style>\n</head>\n<body>\n";
    // The polling headline as the text gives it, in the page's UTF-8.
    const auto headline = [](const InputView& input) {
        return escape_html(
            polling_headline(input.figures.polling, kUtf8Symbols, input.figures.polling_source));
    };
    if (inputs.size() == 1) {
        page += "<h1>" + heading_of(inputs[0]) + "</h1>\n";
        page += "<p class=\"headline\">" + headline(inputs[0]) + "</p>\n";
    } else {
        page += "<h1>" + whole(static_cast<std::int64_t>(inputs.size())) + " recordings</h1>\n";
        page += "<ul class=\"inputs\">\n";
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            page += std::string("<li><span class=\"swatch\" style=\"background:") + colour_of(k) +
                    "\"></span>input " + whole(static_cast<std::int64_t>(k + 1)) + ": " +
                    heading_of(inputs[k]) + ": " + headline(inputs[k]) + "</li>\n";
        }
        page += "</ul>\n";
    }
    page += "<p class=\"generated\">as read by mousestat " + escape_html(kVersion);
    if (!options.stretch.whole()) page += ", " + escape_html(stretch_text(options.stretch));
    page += "</p>\n";
    page += summary_table(columns);
    for (const Column& column : columns) {
        for (const std::string& note : column.notes) {
            page += note_paragraph(inputs.size() == 1 ? note : column.heading + ": " + note);
        }
    }
    for (const std::string& note : movement_notes(options.cpi)) page += note_paragraph(note);
    add_page_plots(page, inputs, options);
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace mousewav
