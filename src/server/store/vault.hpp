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
#include <string>
#include <string_view>

namespace server_store {

using Key = std::array<std::uint8_t, 32>;

class Vault {
public:
    // Reads the master key file, or makes one (32 random bytes, mode 0600) when
    // there is none. A file of another size is an error, never replaced.
    static std::expected<Vault, std::string> open(const std::filesystem::path& key_file);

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
        return seal(master_, plaintext, place);
    }
    std::expected<std::string, std::string> open_for_server(std::string_view sealed, std::string_view place) const
    {
        return open_sealed(master_, sealed, place);
    }

private:
    explicit Vault(const Key& master)
        : master_(master)
    {
    }
    Key master_;
};

}  // namespace server_store
