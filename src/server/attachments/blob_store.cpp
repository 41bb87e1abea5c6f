/*
 * Keeps a counted row in the blobs table beside a sealed object in the place, and moves the two
 * together. The count changes on the caller's connection, while the object goes in a separate
 * discard after release has answered true. Reading needs the object alone, and resealing walks the
 * rows to find the objects.
 */
#include "server/attachments/blob_store.hpp"

#include "result/try.hpp"
#include "server/auth/tokens.hpp"

namespace server_attachments {
namespace {

// Goes to the vault at sealing, opening and resealing alike, so changing this text would break the
// match with blobs already stored.
std::string place_of(const std::string& key) { return "blob:" + key; }

}  // namespace

BlobStore::BlobStore(std::unique_ptr<BlobPlace> place, const server_store::Vault& vault)
    : place_(std::move(place))
    , vault_(vault)
{
}

std::string BlobStore::key_of(std::string_view content) { return server_auth::sha256_hex(content); }

std::expected<void, std::string> BlobStore::add(server_store::Connection& connection, const std::string& key,
                                                std::string_view content)
{
    auto counted = TRY(connection.execute("UPDATE blobs SET refcount = refcount + 1 WHERE blob_key = ?1", {key}));
    // A counted blob whose object is absent is written again from this upload, and its raised
    // count needs no insert. For a new key the update touches 0 rows, so the row starts at 1.
    if (counted > 0 && TRY(place_->exists(key)))
        return {};
    TRY(place_->put(key, vault_.seal_for_server(content, place_of(key))));
    if (counted == 0)
        TRY(connection.execute("INSERT INTO blobs (blob_key, size_bytes, refcount) VALUES (?1, ?2, 1)",
                               {key, static_cast<std::int64_t>(content.size())}));
    return {};
}

std::expected<bool, std::string> BlobStore::release(server_store::Connection& connection, const std::string& key)
{
    TRY(connection.execute("UPDATE blobs SET refcount = refcount - 1 WHERE blob_key = ?1", {key}));
    auto rows = TRY(connection.query("SELECT refcount FROM blobs WHERE blob_key = ?1", {key}));
    if (rows.empty() || rows[0].integer(0) > 0)
        return false;
    TRY(connection.execute("DELETE FROM blobs WHERE blob_key = ?1", {key}));
    return true;
}

std::expected<void, std::string> BlobStore::discard(server_store::Connection& connection, const std::string& key) const
{
    auto rows = TRY(connection.query("SELECT refcount FROM blobs WHERE blob_key = ?1", {key}));
    if (!rows.empty())
        return {};
    return place_->remove(key);
}

std::expected<std::string, std::string> BlobStore::read(const std::string& key) const
{
    auto sealed = TRY(place_->get(key));
    if (!sealed)
        return std::unexpected("the blob " + key + " is missing");
    return vault_.open_for_server(*sealed, place_of(key));
}

std::expected<void, std::string> BlobStore::reseal_all(server_store::Connection& connection) const
{
    auto rows = TRY(connection.query("SELECT blob_key FROM blobs", {}));
    for (const server_store::Row& row : rows) {
        const std::string key = row.text(0);
        auto sealed = TRY(place_->get(key));
        // A row without its object is passed over; a failed get or put ends the loop with earlier
        // blobs already replaced.
        if (!sealed)
            continue;
        TRY(place_->put(key, TRY(vault_.reseal_for_server(*sealed, place_of(key)))));
    }
    return {};
}

}  // namespace server_attachments
