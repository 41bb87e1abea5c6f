#pragma once
// What a second launch hands to the running instance, and its wire form: one JSON
// object {"args":[...],"cwd":"..."} followed by a line break.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Handover {
    std::vector<std::string> arguments;  // the program path first, as launched
    std::string working_directory;
};

// Bytes that are not UTF-8 are replaced, so every argument crosses the socket.
std::string encode_handover(const Handover& handover);
std::expected<Handover, std::string> decode_handover(std::string_view line);

// A hand-over message is small; anything longer is refused unread.
inline constexpr std::size_t max_handover_bytes = 256 * 1024;

}  // namespace platform
