#pragma once
// Where records others share with a user stand in that user's sync v2 feed. A
// change of a shared record takes a number in each viewer's own sequence (the
// one their own records take), so that a viewer's cursor covers both; the page
// shows the record as the viewer sees it then, or as deleted once it is gone or
// no longer shared. A share that changes what a viewer sees tells them to read
// the collection again from 0; that read gives every shared record without a
// number yet one, so that later changes follow it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/database.hpp"

namespace server_workspace {

inline constexpr std::string_view viewer_feed_tables[] = {
    "CREATE TABLE IF NOT EXISTS viewer_feed (viewer_id TEXT NOT NULL, collection TEXT NOT NULL,"
    " object_id TEXT NOT NULL, owner_id TEXT NOT NULL, seq BIGINT NOT NULL,"
    " PRIMARY KEY (viewer_id, collection, object_id))",
    "CREATE INDEX IF NOT EXISTS viewer_feed_by_seq ON viewer_feed (viewer_id, collection, seq)"};

struct ViewerEntry {
    std::string object_id;
    std::int64_t seq = 0;
};

// A change of the owner's (collection, id) takes a number in each viewer's sequence;
// the numbers, in the order of `viewers`.
std::expected<std::vector<std::int64_t>, std::string>
number_for_viewers(server_store::Connection& connection, const std::vector<std::string>& viewers,
                   const std::string& owner, const std::string& collection, const std::string& id);

// The number of the owner's (collection, id) in the viewer's sequence, given now when
// it has none: what a viewer's acknowledgement names, as the viewer's feed does.
std::expected<std::int64_t, std::string> viewer_number(server_store::Connection& connection, const std::string& viewer,
                                                       const std::string& owner, const std::string& collection,
                                                       const std::string& id);

// The shared records in the viewer's feed after `since`, by number.
std::expected<std::vector<ViewerEntry>, std::string> viewer_entries(server_store::Connection& connection,
                                                                    const std::string& viewer,
                                                                    const std::string& collection, std::int64_t since);

// Gives each of `ids` (records of `owner` the viewer sees) a number when it has none yet.
std::expected<void, std::string> number_unlisted(server_store::Connection& connection, const std::string& viewer,
                                                 const std::string& owner, const std::string& collection,
                                                 const std::vector<std::string>& ids);

// Inside an account's deletion: its places in others' feeds and theirs in its own.
std::expected<void, std::string> erase_viewer_feed(server_store::Connection& connection, const std::string& user_id);

}  // namespace server_workspace
