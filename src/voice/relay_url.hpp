#pragma once
// The voice relay's address: the backend base turned into a WebSocket URL with the
// session's time zone, language, voice and speed as query pairs.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace voice {

struct RelayQuery {
    std::optional<std::string> tz;
    std::optional<std::string> locale;
    std::optional<std::string> voice;
    std::optional<std::string> speed;
};

// "https://" becomes "wss://", "http://" becomes "ws://", trailing slashes go, then
// "/v1/ai/voice/ws" and the pairs that are not blank, percent-encoded.
std::string build_voice_relay_url(std::string_view base, const RelayQuery& query);

// Shortest round-trip decimal text without exponent ("1", "0.25"); none when not finite.
std::optional<std::string> speed_text(double speed);

// The base the relay URL is built from: "https://", or "http://" to this machine only,
// since the socket carries the access token and the user's voice.
std::expected<void, std::string> check_relay_base(std::string_view base);

}  // namespace voice
