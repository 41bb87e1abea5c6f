/*
 * Hashes text with libsodium's unkeyed BLAKE2b into a fixed-size byte array and, on top of that,
 * into hex text.
 */
#include "local_store/digest.hpp"

#include "local_store/random.hpp"

#include <sodium.h>

#include <array>

namespace local_store {

TextDigest text_digest_bytes(std::string_view text)
{
    local_store::ensure_sodium();
    TextDigest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    return digest;
}

std::string text_digest(std::string_view text)
{
    const TextDigest digest = text_digest_bytes(text);
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters, and dropping the
    // last leaves 32.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

}  // namespace local_store
