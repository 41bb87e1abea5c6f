#pragma once
// Opaque tokens: 256 random bits as URL-safe Base64 behind a prefix ("zat_" for
// access, "zrt_" for refresh). Only their SHA-256 is stored, so a copy of the
// database signs nobody in.
#include <cstdint>
#include <string>
#include <string_view>

namespace server_auth {

std::string new_token(std::string_view prefix);
// Lower-case hex of the token's SHA-256.
std::string token_hash(std::string_view token);
// Lower-case hex of the SHA-256 of any bytes.
std::string sha256_hex(std::string_view bytes);
// "2026-01-02T03:04:05.678Z"
std::string iso_utc(std::int64_t epoch_ms);

}  // namespace server_auth
