#pragma once
// One user's objects inside one unit of work: sealed at rest under the user's
// data key, each change numbered by the user's own sequence (taken under the
// write lock, so sequence order is commit order, and never reused).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/judgement.hpp"

namespace server_workspace {

struct Listed {
    std::string id;
    Stored stored;
};

class Objects {
public:
    Objects(server_store::Connection& connection, const server_store::Key& key, std::string owner)
        : connection_(connection)
        , key_(key)
        , owner_(std::move(owner))
    {
    }

    std::expected<std::optional<Stored>, std::string> find(const std::string& collection, const std::string& id);
    // Live objects, or every change after `since` (tombstones too) when `since` > 0,
    // by sequence, at most `limit`.
    std::expected<std::vector<Listed>, std::string> changes(const std::string& collection, std::int64_t since,
                                                            std::int64_t limit);
    std::expected<std::vector<Listed>, std::string> live(const std::string& collection);

    // Stores the record and answers its new sequence number.
    std::expected<std::int64_t, std::string> put(const std::string& collection, const std::string& id,
                                                 const Incoming& record, std::int64_t now);
    // Leaves a tombstone (also for an id never seen, so that an older queued
    // create from elsewhere cannot bring it back) and answers its sequence number.
    std::expected<std::int64_t, std::string> remove(const std::string& collection, const std::string& id,
                                                    const std::string& writer, std::int64_t now);
    // Keeps the version in the object's history, with at most `keep` versions.
    std::expected<void, std::string> keep_version(const std::string& collection, const std::string& id,
                                                  std::int64_t seq, const Incoming& record, std::int64_t now,
                                                  std::int64_t keep);

    // The writer's clock offset after this write's sample; 0 for a writer without a client id.
    std::expected<std::int64_t, std::string> observe_clock(const std::string& client, std::int64_t updated_at,
                                                           std::int64_t now);

    std::expected<std::int64_t, std::string> head();
    std::expected<std::int64_t, std::string> horizon(const std::string& collection);

private:
    std::expected<std::int64_t, std::string> next_seq();
    std::string place(const std::string& collection, const std::string& id, std::int64_t seq) const;
    std::expected<Stored, std::string> read_row(const server_store::Row& row, const std::string& collection,
                                                const std::string& id, std::size_t first) const;

    server_store::Connection& connection_;
    const server_store::Key& key_;
    std::string owner_;
};

// The next number of the user's sequence, taken under the user's row lock.
std::expected<std::int64_t, std::string> take_seq(server_store::Connection& connection, const std::string& user_id);

// A user's collection whose horizon a compaction raised.
struct Compacted {
    std::string user_id;
    std::string collection;
};

struct CompactedBatch {
    std::size_t users = 0;  // claimed and compacted
    std::vector<Compacted> raised;
};

// Inside a per-user write: claims up to `users` users with tombstones older than
// `before` (server time), passing over those another process holds, deletes
// those tombstones and raises each collection's horizon past them; a cursor
// below a horizon then answers 410.
std::expected<CompactedBatch, std::string> compact_tombstones(server_store::Connection& connection, std::int64_t before,
                                                              std::int64_t users);

// After a restore, when clients may hold cursors from before it, numbered past what
// the backup holds: every user's sequence moves on past any number a client could
// hold, and every cursor below that (in every collection) answers 410.
std::expected<void, std::string> expire_every_cursor(server_store::Connection& connection, std::int64_t now);

}  // namespace server_workspace
