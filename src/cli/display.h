// Names of files and devices as the companions show them to a person: a
// name comes from outside and may hold anything, so its control characters
// never reach a terminal raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mousewav {

// name with every control character (below U+0020, and DEL) written as
// \xNN in hex, e.g. "a\x1bb"; a backslash stays a backslash. Other bytes,
// UTF-8 text included, are kept as they are.
std::string printable(std::string_view name);

// "1 record", "2 records": count and the singular or the plural word.
std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// value with its digits in groups of three: 2097152 as "2,097,152".
std::string grouped(std::uint64_t value);

// text with spaces after it, or before it, to width bytes; as it is when
// longer.
std::string padded_right(const std::string& text, std::size_t width);
std::string padded_left(const std::string& text, std::size_t width);

}  // namespace mousewav
