#pragma once
// The Unicode White_Space property: the one definition of "trimmed" and
// "blank" that secrets, URLs and record normalisers share.
#include <string_view>

#include "text/utf8.hpp"

namespace text {

// True for the code points that carry the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters. Bytes that are
// not valid UTF-8 are never treated as white space.
std::string_view trim_white_space(std::string_view text);

// Empty, or made only of White_Space characters.
bool is_blank(std::string_view text);

}  // namespace text
