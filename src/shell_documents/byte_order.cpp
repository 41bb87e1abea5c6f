/*
 * Brings the bytes of a document part to UTF-8, choosing by the first two or three bytes. A UTF-16
 * mark is stripped and the rest goes through the transcoder with the byte order the mark implies;
 * a UTF-8 mark is cut off in place; other input comes back untouched.
 */
#include "shell_documents/byte_order.hpp"

#include <string_view>

#include "text/utf8.hpp"

namespace shell_documents {
namespace {

constexpr char32_t replacement = U'\uFFFD';

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string utf8_from_utf16(std::string_view bytes, bool big_endian)
{
    auto unit_at = [&](std::size_t at) -> char32_t {
        auto first = static_cast<unsigned char>(bytes[at]);
        auto second = static_cast<unsigned char>(bytes[at + 1]);
        return big_endian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        char32_t unit = unit_at(at);
        // Testing `at + 3` makes sure both bytes of the second unit exist before they are read.
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of
        // 2 skips the low half.
        if (is_high_surrogate(unit) && at + 3 < bytes.size() && is_low_surrogate(unit_at(at + 2))) {
            text::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(at + 2) - 0xDC00));
            at += 2;
        } else {
            text::append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? replacement : unit);
        }
    }
    if (at < bytes.size())
        text::append_utf8(out, replacement);
    return out;
}

}  // namespace

std::string without_byte_order_mark(std::string bytes)
{
    std::string_view view = bytes;
    if (view.starts_with("\xFF\xFE"))
        return utf8_from_utf16(view.substr(2), false);
    if (view.starts_with("\xFE\xFF"))
        return utf8_from_utf16(view.substr(2), true);
    if (view.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return bytes;
}

}  // namespace shell_documents
