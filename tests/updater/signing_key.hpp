/*
 * Makes throwaway key pairs and writes public-key and signature files in the layout that the
 * updater reads. A SigningKey fills its id and keys on construction; encoded_public_key and sign
 * then build the text of a file from them and wrap the whole of it in base64 once more. Neither
 * changes the key, so one key can sign many packages, and the fields are open so that a test can
 * mix the id of one key with the secret of another.
 */
#pragma once
// A real minisign key pair made with libsodium, to sign test packages as the maker would.
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace test_signing {

inline std::string base64(const std::uint8_t* data, std::size_t size)
{
    // The length from libsodium includes the terminating zero, which the encoder also writes, so
    // the string needs that extra place until it is cut off.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}
inline std::string base64(std::string_view text)
{
    return base64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct SigningKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};

    SigningKey()
    {
        // A repeated call returns 1, which is no failure, so each key may initialise the library
        // again. It has to come before the random bytes and the key pair.
        if (sodium_init() < 0)
            std::abort();
        // The id is random and not derived from the key, so replacing it leaves the key pair
        // working.
        randombytes_buf(key_id.data(), key_id.size());
        crypto_sign_keypair(public_key.data(), secret_key.data());
    }

    // Base64 of the public-key file, as the updater's settings carry it.
    std::string encoded_public_key() const
    {
        std::vector<std::uint8_t> line = {'E', 'd'};
        line.insert(line.end(), key_id.begin(), key_id.end());
        line.insert(line.end(), public_key.begin(), public_key.end());
        std::string hex_id;
        // The id is printed from its last byte to its first, high half of each byte first: bytes
        // 01 02 at the start end up as "0201" at the end of the text.
        for (auto it = key_id.rbegin(); it != key_id.rend(); ++it)
            hex_id += "0123456789ABCDEF"[*it >> 4], hex_id += "0123456789ABCDEF"[*it & 15];
        return base64("untrusted comment: minisign public key " + hex_id + "\n" + base64(line.data(), line.size()) +
                      "\n");
    }

    // Base64 of the signature file for `data`; `prehashed` signs its BLAKE2b-512 digest.
    std::string sign(std::string_view data, bool prehashed = true, std::string trusted = "timestamp:1700000000") const
    {
        std::array<std::uint8_t, crypto_sign_BYTES> signature{};
        auto bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        if (prehashed) {
            // The digest takes the largest size, 64 bytes, and no key, so a verifier can compute
            // it from the package alone.
            std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
            crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
            crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secret_key.data());
        } else {
            crypto_sign_detached(signature.data(), nullptr, bytes, data.size(), secret_key.data());
        }
        // The second letter tells the verifier which form was signed: D for the digest, d for the
        // package itself. The line is 2 + 8 + 64 = 74 bytes before base64.
        std::vector<std::uint8_t> line = {'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
        line.insert(line.end(), key_id.begin(), key_id.end());
        line.insert(line.end(), signature.begin(), signature.end());

        // The second signature covers the raw 64 signature bytes followed by the comment text,
        // without the "trusted comment: " label or the newline. This ties the comment to this one
        // signature.
        std::vector<std::uint8_t> bound(signature.begin(), signature.end());
        bound.insert(bound.end(), trusted.begin(), trusted.end());
        std::array<std::uint8_t, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, bound.data(), bound.size(), secret_key.data());
        return base64("untrusted comment: signature\n" + base64(line.data(), line.size()) +
                      "\ntrusted comment: " + trusted + "\n" + base64(global.data(), global.size()) + "\n");
    }
};

}  // namespace test_signing
