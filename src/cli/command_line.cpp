/*
 * Runs CLI11 over the arguments and hands every outcome back as a value, printing nothing and
 * leaving the exit to the caller. parse_command_line turns the exceptions CLI11 throws for help,
 * version and bad usage into a CommandLine with its text and exit code. The help is laid out here:
 * help_text joins the usage line, the wrapped paragraphs and a block for each kind of option, all
 * read from the app, so its options must be added before parsing. No state is kept between calls.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/display.h"
#include "version.h"

namespace mousewav {
namespace {

// An option's heading column is at most this wide; a longer heading puts
// its text on the next line.
constexpr std::size_t kWidestHeading = 24;
// Spaces before each heading in the columns layout; option_block counts them again when it works
// out where the texts begin.
constexpr std::size_t kIndentWidth = 2;

// What decimal_number says of a number with a fraction or an exponent;
// CLI11 puts the option's name and ": " in front of it.
constexpr char kNeedsWholeNumber[] = "needs a whole number";

// "-o, --output FILE", or "LOG" for an argument.
std::string heading_of(const CLI::Option& option) {
    if (option.get_positional()) return option.get_name(true);
    std::string heading;
    for (const std::string& name : option.get_snames()) {
        heading += (heading.empty() ? "-" : ", -") + name;
    }
    for (const std::string& name : option.get_lnames()) {
        heading += (heading.empty() ? "--" : ", --") + name;
    }
    // A flag takes no value, so its heading ends with its names. An option text set on the option
    // wins over the type name.
    if (option.get_type_size_max() > 0) {
        const std::string value =
            option.get_option_text().empty() ? option.get_type_name() : option.get_option_text();
        if (!value.empty()) heading += " " + value;
    }
    return heading;
}

// The option's own text, with its default and the options it excludes.
std::string text_of(const CLI::Option& option) {
    std::string text = option.get_description();
    // Only an argument shows its default; a dashed option has to tell it in its description.
    if (option.get_positional() && !option.get_default_str().empty()) {
        text += " (default " + option.get_default_str() + ")";
    }
    std::vector<std::string> excluded;
    for (const CLI::Option* other : option.get_excludes()) excluded.push_back(other->get_name());
    // CLI11 holds the excluded options in a set ordered by address, so sorting by name keeps the
    // help the same from run to run.
    std::sort(excluded.begin(), excluded.end());
    for (std::size_t i = 0; i < excluded.size(); ++i) {
        // Two exclusions after a description "Text" give "Text. Not with --a or --b"; without a
        // description the sentence starts at "Not with".
        text += (i == 0 ? (text.empty() ? "Not with " : ". Not with ") : " or ") + excluded[i];
    }
    return text;
}

// "Usage: mousestat [OPTIONS] [LOG]".
std::string usage_line(const CLI::App& app) {
    std::string usage = "Usage: " + app.get_name();
    const auto named = app.get_options([](const CLI::Option* o) { return o->nonpositional(); });
    if (!named.empty()) usage += " [OPTIONS]";
    for (const CLI::Option* argument :
         app.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        std::string name = argument->get_name(true);
        // The dots go inside the brackets: an optional argument that takes several values reads
        // "[LOG...]".
        if (argument->get_expected_max() > 1) name += "...";
        usage += " " + (argument->get_required() ? name : "[" + name + "]");
    }
    return usage;
}

// Each line of text is wrapped by itself, so its own line breaks and blank lines survive. The loop
// runs while at <= size so that the empty piece after a final newline still counts: "a\n" comes
// out as "a\n".
std::string paragraphs(const std::string& text, HelpLayout layout) {
    if (layout == HelpLayout::lines) return text;
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (at > 0) out += '\n';
        out += wrapped(text.substr(at, end - at), 0, "", kHelpWidth);
        at = end + 1;
    }
    return out;
}

std::string option_block(const std::vector<const CLI::Option*>& options, HelpLayout layout) {
    std::size_t widest = 0;
    for (const CLI::Option* option : options) {
        const std::size_t size = heading_of(*option).size();
        // A heading over the limit does not push the column out for the others. With a widest of
        // 18 the texts start after 2 + 18 + 2 = 22 columns.
        if (size <= kWidestHeading) widest = std::max(widest, size);
    }
    const std::string hanging(kIndentWidth + widest + 2, ' ');
    std::string out;
    for (const CLI::Option* option : options) {
        const std::string heading = heading_of(*option);
        const std::string text = text_of(*option);
        if (layout == HelpLayout::lines) {
            out += heading + (text.empty() ? "" : ": " + text) + "\n";
            continue;
        }
        out += std::string(kIndentWidth, ' ') + heading;
        if (text.empty()) {
            out += "\n";
            continue;
        }
        // Only a heading over kWidestHeading can be longer than widest. For the rest the
        // subtraction below cannot go under zero and leaves at least two spaces.
        if (heading.size() > widest) {
            out += "\n" + hanging;
        } else {
            out += std::string(hanging.size() - kIndentWidth - heading.size(), ' ');
        }
        out += wrapped(text, hanging.size(), hanging, kHelpWidth) + "\n";
    }
    return out;
}

// CLI11's message on one line, begun in lower case as a continuation of
// "name: " ("The following argument was not expected" reads "the ..."),
// "--cpi: needs a whole number" as "--cpi needs a whole number".
std::string one_line(std::string what) {
    std::replace(what.begin(), what.end(), '\n', ' ');
    // The ending is compared whole, and only its first character, the colon, is erased. Other
    // messages keep their colon.
    const std::string needs = std::string(": ") + kNeedsWholeNumber;
    if (what.size() > needs.size() && what.compare(what.size() - needs.size(), needs.size(), needs) == 0) {
        what.erase(what.size() - needs.size(), 1);
    }
    while (!what.empty() && what.back() == ' ') what.pop_back();
    // The second letter must be lower case, so a message that begins with a name in capitals, such
    // as "FILE", stays as it is.
    if (what.size() > 1 && what[0] >= 'A' && what[0] <= 'Z' && what[1] >= 'a' && what[1] <= 'z') {
        what[0] = static_cast<char>(what[0] - 'A' + 'a');
    }
    return what;
}

}  // namespace

std::string help_text(const CLI::App& app, HelpLayout layout) {
    std::string out = usage_line(app) + "\n";
    if (!app.get_description().empty()) {
        out += "\n" + paragraphs(app.get_description(), layout) + "\n";
    }
    const auto arguments =
        app.get_options([](const CLI::Option* o) { return o->get_positional(); });
    if (!arguments.empty()) out += "\nArguments:\n" + option_block(arguments, layout);
    const auto named = app.get_options([](const CLI::Option* o) { return o->nonpositional(); });
    if (!named.empty()) out += "\nOptions:\n" + option_block(named, layout);
    if (!app.get_footer().empty()) out += "\n" + paragraphs(app.get_footer(), layout) + "\n";
    return out;
}

// CLI11 takes an empty result as success and any other text as the error. The lambda gets the
// argument by reference, so what it writes there is what later checks and the conversion see.
CLI::Validator decimal_number() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const bool negative = !text.empty() && text.front() == '-';
            const std::size_t first = negative ? 1 : 0;
            // A lone "-" has nothing after the sign and fails here. "1.5" and "1e3" also fail, but
            // hold only characters of a number and at least one digit, so they get the
            // whole-number message.
            const bool digits = text.size() > first &&
                                text.find_first_not_of("0123456789", first) == std::string::npos;
            if (!digits) {
                const bool fraction = text.find_first_not_of("0123456789.eE+-") == std::string::npos &&
                                      text.find_first_of("0123456789") != std::string::npos;
                return fraction ? std::string(kNeedsWholeNumber) : text + " is not a number";
            }
            // The digits without their leading zeros, the last one kept.
            const std::size_t significant = std::min(text.find_first_not_of('0', first), text.size() - 1);
            // "-007" has its first significant digit at 3 and becomes "-7". "000" has none, so the
            // last position, 2, is taken and gives "0".
            text = (negative ? "-" : "") + text.substr(significant);
            return {};
        },
        "");
}

std::string usage_error_text(const std::string& name, const std::string& what) {
    // one_line has to run before printable, which would otherwise show a line break inside the
    // message as \x0a.
    return name + ": " + printable(one_line(what)) + "\nTry '" + name + " --help' for more information.\n";
}

CommandLine parse_command_line(CLI::App& app, const std::string& name, int argc,
                               const char* const* argv, HelpLayout layout) {
    // With a name set, CLI11 does not take argv[0] as the program's name, so the usage line shows
    // no path.
    app.name(name);
    app.set_version_flag("-V,--version", name + " " + kVersion, "Print the version and exit");
    try {
        // Help and version requests arrive as exceptions derived from ParseError. Their handlers
        // must stay ahead of the general one, or --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return CommandLine{false, 0, help_text(app, layout)};
    } catch (const CLI::CallForVersion& version) {
        return CommandLine{false, 0, std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        return CommandLine{false, kUsageExitCode, usage_error_text(name, error.what())};
    }
    return CommandLine{true, 0, {}};
}

}  // namespace mousewav
