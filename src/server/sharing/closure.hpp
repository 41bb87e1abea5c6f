#pragma once
// What one share grants: a task and every step below it (steps added later
// too), a note and its file rows, a folder with its items and the records
// they place. Worked out from the owner's records as they stand, so that a
// record moved out of a shared task is no longer shared.
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/workspace/objects.hpp"
#include "json/value.hpp"

namespace server_sharing {

// The collections whose records can be a share's root.
bool is_shareable(std::string_view collection);
// The collections a share of a root in `collection` may reach into.
const std::vector<std::string>& reached_collections(std::string_view collection);

// The ids a share covers, by collection.
using Members = std::map<std::string, std::set<std::string>>;

std::expected<Members, std::string> members_of(server_workspace::Objects& owner_objects,
                                               const std::string& root_collection, const std::string& root_id);

bool covers(const Members& members, const std::string& collection, const std::string& id);

// Whether a record, new or changed, places itself under what the share covers:
// a step whose parent is a shared task, a file row of the shared note, an item
// of the shared folder.
// What a folder item places into its folder, as (collection, id); nothing for another record.
std::vector<std::pair<std::string, std::string>> placed_records(const std::string& collection,
                                                                const json::Value& record);

bool joins(const Members& members, const std::string& root_collection, const std::string& root_id,
           const std::string& collection, const json::Value& record);

}  // namespace server_sharing
