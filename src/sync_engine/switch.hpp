#pragma once
// Which way a collection syncs (sync v2 dirty marks, or the legacy queues),
// and the hand-overs that move unsent work between the two when that changes.
//
// Each hand-over records in a marker which side holds the collection's unsent
// work, does nothing when the work is already where the caller's mode wants
// it, and moves the work and writes the marker in one transaction, so that a
// hand-over that fails part-way leaves nothing and is repeated by the next call.
#include "local_store/user_store.hpp"
#include "records/queue.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace sync_engine {

inline constexpr std::string_view sync_v2_flag = "feature:sync_v2";

// "feature:sync_v2:<collection>".
std::string collection_flag_key(std::string_view collection);
// "<collection>_pending_delete".
std::string delete_queue_name(std::string_view collection);

// The collection's own flag when it has one, else the global flag; only "1"
// is on, and anything that cannot be read is off.
bool is_sync_v2_enabled(local_store::UserStore& store, std::string_view collection);

// Writes "1" or "0" under the key.
std::expected<void, std::string> write_flag(local_store::UserStore& store, std::string_view key, bool on);

// The collection's push queue (tasks_pending_push, task_overlays_pending_push, ...).
std::expected<void, std::string> hand_over_push_queue(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view push_queue, bool v2);
// Objects the legacy way finds unsent by their remote version (notes).
std::expected<void, std::string> hand_over_implicit_queue(local_store::UserStore& store, std::string_view collection,
                                                          bool v2);
// The collection's delete queue (notes, note_folders).
std::expected<void, std::string> hand_over_delete_queue(local_store::UserStore& store, std::string_view collection,
                                                        bool v2);

std::expected<std::vector<records::PendingDelete>, std::string> load_pending_deletes(local_store::UserStore& store,
                                                                                     std::string_view collection);
std::expected<void, std::string> queue_pending_delete(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view object_id);
std::expected<void, std::string> clear_pending_delete(local_store::UserStore& store, std::string_view collection,
                                                      std::string_view object_id);

}  // namespace sync_engine
