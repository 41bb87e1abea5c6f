#pragma once
// Texts taken from the wire.
#include <string>
#include <string_view>

namespace http {

// The bytes decoded as UTF-8, each invalid sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The number of Unicode code points of a UTF-8 text.
std::size_t code_point_count(std::string_view text);

}  // namespace http
