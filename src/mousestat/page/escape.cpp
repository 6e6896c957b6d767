/*
 * Turns text into HTML content or a quoted attribute value, one UTF-8 sequence at a time: markup
 * characters become references, malformed bytes and ASCII control characters U+FFFD.
 */
#include "mousestat/page/escape.h"

#include <cstdint>

#include "cli/display.h"

namespace mousewav {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        // Dropping just one byte keeps the loop moving and tries the next byte as a new start, so
        // two stray bytes give two replacements.
        if (length == 0) {
            escaped += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        const char c = text[0];
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default:
                // Tab and line feed are below 0x20 too, so they are replaced as well.
                if (length == 1 && (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F)) {
                    escaped += kReplacement;
                } else {
                    escaped.append(text.substr(0, length));
                }
        }
        text.remove_prefix(length);
    }
    return escaped;
}

}  // namespace mousewav
