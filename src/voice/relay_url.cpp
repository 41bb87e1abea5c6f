/*
 * Builds the address a voice session connects to and checks the base it starts from. The scheme is
 * swapped, the fixed path appended, and each query value that is present and not blank is trimmed,
 * percent-encoded and added in a fixed order. The builder does not validate the base itself;
 * check_relay_base does that separately.
 */
#include "voice/relay_url.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "backend_auth/base_url.hpp"
#include "text/white_space.hpp"

namespace voice {
namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percent_encoded(std::string_view value)
{
    std::string out;
    // Works on unsigned bytes, so a multi-byte character becomes one escape per byte: "é" gives
    // "%C3%A9", and "Europe/Berlin" gives "Europe%2FBerlin".
    for (unsigned char c : value) {
        if (unreserved(c))
            out.push_back(static_cast<char>(c));
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace

std::string build_voice_relay_url(std::string_view base, const RelayQuery& query)
{
    std::string url;
    if (base.starts_with("https://"))
        url = fmt::format("wss://{}", base.substr(8));
    else if (base.starts_with("http://"))
        url = fmt::format("ws://{}", base.substr(7));
    else
        url = std::string(base);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += "/v1/ai/voice/ws";
    std::string pairs;
    auto add = [&](std::string_view key, const std::optional<std::string>& value) {
        if (!value)
            return;
        std::string_view trimmed = text::trim_white_space(*value);
        if (trimmed.empty())
            return;
        pairs += fmt::format("{}{}={}", pairs.empty() ? "" : "&", key, percent_encoded(trimmed));
    };
    add("tz", query.tz);
    add("locale", query.locale);
    add("voice", query.voice);
    add("speed", query.speed);
    // With no pairs left the URL carries no "?" at all.
    return pairs.empty() ? url : fmt::format("{}?{}", url, pairs);
}

std::optional<std::string> speed_text(double speed)
{
    if (!std::isfinite(speed))
        return std::nullopt;
    char buffer[64];
    // Fixed form spells out every digit, so a value such as 1e300 does not fit in 64 characters;
    // to_chars then reports an error and the result is none.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, speed, std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    std::string text(buffer, end);
    // Shortest round trip in fixed form: to_chars(fixed) without precision gives it.
    return text;
}

// Only the verdict is passed on; the value of a successful check is discarded.
std::expected<void, std::string> check_relay_base(std::string_view base)
{
    auto checked = backend_auth::validate_endpoint_override(base);
    if (!checked)
        return std::unexpected(checked.error());
    return {};
}

}  // namespace voice
