#pragma once
// Writes hand-made rows (encrypted under the store's key) so that tests can
// lay out damaged or unusual chunk sets that the writers never produce.
#include "local_store/object_rows.hpp"
#include "local_store/vault.hpp"
#include "store_fixture.hpp"

namespace store_test {

class RowBuilder {
public:
    RowBuilder(local_store::UserStore& store, std::string collection)
        : store_(store)
        , collection_(std::move(collection))
        , key_(*local_store::load_local_vault_key(store))
    {
    }

    // A row holding `plaintext` sealed for `sealed_for` (by default its own id).
    void payload(const std::string& id, std::string_view plaintext,
                 std::optional<local_store::SyncChunkMetadata> metadata = std::nullopt, std::int64_t at = 100,
                 bool deleted = false, std::optional<std::string> sealed_for = std::nullopt)
    {
        auto sealed = *local_store::encrypt_object_payload(key_, collection_, sealed_for.value_or(id), plaintext);
        write({collection_, id, sealed.nonce, sealed.ciphertext, std::move(metadata), 0, "op", at, deleted});
    }

    void manifest(const std::string& id, std::int32_t total, std::int64_t at = 100)
    {
        write({collection_, id, "", "", local_store::ChunkManifest{total}, 0, "op", at, false});
    }

    // Child `index` of `parent` holding `piece`.
    void child(const std::string& parent, std::int32_t index, std::int32_t total, std::string_view piece,
               std::int64_t at = 100, bool deleted = false)
    {
        auto id = local_store::chunk_object_id(parent, index);
        payload(id, piece, local_store::ChunkChild{parent, index, total}, at, deleted);
    }

    void raw(const std::string& id, std::string nonce, std::string ciphertext, std::int64_t at = 100)
    {
        write({collection_, id, std::move(nonce), std::move(ciphertext), std::nullopt, 0, "op", at, false});
    }

private:
    void write(const local_store::SyncObjectRow& row)
    {
        auto written = local_store::upsert_sync_object_row(store_.connection(), row);
        ASSERT_TRUE(written) << written.error();
    }

    local_store::UserStore& store_;
    std::string collection_;
    local_store::VaultKey key_;
};

}  // namespace store_test
