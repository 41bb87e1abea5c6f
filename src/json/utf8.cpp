#include "json/utf8.hpp"

#include <cstring>

namespace json {

namespace {

// The length of the well-formed sequence starting at `p`, or 0.
int sequence_length(const unsigned char* p, const unsigned char* end)
{
    unsigned char c = *p;
    if (c < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0)
            low = 0xa0;
        if (c == 0xed)
            high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0)
            low = 0x90;
        if (c == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    }
    return length;
}

}  // namespace

std::string lossy_utf8(std::string_view text)
{
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        int length = sequence_length(p, end);
        if (length == 0) {
            out += "\xef\xbf\xbd";
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
        p += length;
    }
    return out;
}

bool is_valid_utf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Eight ASCII bytes at a time: the common case for keys and most text.
        if (end - p >= 8) {
            unsigned long long block;
            std::memcpy(&block, p, 8);
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        int length = sequence_length(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

}  // namespace json
