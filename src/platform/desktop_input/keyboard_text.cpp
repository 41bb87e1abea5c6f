#include "platform/desktop_input/keyboard.hpp"

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool typed(char32_t c)
{
    if (c == U'\n' || c == U'\t')
        return true;
    return !(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F));
}

// One code point from the front of `text`; malformed bytes give U+FFFD one at a time.
char32_t next_code_point(std::string_view& text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || length > text.size()) {
        text.remove_prefix(1);
        return length == 1 ? lead : replacement;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return replacement;
        }
        c = (c << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    text.remove_prefix(length);
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return replacement;
    return c;
}

}  // namespace

std::u32string keyboard_text(std::string_view text)
{
    std::u32string out;
    while (!text.empty()) {
        char32_t c = next_code_point(text);
        if (typed(c))
            out.push_back(c);
    }
    return out;
}

}  // namespace platform
