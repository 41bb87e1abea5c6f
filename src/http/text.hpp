#pragma once
// Texts taken from the wire.
#include <string>
#include <string_view>

namespace http {

// The number of Unicode code points of a UTF-8 text.
std::size_t code_point_count(std::string_view text);

}  // namespace http
