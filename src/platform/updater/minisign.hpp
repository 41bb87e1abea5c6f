#pragma once
// Minisign public keys and signatures (Ed25519), as the updater's settings and the
// release manifest carry them: each file Base64-encoded whole.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace platform::minisign {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// `encoded`: Base64 of the public-key file (its comment line and its key line).
std::expected<PublicKey, std::string> read_public_key(std::string_view encoded);

// `encoded`: Base64 of the signature file. Checks the signature of `data` (plain or
// BLAKE2b-prehashed) and the global signature over the trusted comment.
std::expected<void, std::string> verify(const PublicKey& key, std::string_view encoded,
                                        std::span<const std::uint8_t> data);

}  // namespace platform::minisign
