#pragma once
// Records at rest are sealed per user: each user has a random data key, kept in
// the database only wrapped under the server's master key, which lives in a
// file of its own (0600) outside the database, so a copy of the database alone
// reads nothing. Deleting a user's wrapped key shreds their data, backups too.
// Sealing is XChaCha20-Poly1305 with associated data naming the record's place,
// so a sealed value moved to another row does not open.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server_store {

using Key = std::array<std::uint8_t, 32>;

class Vault {
public:
    // Reads the master key file, or makes one (32 random bytes, mode 0600) when
    // there is none. A file of another size is an error, never replaced. While a
    // rotation is under way, the previous key (KEY.previous) opens what the new
    // one does not seal yet.
    static std::expected<Vault, std::string> open(const std::filesystem::path& key_file);

    // A key rotation, made safe against a crash at any point: first the current key
    // is kept as KEY.previous and a new key replaces KEY (both files always name a
    // key that opens everything stored), then everything is sealed anew under the
    // new key, then finish_rotation removes the previous key. False when a rotation
    // was already under way: it is resumed, with no new key.
    static std::expected<bool, std::string> begin_rotation(const std::filesystem::path& key_file);
    static std::expected<void, std::string> finish_rotation(const std::filesystem::path& key_file);
    static std::filesystem::path previous_key_path(const std::filesystem::path& key_file);
    bool rotating() const { return held().previous.has_value(); }

    // Reads the key files again, for a rotation that the operator's command began or
    // finished while this server runs: what is sealed from then on is under the new key.
    std::expected<void, std::string> reload(const std::filesystem::path& key_file);
    // Names the keys held (hashed: it tells nothing of them), so that processes can
    // tell whether they hold the same ones.
    std::string fingerprint() const;

    // A new data key: the key and its wrapped form (Base64) for the database.
    struct NewKey {
        Key key;
        std::string wrapped;
    };
    NewKey new_data_key(std::string_view user_id) const;
    std::expected<Key, std::string> unwrap(std::string_view wrapped, std::string_view user_id) const;

    // Base64 of nonce and ciphertext; `place` is the associated data.
    static std::string seal(const Key& key, std::string_view plaintext, std::string_view place);
    static std::expected<std::string, std::string> open_sealed(const Key& key, std::string_view sealed,
                                                               std::string_view place);

    // Sealing under the master key itself (what is not a user's record).
    std::string seal_for_server(std::string_view plaintext, std::string_view place) const
    {
        return seal(held().master, plaintext, place);
    }
    std::expected<std::string, std::string> open_for_server(std::string_view sealed, std::string_view place) const;

    // The same values sealed under the current key, for a rotation.
    std::expected<std::string, std::string> rewrap(std::string_view wrapped, std::string_view user_id) const;
    std::expected<std::string, std::string> reseal_for_server(std::string_view sealed, std::string_view place) const;

private:
    struct Keys {
        Key master;
        std::optional<Key> previous;
    };
    static std::expected<Keys, std::string> read_keys(const std::filesystem::path& key_file);

    explicit Vault(Keys keys)
        : keys_(std::move(keys))
    {
    }
    Keys held() const;

    std::unique_ptr<std::mutex> guard_ = std::make_unique<std::mutex>();
    Keys keys_;
};

}  // namespace server_store
