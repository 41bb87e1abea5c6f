#pragma once
// What the workspace asks of sharing: which records others share with a user,
// how the owner's shared records are marked, and through whom a user reaches a
// record that is not their own. Without sharing every user sees only their own.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/store/database.hpp"
#include "json/value.hpp"

namespace server_workspace {

// A record of another user that a user reaches through a share.
struct Grant {
    std::string owner_id;
    std::string role;  // "editor" or "viewer"
    json::Value share_fields;  // `share` and `ownerId`, as the recipient sees them
    bool editable() const { return role == "editor"; }
};

// A record shared with a user, as that user lists it.
struct SharedRecord {
    std::string id;
    std::string text;
    std::string owner_id;
};

class SharedAccess {
public:
    virtual ~SharedAccess() = default;

    // The records in `collection` that others share with `viewer`, each with its share fields.
    virtual std::expected<std::vector<SharedRecord>, std::string>
    shared_with(server_store::Connection& connection, const std::string& viewer, const std::string& collection) = 0;
    // The owner's records in `collection` that are shares' roots, each with the
    // `sharedWith` list its owner sees.
    virtual std::expected<std::map<std::string, json::Value>, std::string>
    shared_roots(server_store::Connection& connection, const std::string& owner, const std::string& collection) = 0;
    // The grant through which `user` reaches another's (collection, id): the record
    // itself, or one that `record` (when given) places under a shared record, such
    // as a new step of a shared task.
    virtual std::expected<std::optional<Grant>, std::string> reach(server_store::Connection& connection,
                                                                   const std::string& user,
                                                                   const std::string& collection, const std::string& id,
                                                                   const std::string* record) = 0;
    // The users besides its owner who see the record.
    virtual std::expected<std::vector<std::string>, std::string>
    viewers(server_store::Connection& connection, const std::string& owner, const std::string& collection,
            const std::string& id, const std::string* record) = 0;
    // The records that `record`, stored in `collection`, places under the share it belongs
    // to, as (collection, id): what a folder item puts into its folder.
    virtual std::vector<std::pair<std::string, std::string>> placed_by(const std::string& collection,
                                                                       const json::Value& record) = 0;
    // A recipient deleting the root of a share received leaves it; true when it was one.
    virtual std::expected<bool, std::string> leave(server_store::Connection& connection, const std::string& user,
                                                   const std::string& collection, const std::string& id) = 0;
};

}  // namespace server_workspace
