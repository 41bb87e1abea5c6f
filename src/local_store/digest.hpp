#pragma once
// Short digests of text, by which this device recognises what it wrote or
// reported before.
#include <array>
#include <string>
#include <string_view>

namespace local_store {

// 128 bits of BLAKE2b over the text.
using TextDigest = std::array<unsigned char, 16>;
TextDigest text_digest_bytes(std::string_view text);

// The same digest as 32 hex digits.
std::string text_digest(std::string_view text);

}  // namespace local_store
