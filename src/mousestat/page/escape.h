// Text from the file (its name above all) made safe for the page: the five
// characters with a meaning in HTML and XML become references, and what is
// not UTF-8 text, or is a control character, becomes U+FFFD, so that the
// page is valid UTF-8 and its SVG parses as XML.
#pragma once

#include <string>
#include <string_view>

namespace mousewav {

std::string escape_html(std::string_view text);

}  // namespace mousewav
