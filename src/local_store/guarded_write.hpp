#pragma once
// Writing over a row only while it is still the version that was read.
//
// Every local write gives the object's row a new operation id. The push and
// the pull note the row's version (operation id, dirty mark, deleted flag)
// before they ask the server, and store the server's copy or remove the
// object only if the row still has that version, checked inside the very
// transaction that writes. Otherwise the row is left alone: it is dirty, or
// about to be marked so, and the next push settles it.
#include "sqlite/connection.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

struct RowVersion {
    std::string operation_id;
    bool dirty = false;
    bool deleted = false;
    bool operator==(const RowVersion&) const = default;
};

// nullopt: the object has no top-level row.
using ExpectedRow = std::optional<RowVersion>;

// The version of the object's top-level row, or nullopt when there is none.
std::expected<ExpectedRow, std::string> read_row_version(UserStore& store, std::string_view collection,
                                                         std::string_view object_id);

struct RowState {
    std::string object_id;
    std::int64_t server_seq = 0;
    RowVersion version;
};

// Every top-level row of the collection, tombstones included.
std::expected<std::vector<RowState>, std::string> list_row_states(UserStore& store, std::string_view collection);

// The top-level rows of the objects named, each read by its key, so that the
// cost follows the names and not the collection; an object without a row has
// none in the answer, one named twice is read twice.
std::expected<std::vector<RowState>, std::string> read_row_states(UserStore& store, std::string_view collection,
                                                                  const std::vector<std::string_view>& object_ids);

// What a guarded write did: nothing when the row had changed, else the
// row's version after the write (nullopt once the object is gone).
struct Applied {
    bool written = false;
    ExpectedRow row_after;
};

using RowWrite = std::function<std::expected<void, std::string>(sqlite::Connection&)>;

// In one write transaction: checks the row, runs `write` when it is still
// as expected, and commits. Nothing slow belongs in `write`: the write lock
// is held while it runs.
std::expected<Applied, std::string> write_if_unchanged(UserStore& store, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected,
                                                       const RowWrite& write);

// Removes the object, its chunk rows and outbox rows if the row is still as expected.
std::expected<Applied, std::string> purge_if_unchanged(UserStore& store, std::string_view collection,
                                                       std::string_view object_id, const ExpectedRow& expected);

// As purge_if_unchanged, removing in the same transaction the entry that a
// queue collection holds under the object's id: a write that lands after the
// purge queues itself again and keeps its entry.
std::expected<Applied, std::string> purge_with_queue_entry_if_unchanged(UserStore& store, std::string_view collection,
                                                                        std::string_view object_id,
                                                                        std::string_view queue,
                                                                        const ExpectedRow& expected);

// Removes the entry that a queue collection (a legacy push queue, say) holds
// under the object's id, if the object's own row is still as expected.
std::expected<Applied, std::string> purge_queue_entry_if_unchanged(UserStore& store, std::string_view collection,
                                                                   std::string_view object_id, std::string_view queue,
                                                                   const ExpectedRow& expected);

// Records `seq` and clears the dirty mark, keeping the local content, if the
// row is still as expected.
std::expected<Applied, std::string> mark_clean_if_unchanged(UserStore& store, std::string_view collection,
                                                            std::string_view object_id, std::int64_t seq,
                                                            const ExpectedRow& expected);

}  // namespace local_store
