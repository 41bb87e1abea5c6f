#pragma once
// ASCII case: A to Z and a to z only; every other byte, non-ASCII included, stays
// as it is, whatever the locale.
#include <string>
#include <string_view>

namespace text {

constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = ascii_lower(c);
    return lowered;
}

}  // namespace text
