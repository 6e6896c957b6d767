// Names as a person is shown them: control characters and what is not
// UTF-8 escaped, UTF-8 text kept.
#include "cli/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mousewav {
namespace {

TEST(Display, PrintableEscapesControlsAndWhatIsNotUtf8) {
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {"mouse.bin", "mouse.bin"},
        {"a\x1b[2Jb\x7f", "a\\x1b[2Jb\\x7f"},
        {"back\\slash", "back\\slash"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xB1"},
        {"\xFF\xFE", "\\xff\\xfe"},
        {"cut \xC3", "cut \\xc3"},                       // a sequence cut short
        {"\xC0\xAF", "\\xc0\\xaf"},                       // an overlong '/'
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},              // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},      // above U+10FFFF
        {"\xE2\x82", "\\xe2\\x82"},
    };
    for (const auto& row : rows) EXPECT_EQ(printable(row.name), row.shown) << row.shown;
}

// Lines broken at words to their columns, counted in characters: a unit
// stays with its number, a word longer than a line is broken where it ends.
TEST(Display, WrappedAtWordsToColumns) {
    const struct {
        std::string text;
        std::size_t first;
        std::size_t later;
        std::vector<std::string> lines;
    } rows[] = {
        {"", 10, 10, {}},
        {"one two three", 13, 13, {"one two three"}},
        {"one two three", 12, 12, {"one two", "three"}},
        {"an interval of 8 ms", 17, 17, {"an interval of", "8 ms"}},
        {"at 12.5 % off", 8, 8, {"at", "12.5 %", "off"}},
        {"the nearest, 125 Hz, is", 15, 15, {"the nearest,", "125 Hz, is"}},
        {"1000.0 \u00b5s \u00b1 0.4", 9, 9, {"1000.0 \u00b5s", "\u00b1 0.4"}},
        {"period 125.0 us +/- 0.3", 16, 16, {"period 125.0 us", "+/- 0.3"}},
        {"a longname.reports.csv here", 8, 6, {"a", "longna", "me.rep", "orts.c", "sv", "here"}},
        {"caf\u00e9caf\u00e9 x", 4, 4, {"caf\u00e9", "caf\u00e9", "x"}},
        {"first line, then the rest", 11, 30, {"first line,", "then the rest"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(wrapped_lines(row.text, row.first, row.later), row.lines) << row.text;
        for (const std::string& line : wrapped_lines(row.text, row.first, row.later)) {
            EXPECT_LE(columns_of(line), std::max(row.first, row.later)) << line;
        }
    }
    EXPECT_EQ(wrapped("one two three four", 4, "    ", 12), "one two\n    three\n    four");
    EXPECT_EQ(columns_of("\u00b5s \u00b1"), 4u);
    EXPECT_EQ(padded_left("\u00b5s", 4), "  \u00b5s");
}

// COLUMNS when it is a positive whole number, else the terminal's width,
// else 80; never narrower than the narrowest layout.
TEST(Display, TextWidthFromColumnsTheTerminalOr80) {
    const struct {
        const char* columns;
        std::optional<std::size_t> terminal;
        std::size_t width;
    } rows[] = {
        {nullptr, std::nullopt, 80},
        {nullptr, 132, 132},
        {"60", 132, 60},
        {"120", std::nullopt, 120},
        {"", 100, 100},
        {"0", 100, 100},
        {"-60", std::nullopt, 80},
        {"60x", std::nullopt, 80},
        {" 60", 90, 90},
        {"+60", std::nullopt, 80},
        {"5", std::nullopt, kNarrowestText},
        {"99999999999999999999999", std::nullopt, 100'000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text_width(row.columns, row.terminal), row.width)
            << (row.columns ? row.columns : "(unset)");
    }
}

}  // namespace
}  // namespace mousewav
