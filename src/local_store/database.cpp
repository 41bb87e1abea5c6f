#include "local_store/database.hpp"

#include "base64/base64.hpp"

#include "local_store/meta.hpp"
#include "local_store/random.hpp"
#include "local_store/row_reader.hpp"
#include "local_store/secrets.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"
#include "sqlite/transaction.hpp"

#include <limits>
#include <vector>

namespace local_store {
namespace {

// The connection itself switches on WAL and foreign keys (sqlite/connection.cpp).
constexpr std::string_view schema_sql = R"sql(
CREATE TABLE IF NOT EXISTS sync_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_objects (
    collection TEXT NOT NULL,
    object_id TEXT NOT NULL,
    schema_version INTEGER NOT NULL,
    key_version INTEGER NOT NULL,
    remote_version INTEGER NOT NULL DEFAULT 0,
    nonce TEXT NOT NULL,
    ciphertext TEXT NOT NULL,
    chunk_metadata TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    operation_id TEXT NOT NULL,
    client_updated_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (collection, object_id)
);
CREATE TABLE IF NOT EXISTS sync_outbox (
    collection TEXT NOT NULL,
    object_id TEXT NOT NULL,
    operation_id TEXT NOT NULL,
    base_version INTEGER,
    schema_version INTEGER NOT NULL,
    key_version INTEGER NOT NULL,
    nonce TEXT NOT NULL,
    ciphertext TEXT NOT NULL,
    chunk_metadata TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    client_updated_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (collection, object_id)
);
CREATE TABLE IF NOT EXISTS sync_changes (
    collection TEXT PRIMARY KEY,
    counter INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// sync_changes counts every write of a collection's rows, whoever makes it (any
// connection, any process): a list's answer built from the store alone stays
// valid while the count stands. It starts at a random value, so that a store
// made again under the same name does not count the same way. Counting adds
// about 2 µs to each row written (without a rowid; 4 µs with one).
//
// Beside it, row_count holds the number of the collection's rows, so that a
// load knows how much room to make without counting them one by one (about
// 2 % of loading them). NULL is "not known". The triggers are in the file, so
// a build that knows nothing of the column keeps the count right too.
constexpr std::string_view counted_writes_sql = R"sql(
DROP TRIGGER IF EXISTS sync_objects_counted_insert;
DROP TRIGGER IF EXISTS sync_objects_counted_update;
DROP TRIGGER IF EXISTS sync_objects_counted_delete;
CREATE TRIGGER sync_objects_counted_insert AFTER INSERT ON sync_objects BEGIN
    INSERT INTO sync_changes (collection, counter, row_count)
    VALUES (NEW.collection, abs(random() % 4503599627370496), 1)
    ON CONFLICT (collection) DO UPDATE SET counter = counter + 1, row_count = row_count + 1;
END;
CREATE TRIGGER sync_objects_counted_update AFTER UPDATE ON sync_objects BEGIN
    INSERT INTO sync_changes (collection, counter, row_count)
    VALUES (NEW.collection, abs(random() % 4503599627370496), CASE WHEN OLD.collection <> NEW.collection THEN 1 END)
    ON CONFLICT (collection) DO UPDATE SET counter = counter + 1,
        row_count = row_count + (OLD.collection <> NEW.collection);
    INSERT INTO sync_changes (collection, counter, row_count)
    SELECT OLD.collection, abs(random() % 4503599627370496), NULL
    WHERE OLD.collection <> NEW.collection
    ON CONFLICT (collection) DO UPDATE SET counter = counter + 1, row_count = row_count - 1;
END;
CREATE TRIGGER sync_objects_counted_delete AFTER DELETE ON sync_objects BEGIN
    INSERT INTO sync_changes (collection, counter, row_count)
    VALUES (OLD.collection, abs(random() % 4503599627370496), NULL)
    ON CONFLICT (collection) DO UPDATE SET counter = counter + 1, row_count = row_count - 1;
END;
INSERT INTO sync_changes (collection, counter, row_count)
SELECT collection, abs(random() % 4503599627370496), COUNT(*) FROM sync_objects WHERE true GROUP BY collection
ON CONFLICT (collection) DO UPDATE SET row_count = excluded.row_count;
UPDATE sync_changes SET row_count = 0
WHERE NOT EXISTS (SELECT 1 FROM sync_objects WHERE sync_objects.collection = sync_changes.collection);
)sql";

// A collection's rows in list order, newest first, so that a load reads them
// in the order it hands them over instead of sorting them after.
constexpr std::string_view list_order_index_sql = R"sql(
CREATE INDEX IF NOT EXISTS sync_objects_list_order
    ON sync_objects (collection, client_updated_at DESC, updated_at DESC, object_id);
)sql";

struct ColumnAddition {
    std::string_view table, column, declaration;
};

constexpr ColumnAddition column_additions[] = {
    {"sync_objects", "chunk_metadata", "TEXT"},
    {"sync_outbox", "chunk_metadata", "TEXT"},
    {"sync_objects", "server_seq", "INTEGER NOT NULL DEFAULT 0"},
    {"sync_objects", "dirty", "INTEGER NOT NULL DEFAULT 0"},
    {"sync_changes", "row_count", "INTEGER"},
};

constexpr std::string_view chunk_manifest_marker = "migration:chunk_manifest_rows";

constexpr std::string_view insert_missing_manifests_sql = R"sql(
INSERT OR IGNORE INTO sync_objects (
    collection, object_id, schema_version, key_version, remote_version,
    nonce, ciphertext, chunk_metadata, deleted, operation_id,
    client_updated_at, updated_at, server_seq, dirty)
SELECT child.collection,
       json_extract(child.chunk_metadata, '$.parentObjectId'),
       ?1, ?2, 0, '', '',
       json_object('total', json_extract(child.chunk_metadata, '$.total')),
       0, ?3,
       MAX(child.client_updated_at), MAX(child.updated_at), 0, 0
FROM sync_objects AS child
WHERE json_extract(child.chunk_metadata, '$.parentObjectId') IS NOT NULL
  AND NOT EXISTS (
      SELECT 1 FROM sync_objects AS parent
      WHERE parent.collection = child.collection
        AND parent.object_id = json_extract(child.chunk_metadata, '$.parentObjectId'))
GROUP BY child.collection, json_extract(child.chunk_metadata, '$.parentObjectId')
)sql";

bool kept_in_file_name(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string store_file_name(const std::optional<std::string>& user_id)
{
    if (!user_id)
        return "zintra-local-sync.sqlite3";
    std::string kept;
    for (char c : *user_id)
        if (kept_in_file_name(c))
            kept.push_back(c);
    return "zintra-local-sync." + kept + ".sqlite3";
}

std::expected<UserId, std::string> read_user_id(const StoreContext& context)
{
    return read_secret(*context.credentials, backend_user_id_entry);
}

std::filesystem::path local_store_path(const StoreContext& context, const UserId& user_id)
{
    return context.data_folder / store_file_name(user_id);
}

std::expected<std::filesystem::path, std::string> local_store_path(const StoreContext& context)
{
    auto user_id = read_user_id(context);
    if (!user_id)
        return std::unexpected(user_id.error());
    return local_store_path(context, *user_id);
}

std::expected<void, std::string> ensure_column(sqlite::Connection& connection, std::string_view table,
                                               std::string_view column, std::string_view declaration)
{
    auto info = connection.prepare("PRAGMA table_info(" + std::string(table) + ")");
    if (!info)
        return std::unexpected(info.error());
    for (;;) {
        auto row = info->step();
        if (!row)
            return std::unexpected(row.error());
        if (!*row)
            break;
        auto name = info->text_view(1);
        if (!name)
            return std::unexpected(name.error());
        if (*name == column)
            return {};
    }
    return connection.execute("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " " +
                              std::string(declaration));
}

std::expected<void, std::string> migrate_chunk_manifest_rows(sqlite::Connection& connection)
{
    auto marker = get_sync_meta(connection, chunk_manifest_marker);
    if (!marker)
        return std::unexpected(marker.error());
    if (*marker)
        return {};
    auto insert = connection.prepare(insert_missing_manifests_sql);
    if (!insert)
        return std::unexpected(insert.error());
    if (auto bound = insert->bind_all(std::int64_t{1}, std::int64_t{1}, new_operation_id()); !bound)
        return bound;
    if (auto inserted = insert->run(); !inserted)
        return inserted;
    return set_sync_meta(connection, chunk_manifest_marker, "1");
}

std::expected<void, std::string> ensure_data_folder(const StoreContext& context)
{
    std::error_code error;
    std::filesystem::create_directories(context.data_folder, error);
    if (error)
        return std::unexpected("Could not create " + context.data_folder.string() + ": " + error.message());
    return {};
}

namespace {

// Builds from before the form was recorded know nothing of it. Each of them,
// at every open of a file without the manifest repair's marker, repairs and
// then writes the marker in the transaction of its schema upgrade: from form
// 2 on the marker is gone, and its write fails that transaction with this
// message, so such a build leaves the file as it was.
constexpr std::string_view older_builds_refuse_sql = R"sql(
DELETE FROM sync_meta WHERE key = 'migration:chunk_manifest_rows';
CREATE TRIGGER IF NOT EXISTS sync_meta_refused_by_older_builds BEFORE INSERT ON sync_meta
WHEN NEW.key = 'migration:chunk_manifest_rows' BEGIN
    SELECT RAISE(ABORT, 'This data file was written by a newer version of Zintra. Update Zintra to open it; the file was left as it is.');
END;
)sql";

// Rows converted per read, so that the conversion holds few of them at once.
constexpr std::int64_t rows_per_conversion = 512;

// What a row of form 1 held as text, as the bytes form 2 holds: the text's
// URL-safe Base64 decoded. Text that does not decode (a damaged row, which no
// load could open) is kept byte for byte, so that nothing stored is lost.
std::string sealed_bytes_of(bool was_text, std::string_view stored)
{
    std::string bytes;
    if (was_text && base64::decode(stored, base64::url_safe_unpadded, bytes))
        return bytes;
    return std::string(stored);
}

struct ConvertedRow {
    std::int64_t rowid;
    std::string nonce, ciphertext;
};

// Up to form 1, the nonce and the sealed bytes of each row were stored as
// URL-safe Base64 text. Held as they are, a load reads a quarter fewer bytes
// and decodes nothing. Every row of both tables is converted, a batch at a
// time in rowid order (the rows are not read while they are written).
std::expected<void, std::string> store_sealed_bytes_as_blobs(sqlite::Connection& connection)
{
    for (std::string table : {"sync_objects", "sync_outbox"}) {
        auto select =
            TRY(connection.prepare("SELECT rowid, typeof(nonce) = 'text', CAST(nonce AS BLOB), typeof(ciphertext) = "
                                   "'text', CAST(ciphertext AS BLOB) FROM " +
                                   table + " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2"));
        auto update = TRY(connection.prepare("UPDATE " + table + " SET nonce = ?2, ciphertext = ?3 WHERE rowid = ?1"));
        std::vector<ConvertedRow> batch;
        for (std::int64_t after = std::numeric_limits<std::int64_t>::min();;) {
            batch.clear();
            TRY(select.bind_all(after, rows_per_conversion));
            while (TRY(select.step()))
                batch.push_back({TRY(select.integer(0)),
                                 sealed_bytes_of(TRY(select.boolean(1)), TRY(select.blob_view(2))),
                                 sealed_bytes_of(TRY(select.boolean(3)), TRY(select.blob_view(4)))});
            select.reset();
            if (batch.empty())
                break;
            for (const auto& row : batch) {
                TRY(update.bind_all(row.rowid, sqlite::Bytes{row.nonce}, sqlite::Bytes{row.ciphertext}));
                TRY(update.run());
                update.reset();
            }
            after = batch.back().rowid;
        }
    }
    return {};
}

// One read that tells a file already brought up to date, the usual case,
// from one that needs the upgrade. Any failure (a table missing) counts as not.
constexpr std::string_view schema_is_current_sql = R"sql(
SELECT (SELECT COUNT(*) FROM pragma_table_info('sync_objects')
        WHERE name IN ('chunk_metadata', 'server_seq', 'dirty')) = 3
   AND (SELECT COUNT(*) FROM pragma_table_info('sync_outbox') WHERE name = 'chunk_metadata') = 1
   AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'sync_meta_refused_by_older_builds')
   AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'sync_objects_list_order')
   AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN
        ('sync_objects_counted_insert', 'sync_objects_counted_update', 'sync_objects_counted_delete')) = 3
   AND (SELECT COUNT(*) FROM pragma_table_info('sync_changes') WHERE name = 'row_count') = 1
)sql";

bool schema_is_current(sqlite::Connection& connection)
{
    auto current = rows::select_first<bool, bool>(connection, schema_is_current_sql);
    return current && *current && **current;
}

// The form a file is stored in, from its header's user version: 0 in files
// written before the form was recorded there.
std::expected<std::int64_t, std::string> stored_form(sqlite::Connection& connection)
{
    auto form = TRY((rows::select_first<std::int64_t, std::int64_t>(connection, "PRAGMA user_version")));
    return form ? *form : 0;
}

// A file a later build wrote in a form this one cannot read is left exactly
// as it is: reading it as an older form, or writing into it, would mix the
// forms or lose what the later build stored. A negative form is none that any
// build writes.
std::expected<void, std::string> refuse_unknown_form(const std::filesystem::path& file, std::int64_t form)
{
    if (form >= 0 && form <= store_form)
        return {};
    const std::string found = form < 0 ? "a stored form no version of Zintra writes (" + std::to_string(form) + ")"
                                       : "stored form " + std::to_string(form);
    return std::unexpected(file.string() + " was written by a newer version of Zintra (" + found +
                           "; this version reads form " + std::to_string(store_form) +
                           " and earlier). Update Zintra to open it; the file was left as it is.");
}

// The tables, the column additions, the counting triggers, the index and the
// manifest repair, and then the form recorded, in one write transaction:
// connections that open a new or old file together must not both add a
// column, no row may be written between the count of the rows and the
// triggers that keep it, and a crash at any point leaves the file as it was
// or wholly brought up to date. The form is read again under the write
// lock, since another program may have changed the file meanwhile.
std::expected<void, std::string> upgrade_schema(sqlite::Connection& connection, const std::filesystem::path& file)
{
    auto transaction = TRY(sqlite::Transaction::begin(connection));
    const std::int64_t form = TRY(stored_form(connection));
    TRY(refuse_unknown_form(file, form));
    TRY(connection.execute(schema_sql));
    for (const auto& addition : column_additions)
        TRY(ensure_column(connection, addition.table, addition.column, addition.declaration));
    TRY(connection.execute(counted_writes_sql));
    TRY(connection.execute(list_order_index_sql));
    if (form < 1)
        TRY(migrate_chunk_manifest_rows(connection));
    if (form < 2)
        TRY(store_sealed_bytes_as_blobs(connection));
    TRY(connection.execute(older_builds_refuse_sql));
    TRY(connection.execute("PRAGMA user_version = " + std::to_string(store_form)));
    return transaction.commit();
}

}  // namespace

std::expected<void, std::string> keep_to_current_form(sqlite::Connection& connection, const std::filesystem::path& file)
{
    const std::int64_t form = TRY(stored_form(connection));
    TRY(refuse_unknown_form(file, form));
    if (form < store_form)
        TRY(upgrade_schema(connection, file));
    return {};
}

std::expected<sqlite::Connection, std::string> open_local_store(const StoreContext& context, const UserId& user_id,
                                                                sqlite::CommitSync sync)
{
    TRY(ensure_data_folder(context));
    const auto file = local_store_path(context, user_id);
    auto connection = TRY(sqlite::Connection::open(file, sync));
    const std::int64_t form = TRY(stored_form(connection));
    TRY(refuse_unknown_form(file, form));
    if (form < store_form || !schema_is_current(connection))
        TRY(upgrade_schema(connection, file));
    return connection;
}

}  // namespace local_store
