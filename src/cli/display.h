// Names of files and devices as the companions show them to a person: a
// name comes from outside and may hold anything, so its control characters
// never reach a terminal raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// text with spaces after it, or before it, to width bytes; as it is when
// longer.
std::string padded_right(const std::string& text, std::size_t width);
std::string padded_left(const std::string& text, std::size_t width);

}  // namespace mousewav
