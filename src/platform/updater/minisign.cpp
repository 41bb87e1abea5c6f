/*
 * Reads minisign public keys and checks signatures with libsodium. Both entry points peel two
 * layers of Base64: the encoded argument gives a small text file, and certain lines of that file
 * are Base64 again and give the binary records. read_public_key produces the PublicKey that verify
 * takes, and every failure comes back as a message for the caller to show.
 */
#include "platform/updater/minisign.hpp"

#include <sodium.h>

#include "base64/base64.hpp"
#include "text/lines.hpp"

#include <cstring>
#include <optional>
#include <vector>

namespace platform::minisign {
namespace {

constexpr std::string_view trusted_prefix = "trusted comment: ";

bool sodium_ready()
{
    // The static is initialised once even when several threads arrive together. sodium_init
    // answers 1 when the library was already started, so 0 and 1 both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The files may be wrapped: line breaks are dropped, the rest decoded strictly.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text)
{
    std::string unwrapped;
    for (char c : text)
        if (c != '\r' && c != '\n')
            unwrapped += c;
    // Input that is empty or holds only line breaks counts as a failure, so callers need no
    // separate check for it.
    if (unwrapped.empty())
        return std::nullopt;
    auto bytes = base64::decode(unwrapped, base64::standard_padded);
    if (!bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes)
{
    // The view borrows the vector's bytes, so the vector must outlive it.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view encoded)
{
    if (!sodium_ready())
        return std::unexpected("the signature library could not start");
    auto file = from_base64(encoded);
    if (!file)
        return std::unexpected("the updater's public key is not Base64");
    auto lines = text::split_lines(as_text(*file));
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
        return std::unexpected("the updater's public key is not a minisign public key");
    auto key = from_base64(lines[1]);
    // The record is 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key. The size
    // is tested first so that the indexing here and the copies below stay in bounds.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd')
        return std::unexpected("the updater's public key is not an Ed25519 minisign key");
    PublicKey out;
    std::memcpy(out.key_id.data(), key->data() + 2, 8);
    std::memcpy(out.key.data(), key->data() + 10, 32);
    return out;
}

std::expected<void, std::string> verify(const PublicKey& key, std::string_view encoded,
                                        std::span<const std::uint8_t> data)
{
    if (!sodium_ready())
        return std::unexpected("the signature library could not start");
    auto file = from_base64(encoded);
    if (!file)
        return std::unexpected("the package signature is not Base64");
    auto lines = text::split_lines(as_text(*file));
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix))
        return std::unexpected("the package signature is not a minisign signature");
    auto signature = from_base64(lines[1]);
    auto global = from_base64(lines[3]);
    // The signature record is 2 + 8 + 64 = 74 bytes, laid out like the key record; the global
    // signature is a bare 64 bytes.
    if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES)
        return std::unexpected("the package signature is malformed");

    // The two algorithms differ only in the case of the second letter: "ED" signs a hash of the
    // data, "Ed" the data itself.
    bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
    bool plain = (*signature)[0] == 'E' && (*signature)[1] == 'd';
    if (!prehashed && !plain)
        return std::unexpected("the package signature uses an unknown algorithm");
    // Comparing key ids first gives a clearer message for a wrong key; acceptance still depends on
    // the signature checks below.
    if (std::memcmp(signature->data() + 2, key.key_id.data(), 8) != 0)
        return std::unexpected("the package was signed with another key");
    const std::uint8_t* ed25519 = signature->data() + 10;

    int checked;
    if (prehashed) {
        std::uint8_t digest[crypto_generichash_BYTES_MAX];
        // The digest must be the full 64 bytes, unkeyed, because that is what the signer signed.
        crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(ed25519, digest, sizeof digest, key.key.data());
    } else {
        checked = crypto_sign_verify_detached(ed25519, data.data(), data.size(), key.key.data());
    }
    if (checked != 0)
        return std::unexpected("the package signature does not match the package");

    // The trusted comment is bound to the signature by a second signature over both.
    std::string_view comment = lines[2].substr(trusted_prefix.size());
    // The order matters: the 64 signature bytes come first, then the comment without its prefix.
    std::vector<std::uint8_t> signed_comment(ed25519, ed25519 + crypto_sign_BYTES);
    signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0)
        return std::unexpected("the signature's trusted comment has been altered");
    return {};
}

}  // namespace platform::minisign
