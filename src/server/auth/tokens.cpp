/*
 * Makes random tokens with libsodium's generator, hashes them for storage, and formats times as
 * UTC text.
 */
#include "server/auth/tokens.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <ctime>

#include "base64/base64.hpp"

namespace server_auth {

std::string new_token(std::string_view prefix)
{
    std::array<std::uint8_t, 32> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    // 32 bytes become 43 Base64 characters without padding; the prefix adds no randomness.
    return std::string(prefix) + base64::encode(bytes, base64::url_safe_unpadded);
}

// A plain fast hash without salt is enough, since 256 random bits cannot be found by trying.
std::string token_hash(std::string_view token) { return sha256_hex(token); }

std::string sha256_hex(std::string_view bytes)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    std::string hex;
    for (unsigned char byte : digest)
        hex += fmt::format("{:02x}", byte);
    return hex;
}

std::string iso_utc(std::int64_t epoch_ms)
{
    // 1767323045678 splits into 1767323045 seconds for the calendar and 678 for the fraction.
    std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
    std::tm parts{};
    // gmtime_r fills the caller's struct, so threads do not share a buffer as with gmtime; its
    // years count from 1900 and its months from 0.
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, epoch_ms % 1000);
}

}  // namespace server_auth
