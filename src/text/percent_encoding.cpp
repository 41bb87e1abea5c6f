/*
 * Encodes and decodes one path segment byte by byte, so a multi-byte character becomes one escape
 * per byte. Encoding asks the byte tests what may stay literal, while decoding takes any byte
 * other than "%" as it is.
 */
#include "text/percent_encoding.hpp"

namespace text {
namespace {

bool is_unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool passes(unsigned char c, SegmentBytes passing)
{
    return is_unreserved(c) || (passing == SegmentBytes::path_characters && (c == ':' || c == '@'));
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode_segment(std::string_view segment)
{
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out += segment[i];
            continue;
        }
        // Both digits must lie inside the segment: "%4" is refused, while "%2F" gives 2 * 16 + 15
        // = 47, a slash.
        int high = i + 2 < segment.size() ? hex_value(segment[i + 1]) : -1;
        int low = i + 2 < segment.size() ? hex_value(segment[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Steps over the two digits, so decoded output is not read again: "%2541" becomes "%41".
        i += 2;
    }
    return out;
}

std::string percent_encode_segment(std::string_view text, SegmentBytes passing)
{
    constexpr char hex[] = "0123456789ABCDEF";
    // Three or more dots are an ordinary name and pass as they are; "." becomes "%2E".
    bool dots_only = !text.empty() && text.size() <= 2 && text.find_first_not_of('.') == std::string_view::npos;
    std::string segment;
    segment.reserve(text.size());
    for (unsigned char c : text) {
        if (passes(c, passing) && !dots_only) {
            segment.push_back(static_cast<char>(c));
        } else {
            segment.push_back('%');
            segment.push_back(hex[c >> 4]);
            segment.push_back(hex[c & 0xF]);
        }
    }
    return segment;
}

}  // namespace text
