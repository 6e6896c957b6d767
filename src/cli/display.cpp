/*
 * Makes text from outside fit to show and lays it out by terminal columns. utf8_sequence_length is
 * the base of it: printable escapes what it does not accept, and columns_of counts one column for
 * each sequence or stray byte. Padding and wrapping measure with columns_of, never in bytes.
 * wrapped calls wrapped_lines, which takes its unbreakable words from words_of and cuts those too
 * long for a line. The functions share no state.
 */
#include "cli/display.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mousewav {

std::size_t utf8_sequence_length(std::string_view text) {
    if (text.empty()) return 0;
    // Read as unsigned, since char may be signed and bytes from 0x80 up would then compare as
    // negative.
    const auto byte = [&text](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80;  // the range of the second byte
    std::uint8_t high = 0xBF;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF only continue a sequence, so
    // none of them is a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte under 0xA0 would be overlong; after 0xED one above 0x9F would
        // be a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte under 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of text is refused before its missing bytes are read.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return length;
}

std::string printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const std::size_t length = utf8_sequence_length(name);
        const auto byte = static_cast<unsigned char>(name.front());
        // Only one byte is escaped at a time, so a good character right after a bad byte is still
        // found and kept.
        if (length == 0 || byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
            name.remove_prefix(1);
        } else {
            shown.append(name.substr(0, length));
            name.remove_prefix(length);
        }
    }
    return shown;
}

std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

namespace {

// The length in bytes of the character at the start of text: its UTF-8
// sequence, or one byte that is not part of one.
std::size_t character_bytes(std::string_view text) {
    // The minimum of one keeps the loops that step by it moving past malformed bytes.
    return std::max<std::size_t>(1, utf8_sequence_length(text));
}

// "s", "ms", "Hz", "\u00b5s", "%", with a mark after it ("Hz,", "ms)"):
// what follows a number as its unit.
bool is_unit(std::string word) {
    while (!word.empty() && std::string_view(",.;:)").find(word.back()) != std::string_view::npos) {
        word.pop_back();
    }
    if (word == "%" || word == "\u00b5s") return true;
    // Any one or two ASCII letters pass, so "of" in "3 of" stays with its number too.
    return !word.empty() && word.size() <= 2 &&
           std::all_of(word.begin(), word.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// The words of text; a unit stays with its number, and a plus-minus sign
// with the number after it.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Runs of spaces give empty words. Dropping them folds each run into one break and lets
        // back() below be called on any stored word.
        if (word.empty()) continue;
        const bool after_number = !words.empty() && words.back().back() >= '0' &&
                                  words.back().back() <= '9';
        const bool after_sign = !words.empty() && (words.back() == "\u00b1" || words.back() == "+/-");
        if ((after_number && is_unit(word)) || after_sign) {
            words.back() += " " + word;
        } else {
            words.push_back(std::move(word));
        }
    }
    return words;
}

// The first bytes of text that take at most columns columns, one character
// at least.
std::size_t bytes_within(std::string_view text, std::size_t columns) {
    std::size_t bytes = 0;
    // The first character is taken even when columns is 0, so a caller that cuts pieces off always
    // gets further.
    for (std::size_t taken = 0; bytes < text.size() && (taken < columns || bytes == 0); ++taken) {
        bytes += character_bytes(text.substr(bytes));
    }
    return bytes;
}

}  // namespace

std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    while (!text.empty()) {
        text.remove_prefix(std::min(text.size(), character_bytes(text)));
        ++columns;
    }
    return columns;
}

std::string padded_right(const std::string& text, std::size_t width) {
    const std::size_t columns = columns_of(text);
    return text + std::string(width > columns ? width - columns : 0, ' ');
}

std::string padded_left(const std::string& text, std::size_t width) {
    const std::size_t columns = columns_of(text);
    return std::string(width > columns ? width - columns : 0, ' ') + text;
}

std::vector<std::string> wrapped_lines(const std::string& text, std::size_t first,
                                       std::size_t later) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t room = std::max<std::size_t>(first, 1);
    const auto next_line = [&] {
        lines.push_back(std::move(line));
        // A moved-from string has no certain content, so it is cleared before the next line is
        // built in it.
        line.clear();
        room = std::max<std::size_t>(later, 1);
    };
    for (const std::string& whole : words_of(text)) {
        std::string_view word = whole;
        // The 1 is the space that would join the word to the line.
        if (!line.empty() && columns_of(line) + 1 + columns_of(word) > room) next_line();
        // A word longer than a whole line fills lines of its own.
        while (line.empty() && columns_of(word) > room) {
            // The cut uses the room of the current line, and next_line then switches to later.
            // With first 5 and later 20, a word of 8 columns is split 5 and 3, not moved down
            // whole.
            const std::size_t bytes = bytes_within(word, room);
            line = std::string(word.substr(0, bytes));
            word.remove_prefix(bytes);
            next_line();
        }
        if (word.empty()) continue;
        if (!line.empty()) line += ' ';
        line += word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string wrapped(const std::string& text, std::size_t first, const std::string& indent,
                    std::size_t width) {
    const std::size_t indent_columns = columns_of(indent);
    std::string out;
    // A start or indent at or past width gives 0 here, which wrapped_lines takes as one column.
    // With width 80 and 22 columns taken, 58 are left.
    const std::vector<std::string> lines =
        wrapped_lines(text, width > first ? width - first : 0,
                      width > indent_columns ? width - indent_columns : 0);
    for (std::size_t k = 0; k < lines.size(); ++k) out += (k == 0 ? "" : "\n" + indent) + lines[k];
    return out;
}

std::size_t text_width(const char* columns, std::optional<std::size_t> terminal) {
    std::size_t width = 0;
    if (columns != nullptr && *columns != '\0' &&
        std::string_view(columns).find_first_not_of("0123456789") == std::string_view::npos) {
        // Any count of digits; past a screen's width it is only wide.
        constexpr std::size_t kWidest = 100'000;
        // Stopping once past kWidest keeps a long run of digits from overflowing: the value never
        // exceeds 1,000,009 before it is cut to 100,000.
        for (const char* digit = columns; *digit != '\0' && width <= kWidest; ++digit) {
            width = width * 10 + static_cast<std::size_t>(*digit - '0');
        }
        width = std::min(width, kWidest);
    }
    // Zero stands for "not told", so COLUMNS set to "0" or "80x" falls through to the terminal,
    // and a terminal width of 0 to kTextWidth.
    if (width == 0) width = terminal.value_or(0);
    if (width == 0) width = kTextWidth;
    return std::max(width, kNarrowestText);
}

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Working from the right leaves the positions still to come unmoved: 2097152 becomes 2097,152
    // and then 2,097,152. Stopping at 3 keeps a comma from the front of 100.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

}  // namespace mousewav
