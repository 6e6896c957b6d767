// Names as a person is shown them: control characters and what is not
// UTF-8 escaped, UTF-8 text kept.
#include "cli/display.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace mousewav
