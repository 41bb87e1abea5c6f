#pragma once
// The store's small persistent state in sync_meta: cursors, flags and the
// markers of one-time migrations and imports.
//
// Flags are on only when the value is exactly "1"; markers count by their
// presence; cursors are signed 64-bit decimal texts.
#include "sqlite/connection.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

// On a connection the caller holds (and possibly inside its transaction).
std::expected<std::optional<std::string>, std::string> get_sync_meta(sqlite::Connection& connection,
                                                                     std::string_view key);
std::expected<void, std::string> set_sync_meta(sqlite::Connection& connection, std::string_view key,
                                               std::string_view value);

// On the run's store.
std::expected<bool, std::string> has_sync_meta_key(UserStore& store, std::string_view key);
std::expected<bool, std::string> read_sync_meta_flag(UserStore& store, std::string_view key);
std::expected<std::optional<bool>, std::string> read_optional_sync_meta_flag(UserStore& store, std::string_view key);
std::expected<void, std::string> set_sync_meta_flag(UserStore& store, std::string_view key);
// Sets the flag the first time only: the marker of a migration that moves no data.
std::expected<void, std::string> mark_migration_done(UserStore& store, std::string_view marker);

// The count of writes of the collection's rows (sync_changes), 0 before the first.
std::expected<std::int64_t, std::string> read_change_counter(UserStore& store, std::string_view collection);

std::expected<std::int64_t, std::string> read_sync_cursor(UserStore& store, std::string_view collection);
std::expected<void, std::string> write_sync_cursor(UserStore& store, std::string_view collection, std::int64_t cursor);
std::expected<bool, std::string> read_needs_bootstrap(UserStore& store, std::string_view collection);
std::expected<void, std::string> write_needs_bootstrap(UserStore& store, std::string_view collection, bool on);

// Deletes every object and outbox row of the collections and rewinds their
// sync cursors, once per store file: the marker key records that it ran. All
// or nothing, and the marker is checked in the same transaction.
std::expected<void, std::string> clear_collections_once(UserStore& store, std::string_view marker,
                                                        const std::vector<std::string>& collections);

// A cursor text read strictly: optional sign, digits, nothing else; 0 otherwise.
std::int64_t parse_cursor(std::string_view text);

}  // namespace local_store
