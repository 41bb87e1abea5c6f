/*
 * Decides whether a URL may go to the system opener. It is trimmed, matched against three schemes
 * and scanned for control characters; the result is the trimmed copy or a refusal.
 */
#include "shell_windows/external_url.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "text/ascii.hpp"
#include "text/white_space.hpp"

namespace shell_windows {
namespace {

// Works on decoded characters, not bytes, because a byte from 0x80 to 0x9F can be part of an
// ordinary letter: "É" is C3 89. Bytes that do not decode are stepped over one at a time.
bool has_control_character(std::string_view url)
{
    for (std::size_t i = 0; i < url.size();) {
        auto decoded = text::decode_utf8_at(url, i);
        if (!decoded) {
            ++i;
            continue;
        }
        char32_t c = decoded->value;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return true;
        i += decoded->length;
    }
    return false;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return p == text::ascii_lower(t); });
}

}  // namespace

std::expected<std::string, std::string> external_url_to_open(std::string_view url)
{
    std::string_view trimmed = text::trim_white_space(url);
    bool web_or_mail = starts_with_ignoring_ascii_case(trimmed, "http://") ||
                       starts_with_ignoring_ascii_case(trimmed, "mailto:") ||
                       starts_with_ignoring_ascii_case(trimmed, "https://");
    if (!web_or_mail || has_control_character(trimmed))
        return std::unexpected(fmt::format("refused to open non-web URL: {}", url));
    return std::string(trimmed);
}

}  // namespace shell_windows
