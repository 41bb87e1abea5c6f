#pragma once
// The local vault key (32 random bytes kept in the credential store, one per
// user) and the XChaCha20-Poly1305 sealing of every stored payload.
//
// The associated data "<collection>:<object id>:schema-1:key-1" binds each
// payload to its row, so a payload copied to another row fails to open.
#include "local_store/context.hpp"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace local_store {

class VaultKey {
public:
    static constexpr std::size_t size = 32;
    VaultKey() = default;
    VaultKey(const VaultKey& other) = default;
    VaultKey& operator=(const VaultKey& other) = default;
    ~VaultKey();

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::array<unsigned char, size> bytes_{};
};

class UserStore;

// Reads the user's key from the credential store, creating it when its entry
// does not exist. At most one key is ever created per entry name, also when
// threads and processes use the store for the first time together. A
// credential store that fails is an error and never leads to a new key; a
// stored key that cannot be used is an error and is never replaced.
//
// The store file records which key seals it: a keyed check value in its meta,
// written on the key's first use with the file. A key that does not match it
// is refused, and no key is created for a file that holds data sealed under
// an earlier one (an entry lost or deleted meanwhile), so rows are never
// written under two keys.
std::expected<VaultKey, std::string> load_local_vault_key(UserStore& store);

// The name of the meta key that holds the check value.
inline constexpr std::string_view vault_key_check_meta_key = "local_vault_key_check";

// Stored as they are (BLOBs): the file's rows hold no text encoding of them.
struct SealedPayload {
    std::string nonce;  // 24 bytes
    std::string ciphertext;  // the sealed bytes and their 16-byte tag
};

inline constexpr std::size_t nonce_size = 24;
inline constexpr std::size_t tag_size = 16;

std::expected<SealedPayload, std::string> encrypt_object_payload(const VaultKey& key, std::string_view collection,
                                                                 std::string_view object_id,
                                                                 std::string_view plaintext);

// Reusable room for decrypting many rows without allocating for each.
struct DecryptBuffers {
    std::string associated_data;
};

// Appends the plaintext to `out`.
std::expected<void, std::string> decrypt_object_payload_into(const VaultKey& key, std::string_view collection,
                                                             std::string_view object_id, std::string_view nonce,
                                                             std::string_view ciphertext, std::string& out,
                                                             DecryptBuffers& buffers);

std::expected<std::string, std::string> decrypt_object_payload(const VaultKey& key, std::string_view collection,
                                                               std::string_view object_id, std::string_view nonce,
                                                               std::string_view ciphertext);

// Characters of the ciphertext's URL-safe Base64 text that sealing
// `plaintext_size` bytes gives: the measure by which an object is chunked,
// kept from when rows held that text, so that the same objects are chunked.
constexpr std::size_t sealed_text_length(std::size_t plaintext_size)
{
    return (4 * (plaintext_size + tag_size) + 2) / 3;
}

}  // namespace local_store
