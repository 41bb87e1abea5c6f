#include "local_store/object_writer.hpp"

#include "local_store/json_value_policy.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"

#include <limits>

namespace local_store {
namespace {

// An id shaped like "<x>:chunk:<digits>" would share its row with a chunk of
// the object x and corrupt one or the other.
std::expected<void, std::string> refuse_chunk_like_id(std::string_view object_id)
{
    if (looks_like_chunk_id(object_id))
        return std::unexpected("The object id \"" + std::string(object_id) +
                               "\" has the form of a chunk row id and cannot be stored");
    return {};
}

SyncObjectRow plain_row(std::string_view collection, std::string_view object_id, SealedPayload sealed,
                        std::int64_t timestamp, bool deleted)
{
    return SyncObjectRow{std::string(collection),
                         std::string(object_id),
                         std::move(sealed.nonce),
                         std::move(sealed.ciphertext),
                         std::nullopt,
                         0,
                         new_operation_id(),
                         timestamp,
                         deleted};
}

bool needs_chunks(std::string_view json_text)
{
    // The length of the sealed text follows from the plaintext's, so there is
    // no need to seal the whole object only to measure it.
    return sealed_text_length(json_text.size()) > max_single_row_ciphertext;
}

// The sealed rows of one object: a single row, or a manifest and chunk rows.
std::expected<std::vector<SyncObjectRow>, std::string> sealed_rows(UserStore& store, std::string_view collection,
                                                                   std::string_view object_id,
                                                                   std::string_view json_text, bool deleted)
{
    TRY(refuse_chunk_like_id(object_id));
    const VaultKey* key = TRY(store.vault_key());
    std::int64_t timestamp = now_epoch_ms();
    if (!deleted && needs_chunks(json_text))
        return encrypt_object_chunks(*key, collection, object_id, json_text, timestamp);
    auto sealed = TRY(encrypt_object_payload(*key, collection, object_id, json_text));
    std::vector<SyncObjectRow> rows;
    rows.push_back(plain_row(collection, object_id, std::move(sealed), timestamp, deleted));
    return rows;
}

// The remote version each row id holds now. Read inside the write's
// transaction, so that a version recorded meanwhile is carried over.
std::expected<void, std::string> carry_remote_versions(sqlite::Connection& connection, std::vector<SyncObjectRow>& rows)
{
    for (auto& row : rows)
        row.remote_version = TRY(read_remote_version(connection, row.collection, row.object_id));
    return {};
}

enum class Outbox { write, skip };

// The object's old rows out, the new rows in.
std::expected<void, std::string> replace_rows(sqlite::Connection& connection, std::string_view collection,
                                              std::string_view object_id, const std::vector<SyncObjectRow>& rows,
                                              Outbox outbox)
{
    TRY(delete_object_rows(connection, collection, object_id));
    for (const auto& row : rows) {
        TRY(upsert_sync_object_row(connection, row));
        if (outbox == Outbox::write)
            TRY(upsert_outbox_row(connection, row));
    }
    return {};
}

// The rows of a local write in place of the old ones, with the dirty mark
// asked for, on a connection inside its transaction.
std::expected<void, std::string> replace_locally(sqlite::Connection& connection, std::string_view collection,
                                                 std::string_view object_id, std::vector<SyncObjectRow>& rows,
                                                 std::optional<std::int64_t> remote_version, PushQueue queue)
{
    TRY(carry_remote_versions(connection, rows));
    if (remote_version)
        rows.front().remote_version = *remote_version;
    TRY(replace_rows(connection, collection, object_id, rows, Outbox::write));
    if (queue == PushQueue::mark_dirty)
        TRY(set_sync_state(connection, collection, object_id, std::nullopt, true));
    return {};
}

// A local write: one transaction.
std::expected<void, std::string> write_local(UserStore& store, std::string_view collection, std::string_view object_id,
                                             std::vector<SyncObjectRow> rows, PushQueue queue)
{
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    TRY(replace_locally(connection, collection, object_id, rows, std::nullopt, queue));
    return transaction.commit();
}

}  // namespace

std::expected<std::vector<SyncObjectRow>, std::string>
encrypt_object_chunks(const VaultKey& key, std::string_view collection, std::string_view object_id,
                      std::string_view json_text, std::int64_t timestamp)
{
    std::size_t pieces = (json_text.size() + chunk_plaintext_size - 1) / chunk_plaintext_size;
    if (pieces < 2)
        return std::unexpected(std::string("chunked object must contain at least two chunks"));
    if (pieces > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::unexpected(std::string("object has too many chunks"));
    auto total = static_cast<std::int32_t>(pieces);

    std::vector<SyncObjectRow> rows;
    rows.reserve(pieces + 1);
    rows.push_back(SyncObjectRow{std::string(collection), std::string(object_id), "", "", ChunkManifest{total}, 0,
                                 new_operation_id(), timestamp, false});
    for (std::int32_t index = 0; index < total; ++index) {
        std::string child_id = chunk_object_id(object_id, index);
        auto piece = json_text.substr(static_cast<std::size_t>(index) * chunk_plaintext_size, chunk_plaintext_size);
        if (sealed_text_length(piece.size()) > max_single_row_ciphertext)
            return std::unexpected(std::string("encrypted chunk is too large"));
        auto sealed = TRY(encrypt_object_payload(key, collection, child_id, piece));
        rows.push_back(SyncObjectRow{std::string(collection), child_id, std::move(sealed.nonce),
                                     std::move(sealed.ciphertext), ChunkChild{std::string(object_id), index, total}, 0,
                                     new_operation_id(), timestamp, false});
    }
    return rows;
}

std::expected<void, std::string> put_object_text(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, std::string_view json_text,
                                                 PushQueue queue)
{
    auto rows = TRY(sealed_rows(store, collection, object_id, json_text, false));
    return write_local(store, collection, object_id, std::move(rows), queue);
}

std::expected<void, std::string> put_device_local_object_text(UserStore& store, std::string_view collection,
                                                              std::string_view object_id, std::string_view json_text)
{
    auto rows = TRY(sealed_rows(store, collection, object_id, json_text, false));
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    TRY(replace_rows(connection, collection, object_id, rows, Outbox::skip));
    return transaction.commit();
}

std::expected<Applied, std::string> put_object_text_if_unchanged(UserStore& store, std::string_view collection,
                                                                 std::string_view object_id, std::string_view json_text,
                                                                 std::optional<std::int64_t> remote_version,
                                                                 PushQueue queue, const ExpectedRow& expected)
{
    auto rows = TRY(sealed_rows(store, collection, object_id, json_text, false));
    return write_if_unchanged(store, collection, object_id, expected, [&](sqlite::Connection& connection) {
        return replace_locally(connection, collection, object_id, rows, remote_version, queue);
    });
}

json::Value delete_marker(std::string_view object_id)
{
    return json::Value{{"deleted", true}, {"id", std::string(object_id)}};
}

std::expected<void, std::string> write_tombstone(UserStore& store, std::string_view collection,
                                                 std::string_view object_id, const json::Value& marker, PushQueue queue)
{
    auto text = TRY(JsonValuePolicy::serialize(marker));
    auto rows = TRY(sealed_rows(store, collection, object_id, text, true));
    return write_local(store, collection, object_id, std::move(rows), queue);
}

std::expected<Applied, std::string> store_pulled_object(UserStore& store, std::string_view collection,
                                                        std::string_view object_id, const json::Value& value,
                                                        std::int64_t seq, const ExpectedRow& expected)
{
    auto text = TRY(JsonValuePolicy::serialize(value));
    auto rows = TRY(sealed_rows(store, collection, object_id, text, false));
    const bool single_row = rows.size() == 1;
    return write_if_unchanged(store, collection, object_id, expected,
                              [&](sqlite::Connection& connection) -> std::expected<void, std::string> {
                                  if (single_row)
                                      rows.front().remote_version = seq;
                                  else
                                      TRY(carry_remote_versions(connection, rows));
                                  TRY(replace_rows(connection, collection, object_id, rows, Outbox::skip));
                                  return set_sync_state(connection, collection, object_id, seq, false);
                              });
}

}  // namespace local_store
