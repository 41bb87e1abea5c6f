#include "local_store/object_writer.hpp"

#include "local_store/database.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/random.hpp"
#include "sqlite/transaction.hpp"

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

struct WriteSession {
    sqlite::Connection connection;
    VaultKey key;
};

std::expected<WriteSession, std::string> begin_write(const StoreContext& context, std::string_view object_id)
{
    if (auto allowed = refuse_chunk_like_id(object_id); !allowed)
        return std::unexpected(allowed.error());
    auto store = open_user_store(context);
    if (!store)
        return std::unexpected(store.error());
    auto key = load_local_vault_key(context, store->user_id);
    if (!key)
        return std::unexpected(key.error());
    return WriteSession{std::move(store->connection), *key};
}

std::expected<SyncObjectRow, std::string> single_row(const VaultKey& key, std::string_view collection,
                                                     std::string_view object_id, std::string_view json_text,
                                                     std::int64_t remote_version, std::int64_t timestamp, bool deleted)
{
    auto sealed = encrypt_object_payload(key, collection, object_id, json_text);
    if (!sealed)
        return std::unexpected(sealed.error());
    return SyncObjectRow{std::string(collection),
                         std::string(object_id),
                         std::move(sealed->nonce),
                         std::move(sealed->ciphertext),
                         std::nullopt,
                         remote_version,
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

enum class Outbox { write, skip };

// The sync state the object's top row is left with, when it is not the
// fresh rows' default (server_seq 0, not dirty).
struct FinalSyncState {
    std::optional<std::int64_t> server_seq;
    bool dirty = false;
};

std::optional<FinalSyncState> final_state_of_local_write(PushQueue queue)
{
    if (queue == PushQueue::mark_dirty)
        return FinalSyncState{std::nullopt, true};
    return std::nullopt;
}

// One transaction: the object's old rows out, the new rows in, then the top
// row's sync state when one is asked for.
std::expected<void, std::string> replace_object_rows(sqlite::Connection& connection, std::string_view collection,
                                                     std::string_view object_id, const std::vector<SyncObjectRow>& rows,
                                                     Outbox outbox, std::optional<FinalSyncState> final_state)
{
    auto transaction = sqlite::Transaction::begin(connection);
    if (!transaction)
        return std::unexpected(transaction.error());
    if (auto deleted = delete_object_rows(connection, collection, object_id); !deleted)
        return deleted;
    for (const auto& row : rows) {
        if (auto written = upsert_sync_object_row(connection, row); !written)
            return written;
        if (outbox == Outbox::write)
            if (auto written = upsert_outbox_row(connection, row); !written)
                return written;
    }
    if (final_state)
        if (auto state = set_sync_state(connection, collection, object_id, final_state->server_seq, final_state->dirty);
            !state)
            return state;
    return transaction->commit();
}

std::expected<std::string, std::string> compact_json(const json::Value& value)
{
    return JsonValuePolicy::serialize(value);
}

}  // namespace

std::expected<std::vector<SyncObjectRow>, std::string>
encrypt_object_chunks(const VaultKey& key, sqlite::Connection& connection, std::string_view collection,
                      std::string_view object_id, std::string_view json_text, std::int64_t timestamp)
{
    std::size_t pieces = (json_text.size() + chunk_plaintext_size - 1) / chunk_plaintext_size;
    if (pieces < 2)
        return std::unexpected(std::string("chunked object must contain at least two chunks"));
    if (pieces > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return std::unexpected(std::string("object has too many chunks"));
    auto total = static_cast<std::int32_t>(pieces);

    std::vector<SyncObjectRow> rows;
    rows.reserve(pieces + 1);
    auto parent_version = read_remote_version(connection, collection, object_id);
    if (!parent_version)
        return std::unexpected(parent_version.error());
    rows.push_back(SyncObjectRow{std::string(collection), std::string(object_id), "", "", ChunkManifest{total},
                                 *parent_version, new_operation_id(), timestamp, false});

    for (std::int32_t index = 0; index < total; ++index) {
        std::string child_id = chunk_object_id(object_id, index);
        auto piece = json_text.substr(static_cast<std::size_t>(index) * chunk_plaintext_size, chunk_plaintext_size);
        auto sealed = encrypt_object_payload(key, collection, child_id, piece);
        if (!sealed)
            return std::unexpected(sealed.error());
        if (sealed->ciphertext.size() > max_single_row_ciphertext)
            return std::unexpected(std::string("encrypted chunk is too large"));
        auto child_version = read_remote_version(connection, collection, child_id);
        if (!child_version)
            return std::unexpected(child_version.error());
        rows.push_back(SyncObjectRow{std::string(collection), child_id, std::move(sealed->nonce),
                                     std::move(sealed->ciphertext), ChunkChild{std::string(object_id), index, total},
                                     *child_version, new_operation_id(), timestamp, false});
    }
    return rows;
}

namespace {

// The rows of one object: a single row, or a manifest and chunk rows. A single
// row takes `single_row_version` when given, else the version stored now.
std::expected<std::vector<SyncObjectRow>, std::string>
object_rows_for(WriteSession& session, std::string_view collection, std::string_view object_id,
                std::string_view json_text, std::int64_t timestamp, std::optional<std::int64_t> single_row_version)
{
    if (needs_chunks(json_text))
        return encrypt_object_chunks(session.key, session.connection, collection, object_id, json_text, timestamp);
    std::int64_t version = 0;
    if (single_row_version) {
        version = *single_row_version;
    } else {
        auto stored = read_remote_version(session.connection, collection, object_id);
        if (!stored)
            return std::unexpected(stored.error());
        version = *stored;
    }
    auto row = single_row(session.key, collection, object_id, json_text, version, timestamp, false);
    if (!row)
        return std::unexpected(row.error());
    return std::vector<SyncObjectRow>{std::move(*row)};
}

}  // namespace

std::expected<void, std::string> put_object_text(const StoreContext& context, std::string_view collection,
                                                 std::string_view object_id, std::string_view json_text,
                                                 PushQueue queue)
{
    auto session = begin_write(context, object_id);
    if (!session)
        return std::unexpected(session.error());
    auto rows = object_rows_for(*session, collection, object_id, json_text, now_epoch_ms(), std::nullopt);
    if (!rows)
        return std::unexpected(rows.error());
    return replace_object_rows(session->connection, collection, object_id, *rows, Outbox::write,
                               final_state_of_local_write(queue));
}

json::Value delete_marker(std::string_view object_id)
{
    return json::Value{{"deleted", true}, {"id", std::string(object_id)}};
}

std::expected<void, std::string> write_tombstone(const StoreContext& context, std::string_view collection,
                                                 std::string_view object_id, const json::Value& marker, PushQueue queue)
{
    auto session = begin_write(context, object_id);
    if (!session)
        return std::unexpected(session.error());
    auto text = compact_json(marker);
    if (!text)
        return std::unexpected(text.error());
    std::int64_t timestamp = now_epoch_ms();
    auto version = read_remote_version(session->connection, collection, object_id);
    if (!version)
        return std::unexpected(version.error());
    auto row = single_row(session->key, collection, object_id, *text, *version, timestamp, true);
    if (!row)
        return std::unexpected(row.error());
    return replace_object_rows(session->connection, collection, object_id, {std::move(*row)}, Outbox::write,
                               final_state_of_local_write(queue));
}

std::expected<void, std::string> store_pulled_object(const StoreContext& context, std::string_view collection,
                                                     std::string_view object_id, const json::Value& value,
                                                     std::int64_t seq)
{
    auto session = begin_write(context, object_id);
    if (!session)
        return std::unexpected(session.error());
    auto text = compact_json(value);
    if (!text)
        return std::unexpected(text.error());
    auto rows = object_rows_for(*session, collection, object_id, *text, now_epoch_ms(), seq);
    if (!rows)
        return std::unexpected(rows.error());
    return replace_object_rows(session->connection, collection, object_id, *rows, Outbox::skip,
                               FinalSyncState{seq, false});
}

}  // namespace local_store
