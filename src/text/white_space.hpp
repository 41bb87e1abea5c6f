#pragma once
// UTF-8 decoding and the Unicode White_Space property: the one definition of
// "trimmed" and "blank" that secrets, URLs and record normalisers share.
#include <cstddef>
#include <optional>
#include <string_view>

namespace text {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes of its UTF-8 sequence
};

// The code point whose UTF-8 sequence starts at `offset`; nullopt for a byte
// that does not begin a complete sequence.
std::optional<CodePoint> decode_utf8_at(std::string_view text, std::size_t offset);

// True for the code points that carry the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters. Bytes that are
// not valid UTF-8 are never treated as white space.
std::string_view trim_white_space(std::string_view text);

// Empty, or made only of White_Space characters.
bool is_blank(std::string_view text);

}  // namespace text
