/*
 * Keeps small pieces of sync state as text under keys in the sync_meta table: flags, migration
 * markers, and a cursor and a bootstrap flag per collection. The functions that take a store pass
 * its connection to get_sync_meta and set_sync_meta, which can also be called directly inside a
 * transaction. A key that was never written is an ordinary state with its own meaning in each
 * reader, apart from a failed read. Change counters are read from a table of their own,
 * sync_changes.
 */
#include "local_store/meta.hpp"

#include "local_store/row_reader.hpp"
#include "local_store/user_store.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <charconv>

namespace local_store {
namespace {

// The prefixes keep the two entries of one collection apart: "tasks" has "sync_cursor:tasks" and
// "sync_needs_bootstrap:tasks". Changing a prefix would orphan the values already stored.
std::string cursor_key(std::string_view collection) { return "sync_cursor:" + std::string(collection); }
std::string bootstrap_key(std::string_view collection) { return "sync_needs_bootstrap:" + std::string(collection); }

std::expected<std::optional<std::string>, std::string> read_value(UserStore& store, std::string_view key)
{
    return get_sync_meta(store.connection(), key);
}

std::expected<void, std::string> write_value(UserStore& store, std::string_view key, std::string_view value)
{
    return set_sync_meta(store.connection(), key, value);
}

// Only the exact text "1" counts as on; a missing key, "0" and "true" are all off.
bool is_on(const std::optional<std::string>& value) { return value && *value == "1"; }

}  // namespace

std::expected<std::optional<std::string>, std::string> get_sync_meta(sqlite::Connection& connection,
                                                                     std::string_view key)
{
    return rows::select_first<std::string, std::string>(connection, "SELECT value FROM sync_meta WHERE key = ?1", key);
}

std::expected<void, std::string> set_sync_meta(sqlite::Connection& connection, std::string_view key,
                                               std::string_view value)
{
    // The upsert replaces the value of an existing key, so callers need not know whether the key
    // was written before.
    auto upsert = connection.prepare("INSERT INTO sync_meta (key, value)\n"
                                     "VALUES (?1, ?2)\n"
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!upsert)
        return std::unexpected(upsert.error());
    if (auto bound = upsert->bind_all(key, value); !bound)
        return bound;
    return upsert->run();
}

// Tests for presence, not for the value: a key holding "0" counts as present here, while
// read_sync_meta_flag reports it as off.
std::expected<bool, std::string> has_sync_meta_key(UserStore& store, std::string_view key)
{
    auto value = read_value(store, key);
    if (!value)
        return std::unexpected(value.error());
    return value->has_value();
}

std::expected<bool, std::string> read_sync_meta_flag(UserStore& store, std::string_view key)
{
    auto value = read_value(store, key);
    if (!value)
        return std::unexpected(value.error());
    return is_on(*value);
}

// Keeps apart what read_sync_meta_flag merges: no key gives nullopt, "1" gives true and any other
// text gives false.
std::expected<std::optional<bool>, std::string> read_optional_sync_meta_flag(UserStore& store, std::string_view key)
{
    auto value = read_value(store, key);
    if (!value)
        return std::unexpected(value.error());
    return *value ? std::optional<bool>(**value == "1") : std::nullopt;
}

std::expected<void, std::string> set_sync_meta_flag(UserStore& store, std::string_view key)
{
    return write_value(store, key, "1");
}

// A marker that is already present keeps its value, whatever it is.
std::expected<void, std::string> mark_migration_done(UserStore& store, std::string_view marker)
{
    if (TRY(has_sync_meta_key(store, marker)))
        return {};
    return set_sync_meta_flag(store, marker);
}

// Reads the whole text as a decimal number or gives 0: "+12" is 12 and "-5" is -5, while "12x",
// "+-5", an empty text and a number too large for 64 bits are all 0.
std::int64_t parse_cursor(std::string_view text)
{
    // from_chars takes a leading "-" but no "+"; allow one "+" in front of digits.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+')
            return 0;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checking the end refuses trailing characters, which from_chars leaves unread without an
    // error.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

std::expected<std::int64_t, std::string> read_change_counter(UserStore& store, std::string_view collection)
{
    // The inner parentheses keep the comma between the template arguments from splitting the
    // argument of the TRY macro.
    auto counter = TRY((rows::select_first<std::int64_t, std::int64_t>(
        store.connection(), "SELECT counter FROM sync_changes WHERE collection = ?1", collection)));
    return counter.value_or(0);
}

// A collection without a stored cursor and one whose cursor cannot be parsed both start from 0;
// only a failed read is an error.
std::expected<std::int64_t, std::string> read_sync_cursor(UserStore& store, std::string_view collection)
{
    auto value = read_value(store, cursor_key(collection));
    if (!value)
        return std::unexpected(value.error());
    return *value ? parse_cursor(**value) : std::int64_t{0};
}

std::expected<void, std::string> write_sync_cursor(UserStore& store, std::string_view collection, std::int64_t cursor)
{
    return write_value(store, cursor_key(collection), std::to_string(cursor));
}

std::expected<bool, std::string> read_needs_bootstrap(UserStore& store, std::string_view collection)
{
    auto value = read_value(store, bootstrap_key(collection));
    if (!value)
        return std::unexpected(value.error());
    return is_on(*value);
}

std::expected<void, std::string> write_needs_bootstrap(UserStore& store, std::string_view collection, bool on)
{
    return write_value(store, bootstrap_key(collection), on ? "1" : "0");
}

std::expected<void, std::string> clear_collections_once(UserStore& store, std::string_view marker,
                                                        const std::vector<std::string>& collections)
{
    // The marker is read under the write lock: a run that found it unset just
    // before another run wiped and then saved must not wipe those saves again.
    auto transaction = TRY(WriteTransaction::begin(store));
    auto& connection = transaction.connection();
    // Any stored value counts as done. Nothing has been written at this point, so there is nothing
    // to commit.
    if (TRY(get_sync_meta(connection, marker)))
        return {};
    for (const auto& collection : collections) {
        for (std::string_view sql :
             {"DELETE FROM sync_objects WHERE collection = ?1", "DELETE FROM sync_outbox WHERE collection = ?1"}) {
            auto statement = TRY(connection.prepare(sql));
            TRY(statement.bind_all(collection));
            TRY(statement.run());
        }
        TRY(set_sync_meta(connection, cursor_key(collection), "0"));  // the next pull brings the server's copies back
    }
    // Committed together with the deletions and the cursor resets: a failure on the way leaves the
    // marker unset, and the next call clears again from the start.
    TRY(set_sync_meta(connection, marker, "1"));
    return transaction.commit();
}

}  // namespace local_store
