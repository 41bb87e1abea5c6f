#pragma once
// Uploaded files, content-addressed in their place (a folder or a bucket): one
// blob per distinct content (its SHA-256), sealed under the server's key, counted
// by the attachments that name it and removed with the last of them.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "server/attachments/blob_place.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"

namespace server_attachments {

class BlobStore {
public:
    BlobStore(std::unique_ptr<BlobPlace> place, const server_store::Vault& vault);

    // Lower-case hex of the content's SHA-256.
    static std::string key_of(std::string_view content);

    // Inside the unit of work that adds the attachment: one more reference, the
    // file written when it is the first.
    std::expected<void, std::string> add(server_store::Connection& connection, const std::string& key,
                                         std::string_view content);
    // One reference less; true when that was the last, and the file should go once the unit of work commits.
    std::expected<bool, std::string> release(server_store::Connection& connection, const std::string& key);
    // Removes the file, in a later unit of work, unless another upload counted it again meanwhile.
    std::expected<void, std::string> discard(server_store::Connection& connection, const std::string& key) const;
    std::expected<std::string, std::string> read(const std::string& key) const;
    // Every stored file sealed anew under the vault's current key (a key rotation);
    // each is replaced whole, so a crash leaves it under one key or the other.
    std::expected<void, std::string> reseal_all(server_store::Connection& connection) const;

private:
    std::unique_ptr<BlobPlace> place_;
    const server_store::Vault& vault_;
};

}  // namespace server_attachments
