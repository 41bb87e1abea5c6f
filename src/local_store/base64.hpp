#pragma once
// Base64 with the URL-safe alphabet and no padding, decoded strictly: no
// padding, no white space, a possible length and zero leftover bits.
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace local_store {

std::string encode_base64url(std::span<const unsigned char> bytes);
inline std::string encode_base64url(std::string_view bytes)
{
    return encode_base64url(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Decodes into `out` (replacing its content), so callers can reuse one buffer.
std::expected<void, std::string> decode_base64url(std::string_view text, std::string& out);
std::expected<std::string, std::string> decode_base64url(std::string_view text);

// Characters of the padless encoding of `byte_count` bytes.
constexpr std::size_t base64url_length(std::size_t byte_count) { return (byte_count * 4 + 2) / 3; }

}  // namespace local_store
