// Names of files and devices as the companions show them to a person: a
// name comes from outside and may hold anything, so its control characters
// never reach a terminal raw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mousewav {

// name with every control character (below U+0020, and DEL) and every
// byte that is not part of well-formed UTF-8 written as \xNN in hex, e.g.
// "a\x1bb", "\xff"; a backslash stays a backslash. UTF-8 text is kept as
// it is.
std::string printable(std::string_view name);

// The length of the well-formed UTF-8 sequence at the start of text
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or
// 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text);

// "1 record", "2 records": count and the singular or the plural word.
std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// value with its digits in groups of three: 2097152 as "2,097,152".
std::string grouped(std::uint64_t value);

// The columns text takes on a terminal: one a character of UTF-8 (as
// printable leaves a name), one a byte that is not part of one.
std::size_t columns_of(std::string_view text);

// text with spaces after it, or before it, to width columns; as it is when
// longer.
std::string padded_right(const std::string& text, std::size_t width);
std::string padded_left(const std::string& text, std::size_t width);

// text broken at spaces into lines: the first of at most first columns,
// each further one of at most later. A unit stays with its number ("65.5
// s", "8 ms", "12.5 %"), a plus-minus sign with the number after it
// ("\u00b1 0.4"); a word longer than a whole line is broken where the line
// ends. No line for empty text.
std::vector<std::string> wrapped_lines(const std::string& text, std::size_t first,
                                       std::size_t later);

// text wrapped to width columns, the first line after first columns already
// taken, each further line after indent: lines joined by "\n" + indent.
std::string wrapped(const std::string& text, std::size_t first, const std::string& indent,
                    std::size_t width);

// The width a person's text is wrapped to where nothing tells another.
inline constexpr std::size_t kTextWidth = 80;
// The narrowest the text is laid out for: a narrower width is taken as this.
inline constexpr std::size_t kNarrowestText = 20;

// The width of the text: the COLUMNS variable's value (columns, null when
// it is not set) where it is a positive whole number, else the terminal's
// width (terminal, when standard output is one), else kTextWidth; never
// under kNarrowestText.
std::size_t text_width(const char* columns, std::optional<std::size_t> terminal);

}  // namespace mousewav
