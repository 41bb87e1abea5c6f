#include "text/white_space.hpp"

namespace text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The white space that starts at `offset`, in bytes; 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t offset)
{
    auto decoded = decode_utf8_at(text, offset);
    return decoded && is_white_space(decoded->value) ? decoded->length : 0;
}

// Where the last code point of the text begins: the byte before the trailing
// continuation bytes (at most three of them).
std::size_t last_sequence_start(std::string_view text)
{
    std::size_t start = text.size() - 1;
    for (int steps = 0; start > 0 && steps < 3 && is_continuation(static_cast<unsigned char>(text[start])); ++steps)
        --start;
    return start;
}

}  // namespace

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text)
{
    while (std::size_t length = white_space_at(text, 0))
        text.remove_prefix(length);
    while (!text.empty()) {
        const std::size_t start = last_sequence_start(text);
        if (white_space_at(text, start) != text.size() - start)
            break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace text
