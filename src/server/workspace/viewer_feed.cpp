/*
 * Keeps, for each viewer, the position of other users' records in that viewer's own sequence. A
 * change moves the record's row to a fresh number, while a lookup gives a number only where none
 * exists, so reading does not make an old record look changed. Rows hold no content and no deleted
 * flag: the caller compares them with what the viewer can see at that moment.
 */
#include "server/workspace/viewer_feed.hpp"

#include "result/try.hpp"
#include "server/workspace/objects.hpp"

namespace server_workspace {
namespace {

std::expected<std::int64_t, std::string> place_in_feed(server_store::Connection& connection, const std::string& viewer,
                                                       const std::string& owner, const std::string& collection,
                                                       const std::string& id)
{
    // Its row is held like the writer's own, so its numbers follow commit order.
    TRY(connection.lock_user(viewer));
    const std::int64_t seq = TRY(take_seq(connection, viewer));
    // There is one row for each viewer, collection and object id, so a record changed three times
    // shows once, at its latest number.
    TRY(connection.execute("INSERT INTO viewer_feed (viewer_id, collection, object_id, owner_id, seq)"
                           " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (viewer_id, collection, object_id)"
                           " DO UPDATE SET owner_id = ?4, seq = ?5",
                           {viewer, collection, id, owner, seq}));
    return seq;
}

}  // namespace

std::expected<std::vector<std::int64_t>, std::string>
number_for_viewers(server_store::Connection& connection, const std::vector<std::string>& viewers,
                   const std::string& owner, const std::string& collection, const std::string& id)
{
    std::vector<std::int64_t> numbers;
    // The numbers line up with `viewers` by index, which callers rely on when they pair the two
    // lists. Each viewer's row is locked in turn.
    for (const std::string& viewer : viewers)
        numbers.push_back(TRY(place_in_feed(connection, viewer, owner, collection, id)));
    return numbers;
}

std::expected<std::int64_t, std::string> viewer_number(server_store::Connection& connection, const std::string& viewer,
                                                       const std::string& owner, const std::string& collection,
                                                       const std::string& id)
{
    // The owner is part of the match because ids can repeat between users. An entry left by
    // another owner's record with this id does not count, and place_in_feed then takes it over.
    auto rows = TRY(connection.query(
        "SELECT seq FROM viewer_feed WHERE viewer_id = ?1 AND collection = ?2 AND object_id = ?3 AND owner_id = ?4",
        {viewer, collection, id, owner}));
    if (!rows.empty())
        return rows[0].integer(0);
    return place_in_feed(connection, viewer, owner, collection, id);
}

std::expected<std::vector<ViewerEntry>, std::string> viewer_entries(server_store::Connection& connection,
                                                                    const std::string& viewer,
                                                                    const std::string& collection, std::int64_t since)
{
    auto rows = TRY(connection.query("SELECT object_id, seq FROM viewer_feed WHERE viewer_id = ?1 AND collection = ?2"
                                     " AND seq > ?3 ORDER BY seq",
                                     {viewer, collection, since}));
    std::vector<ViewerEntry> entries;
    for (const server_store::Row& row : rows)
        entries.push_back({row.text(0), row.integer(1)});
    return entries;
}

std::expected<void, std::string> number_unlisted(server_store::Connection& connection, const std::string& viewer,
                                                 const std::string& owner, const std::string& collection,
                                                 const std::vector<std::string>& ids)
{
    // A record that has a number keeps it, so repeated full reads do not push it up the feed.
    for (const std::string& id : ids)
        TRY(viewer_number(connection, viewer, owner, collection, id));
    return {};
}

std::expected<void, std::string> erase_viewer_feed(server_store::Connection& connection, const std::string& user_id)
{
    // The user may stand on either side of a row, so both columns are matched.
    TRY(connection.execute("DELETE FROM viewer_feed WHERE viewer_id = ?1 OR owner_id = ?1", {user_id}));
    return {};
}

}  // namespace server_workspace
