#pragma once
// The workspace endpoints: the legacy whole-collection GET, PUT and DELETE of
// one object, the conditional note PUT, one-time imports and the finance
// document; and sync v2's acknowledged PUT and DELETE and its change feed.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "server/auth/accounts.hpp"
#include "server/auth/rate_limit.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/objects.hpp"
#include "server/workspace/shared_access.hpp"
#include "json/value.hpp"

namespace server_workspace {

// One stored change, for the user's realtime sockets.
struct Notice {
    std::string user_id;
    std::string collection;
    std::string object_id;
    std::string op;  // "upsert" or "delete"
    std::optional<std::string> origin;  // the writer's x-zintra-client
    std::optional<std::int64_t> seq;  // in the user's own sequence (shared records take one there too)
};

// One record stored or deleted, told inside the unit of work that stores it, so
// that whatever the hook writes commits with the record or not at all.
struct StoredWrite {
    std::string owner;  // whose store it is in
    std::string collection;
    std::string id;
    std::optional<std::string> before;  // the live record it replaced; none for a new one
    std::optional<std::string> after;  // none for a delete
    std::int64_t seq = 0;  // in the owner's sequence
    // A change one of the user's devices (or an editor's) made, rather than what the server
    // writes itself (the assistant's tools, an automation's run and its records, notices) or
    // an import, which brings records that were made before.
    bool user_change = false;
};

struct WriteHook {
    // Given the owner's objects of the same unit of work; true when it wrote something that
    // `committed` should hear of once the unit commits.
    std::function<std::expected<bool, std::string>(server_store::Connection&, Objects&, const StoredWrite&)> stored;
    std::function<void()> committed;
};

struct WorkspaceSettings {
    std::int64_t tombstone_retention_ms = 90LL * 24 * 3600 * 1000;
    std::int64_t finance_versions = 20;
    std::int64_t max_page = 1000;
    // Requests a user may make in six seconds: about 50 a second, in bursts of up to 300
    // (the legacy client sends one request per record).
    std::size_t requests_per_six_seconds = 300;
};

class Workspace {
public:
    Workspace(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
              std::function<void(const Notice&)> changed, WorkspaceSettings settings = {});

    void add_routes(server_router::Router& router);
    // Shared records join the lists and writes of their viewers from now on.
    void set_shared_access(SharedAccess* access) { access_ = access; }
    // Told of every stored change from now on.
    void set_write_hook(WriteHook hook) { write_hook_ = std::move(hook); }

    // {collection: [records]} for the account export (finance as its document).
    std::expected<json::Value, std::string> export_collections(server_store::Connection& connection,
                                                               const std::string& user_id) const;
    // The assistant's reach into a user's own records, for its tools on the
    // server: the live records of one collection, and a record stored as a plain
    // PUT stores it, written by "assistant", which every device of the user hears of.
    std::expected<std::vector<std::string>, std::string> own_records(const std::string& user_id,
                                                                     const std::string& collection);
    std::expected<void, std::string> write_own(const std::string& user_id, const std::string& collection,
                                               const std::string& record);
    // Changes one of the user's own live records in one unit of work, so that what `change`
    // read is what it replaces: `change` gets the stored record and answers the one to store
    // (none keeps it). False when there is no live record of that id.
    // Runs `work` in one unit of work that holds the user's rows, with the user's objects.
    std::expected<void, std::string>
    hold_own(const std::string& user_id,
             const std::function<std::expected<void, std::string>(server_store::Connection&, Objects&)>& work);
    // One of the user's own live records, none when there is none of that id.
    std::expected<std::optional<std::string>, std::string>
    own_record(const std::string& user_id, const std::string& collection, const std::string& id);
    std::expected<bool, std::string>
    revise_own(const std::string& user_id, const std::string& collection, const std::string& id,
               const std::function<std::optional<std::string>(const std::string& stored)>& change);

    // Makes the table of shared records' places in their viewers' feeds when it is missing.
    std::expected<void, std::string> prepare();
    // Inside an account's deletion: its places in the feeds.
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

    // Compacts tombstones older than the retention, as of `now`.
    std::expected<void, std::string> compact(std::int64_t now);
    // After a restore: see expire_every_cursor.
    std::expected<void, std::string> expire_every_cursor(std::int64_t now);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    // The signed-in user of a request to a known collection (and an id within bounds), or the
    // answer that refuses it.
    std::expected<server_auth::Principal, server_router::Response> enter(const Request& request,
                                                                         const Captures& captures);
    boost::asio::awaitable<Answer> list(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> changes(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> put(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> remove(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> import(const Request& request, const Captures& captures);

    // Whose store a user's write to (collection, id) lands in: the user's own, unless the
    // user has no live copy and reaches the record through a share.
    struct Place {
        std::string owner;
        std::optional<Grant> grant;
    };
    std::expected<Place, std::string> place_of(server_store::Connection& connection, const std::string& user,
                                               const std::string& collection, const std::string& id,
                                               const std::string* record);
    // The same inside a per-user write, with the owner's rows held: found again
    // once held, as another process may have changed what it was found from.
    std::expected<Place, std::string> held_place_of(server_store::Connection& connection, const std::string& user,
                                                    const std::string& collection, const std::string& id,
                                                    const std::string* record);
    // A record moved from a recipient's own store into a share's owner's store.
    struct Moved {
        std::string collection;
        std::string id;
        std::int64_t seq = 0;  // in the owner's sequence
        std::vector<std::string> audience;
    };
    // The records that an editor's write into the owner's store (`record`, in `collection`)
    // places under the share, which the editor holds in their own store and the owner
    // does not: they move to the owner's store (a task with the steps below it), so that the
    // owner, the editor and everyone else the share reaches see and edit the one copy.
    std::expected<std::vector<Moved>, std::string> adopt_placed(server_store::Connection& connection,
                                                                const std::string& editor, const std::string& owner,
                                                                const std::string& collection,
                                                                const std::string& record, const std::string& writer,
                                                                std::int64_t now, bool& hooked);
    // The owner and everyone else who sees the record.
    std::expected<std::vector<std::string>, std::string> audience(server_store::Connection& connection,
                                                                  const std::string& owner,
                                                                  const std::string& collection, const std::string& id,
                                                                  const std::string* record);
    // The change's number in each of `users`' sequences: the owner's (first) is taken,
    // each viewer's is given now.
    std::expected<std::vector<std::int64_t>, std::string>
    number_audience(server_store::Connection& connection, const std::vector<std::string>& users,
                    const std::string& collection, const std::string& id, std::int64_t owner_seq);
    // One notice to each of `users`, with its number in that user's sequence.
    void tell(const std::vector<std::string>& users, const std::vector<std::int64_t>& numbers, const Notice& notice);
    // Tells the write hook, if any, of a change stored in `objects`' owner's store; true when
    // it wants to hear of the commit, which `hooked_unit_committed` then tells it.
    std::expected<bool, std::string> hook(server_store::Connection& connection, Objects& objects,
                                          const StoredWrite& write);
    void hooked_unit_committed(bool hooked) const;
    // The changes of records others share with `viewer` after `since`, as feed entries.
    std::expected<std::vector<json::Value>, std::string> shared_changes(server_store::Connection& connection,
                                                                        const std::string& viewer,
                                                                        const std::string& collection,
                                                                        std::int64_t since);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    server_auth::Accounts& accounts_;
    std::function<void(const Notice&)> changed_;
    WorkspaceSettings settings_;
    SharedAccess* access_ = nullptr;
    WriteHook write_hook_;
    server_auth::RateLimit requests_per_user_;
};

}  // namespace server_workspace
