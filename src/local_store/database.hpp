#pragma once
// The per-user database file and its schema. Runs open it through UserStore
// (user_store.hpp), once each.
#include "local_store/context.hpp"
#include "sqlite/connection.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace local_store {

// "zintra-local-sync.sqlite3" when signed out, else
// "zintra-local-sync.<id>.sqlite3" with the id reduced to ASCII letters,
// digits, "_" and "-". An id that reduces to nothing still gets a name of its
// own ("zintra-local-sync..sqlite3"), never the signed-out file.
std::string store_file_name(const std::optional<std::string>& user_id);

// The signed-in user's id (backend_user_id), nullopt when signed out.
using UserId = std::optional<std::string>;
std::expected<UserId, std::string> read_user_id(const StoreContext& context);

// The file of the signed-in user (or of the signed-out state) in the context's folder.
std::expected<std::filesystem::path, std::string> local_store_path(const StoreContext& context);
std::filesystem::path local_store_path(const StoreContext& context, const UserId& user_id);

// Creates the application data folder with its parents when missing.
std::expected<void, std::string> ensure_data_folder(const StoreContext& context);

// The form of the stored rows this build writes and reads, recorded in each
// file (its header's user version): 1 held the sealed bytes as URL-safe
// Base64 text, 2 holds them as BLOBs. A file of a later form is refused at open
// and left untouched; an earlier one is brought to this form in one
// transaction.
inline constexpr std::int64_t store_form = 2;

// Opens the user's file, creating it and its folder when missing, and brings
// its schema up to date (tables, column additions, the chunk manifest repair,
// the stored form). A file of a later form fails with an error that says so.
std::expected<sqlite::Connection, std::string>
open_local_store(const StoreContext& context, const UserId& user_id,
                 sqlite::CommitSync sync = sqlite::CommitSync::after_the_lock);

// For a connection kept open since an earlier run, whose file may have been
// written since by another program: fails, naming the file, when it now
// records a form this build does not read, and brings an earlier form up to
// date, so that no run reads or writes the file as a form it is not in.
std::expected<void, std::string> keep_to_current_form(sqlite::Connection& connection,
                                                      const std::filesystem::path& file);

// Adds the column when the table lacks it. The names are fixed texts of this
// module, never outside input.
std::expected<void, std::string> ensure_column(sqlite::Connection& connection, std::string_view table,
                                               std::string_view column, std::string_view declaration);

// Gives every group of chunk rows that lost its manifest row one manifest row;
// runs once per file.
std::expected<void, std::string> migrate_chunk_manifest_rows(sqlite::Connection& connection);

}  // namespace local_store
