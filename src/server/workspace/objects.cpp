/*
 * Reads and writes one user's records as rows whose text is sealed under the user's data key. Each
 * stored record or new tombstone takes the next number from users.feed_head, and readers page
 * through rows by that number, so it serves both as a cursor position and as part of what the text
 * is sealed with. Tombstones stay until compact_tombstones deletes them and raises a horizon,
 * below which a cursor could miss a delete. Nothing here opens a transaction: the functions run on
 * the connection the caller hands over.
 */
#include "server/workspace/objects.hpp"

#include "result/try.hpp"

namespace server_workspace {
namespace {

using server_store::Param;
using server_store::Row;

// read_row takes these columns by position, so their order here and the offsets there must change
// together.
constexpr std::string_view stored_columns = "seq, deleted, updated_at, edit_at, deleted_at, writer_client, data_ct";

// The horizon of a user's every collection, kept beside each one's own: no collection is named so.
constexpr std::string_view every_collection = "*";

}  // namespace

// Names the exact row a sealed text belongs to, such as "u1:notes:n1:7". put seals with it and
// read_row opens with it, so a row given a new seq must also be sealed anew.
std::string Objects::place(const std::string& collection, const std::string& id, std::int64_t seq) const
{
    return owner_ + ":" + collection + ":" + id + ":" + std::to_string(seq);
}

// `first` is the index of the seq column in the row: 0 in find, 1 in changes, where object_id
// comes before it.
std::expected<Stored, std::string> Objects::read_row(const Row& row, const std::string& collection,
                                                     const std::string& id, std::size_t first) const
{
    Stored stored{row.integer(first),
                  row.integer(first + 1) != 0,
                  row.integer(first + 2),
                  row.integer(first + 3),
                  row.integer(first + 4),
                  row.text(first + 5),
                  {}};
    // A tombstone's data_ct is NULL, so there is nothing to open and its text stays empty.
    if (!stored.deleted)
        stored.text =
            TRY(server_store::Vault::open_sealed(key_, row.text(first + 6), place(collection, id, stored.seq)));
    return stored;
}

std::expected<std::optional<Stored>, std::string> Objects::find(const std::string& collection, const std::string& id)
{
    auto rows = TRY(connection_.query(std::string("SELECT ") + std::string(stored_columns) +
                                          " FROM objects WHERE owner_id = ?1 AND collection = ?2 AND object_id = ?3",
                                      {owner_, collection, id}));
    if (rows.empty())
        return std::nullopt;
    return TRY(read_row(rows[0], collection, id, 0));
}

std::expected<std::vector<Listed>, std::string> Objects::changes(const std::string& collection, std::int64_t since,
                                                                 std::int64_t limit)
{
    // With `since` 0 the last condition leaves out tombstones, as a reader starting afresh has
    // nothing to delete. With any later cursor it lets them through, so that deletes reach the
    // client.
    auto rows = TRY(connection_.query(
        std::string("SELECT object_id, ") + std::string(stored_columns) +
            " FROM objects WHERE owner_id = ?1 AND collection = ?2 AND seq > ?3 AND (?3 > 0 OR deleted = 0)"
            " ORDER BY seq LIMIT ?4",
        {owner_, collection, since, limit}));
    std::vector<Listed> listed;
    for (const Row& row : rows)
        listed.push_back(Listed{row.text(0), TRY(read_row(row, collection, row.text(0), 1))});
    return listed;
}

std::expected<std::vector<Listed>, std::string> Objects::live(const std::string& collection)
{
    return changes(collection, 0, std::numeric_limits<std::int64_t>::max());
}

std::expected<std::int64_t, std::string> take_seq(server_store::Connection& connection, const std::string& user_id)
{
    // Raising and reading the head in one statement means two writers cannot get the same number:
    // a head of 41 becomes 42 and 42 is returned. No row back means the user is gone.
    auto rows = TRY(
        connection.query("UPDATE users SET feed_head = feed_head + 1 WHERE id = ?1 RETURNING feed_head", {user_id}));
    if (rows.empty())
        return std::unexpected("the account no longer exists");
    return rows[0].integer(0);
}

std::expected<std::int64_t, std::string> Objects::next_seq() { return take_seq(connection_, owner_); }

std::expected<std::int64_t, std::string> Objects::put(const std::string& collection, const std::string& id,
                                                      const Incoming& record, std::int64_t now)
{
    (void)now;
    // The number has to be taken before sealing, because place includes it. A tombstone under the
    // same key is overwritten here, which brings the object back to life.
    std::int64_t seq = TRY(next_seq());
    TRY(connection_.execute(
        "INSERT INTO objects (owner_id, collection, object_id, seq, deleted, updated_at, edit_at, deleted_at,"
        " writer_client, data_ct) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, NULL, ?7, ?8)"
        " ON CONFLICT (owner_id, collection, object_id) DO UPDATE SET seq = ?4, deleted = 0, updated_at = ?5,"
        " edit_at = ?6, deleted_at = NULL, writer_client = ?7, data_ct = ?8",
        {owner_, collection, id, seq, record.updated_at, record.edit_at, record.writer,
         server_store::Vault::seal(key_, record.text, place(collection, id, seq))}));
    return seq;
}

std::expected<std::int64_t, std::string> Objects::remove(const std::string& collection, const std::string& id,
                                                         const std::string& writer, std::int64_t now)
{
    auto existing = TRY(find(collection, id));
    // Deleting twice takes no second number. The caller can tell by the old number that nothing
    // changed.
    if (existing && existing->deleted)
        return existing->seq;
    std::int64_t seq = TRY(next_seq());
    // The tombstone keeps the stamp of the record it replaces, or 0 for an id never stored. The
    // update branch leaves updated_at alone to the same end.
    std::int64_t updated_at = existing ? existing->updated_at : 0;
    TRY(connection_.execute(
        "INSERT INTO objects (owner_id, collection, object_id, seq, deleted, updated_at, edit_at, deleted_at,"
        " writer_client, data_ct) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?6, ?7, NULL)"
        " ON CONFLICT (owner_id, collection, object_id) DO UPDATE SET seq = ?4, deleted = 1, edit_at = ?6,"
        " deleted_at = ?6, writer_client = ?7, data_ct = NULL",
        {owner_, collection, id, seq, updated_at, now, writer}));
    return seq;
}

std::expected<void, std::string> Objects::keep_version(const std::string& collection, const std::string& id,
                                                       std::int64_t seq, const Incoming& record, std::int64_t now,
                                                       std::int64_t keep)
{
    // The "history:" prefix gives the kept version a different place from the live row, though
    // both carry the same seq.
    TRY(connection_.execute("INSERT INTO object_history (owner_id, collection, object_id, seq, writer_client, data_ct,"
                            " written_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                            {owner_, collection, id, seq, record.writer,
                             server_store::Vault::seal(key_, record.text, "history:" + place(collection, id, seq)),
                             now}));
    // The subquery finds the newest version that is one too many. With keep 3 and versions 4 to 8,
    // offset 3 from the top is 5, so 4 and 5 go and 6, 7 and 8 stay. With 3 versions or fewer it
    // yields NULL, the comparison is not true and nothing is deleted.
    TRY(connection_.execute("DELETE FROM object_history WHERE owner_id = ?1 AND collection = ?2 AND object_id = ?3"
                            " AND seq <= (SELECT seq FROM object_history WHERE owner_id = ?1 AND collection = ?2"
                            " AND object_id = ?3 ORDER BY seq DESC LIMIT 1 OFFSET ?4)",
                            {owner_, collection, id, keep}));
    return {};
}

std::expected<std::int64_t, std::string> Objects::observe_clock(const std::string& client, std::int64_t updated_at,
                                                                std::int64_t now)
{
    if (client.empty())
        return 0;  // a writer that does not say who it is: its stamps are taken as they are
    auto rows = TRY(
        connection_.query("SELECT samples FROM client_clocks WHERE user_id = ?1 AND client_id = ?2", {owner_, client}));
    // A sample is the client's stamp minus the server's time of receipt: a stamp of 10500 received
    // at 10000 adds 500. A client's first write starts from an empty list.
    std::string samples = add_clock_sample(rows.empty() ? std::string() : rows[0].text(0), updated_at - now);
    std::int64_t offset = clock_offset(samples);
    TRY(connection_.execute("INSERT INTO client_clocks (user_id, client_id, offset_ms, samples, updated_at)"
                            " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id, client_id) DO UPDATE SET"
                            " offset_ms = ?3, samples = ?4, updated_at = ?5",
                            {owner_, client, offset, samples, now}));
    return offset;
}

std::expected<std::int64_t, std::string> Objects::head()
{
    auto rows = TRY(connection_.query("SELECT feed_head FROM users WHERE id = ?1", {owner_}));
    return rows.empty() ? 0 : rows[0].integer(0);
}

std::expected<std::int64_t, std::string> Objects::horizon(const std::string& collection)
{
    // The larger of the collection's own horizon and the one for every collection counts; without
    // either row the answer is 0, which expires no cursor.
    auto rows = TRY(connection_.query("SELECT COALESCE(MAX(horizon), 0) FROM feed_horizons WHERE user_id = ?1"
                                      " AND collection IN (?2, ?3)",
                                      {owner_, collection, std::string(every_collection)}));
    return rows.empty() ? 0 : rows[0].integer(0);
}

std::expected<CompactedBatch, std::string> compact_tombstones(server_store::Connection& connection, std::int64_t before,
                                                              std::int64_t users)
{
    // Only users that still have an old enough tombstone are picked, so a user finished in one
    // batch does not come up in the next.
    auto claimed = TRY(connection.query(
        "SELECT id FROM users WHERE id IN (SELECT owner_id FROM objects WHERE deleted = 1 AND deleted_at < ?1)"
        " ORDER BY id LIMIT ?2" +
            std::string(connection.skip_locked()),
        {before, users}));
    CompactedBatch batch;
    for (const Row& user : claimed) {
        const std::string& owner = user.text(0);
        // The collections are listed while their tombstones still exist; after the delete below
        // they could no longer be found.
        auto rows = TRY(connection.query(
            "SELECT DISTINCT collection FROM objects WHERE owner_id = ?1 AND deleted = 1 AND deleted_at < ?2",
            {owner, before}));
        for (const auto& row : rows)
            batch.raised.push_back(Compacted{owner, row.text(0)});
        // The horizon comes from the highest seq among the rows about to go, so this must run
        // before the delete. The CASE keeps a horizon from moving back when an earlier one is
        // already higher.
        TRY(connection.execute(
            "INSERT INTO feed_horizons (user_id, collection, horizon) SELECT owner_id, collection, MAX(seq)"
            " FROM objects WHERE owner_id = ?1 AND deleted = 1 AND deleted_at < ?2 GROUP BY owner_id, collection"
            " ON CONFLICT (user_id, collection) DO UPDATE SET horizon = CASE WHEN excluded.horizon >"
            " feed_horizons.horizon THEN excluded.horizon ELSE feed_horizons.horizon END",
            {owner, before}));
        TRY(connection.execute("DELETE FROM objects WHERE owner_id = ?1 AND deleted = 1 AND deleted_at < ?2",
                               {owner, before}));
        ++batch.users;
    }
    return batch;
}

std::expected<void, std::string> expire_every_cursor(server_store::Connection& connection, std::int64_t now)
{
    // Numbers after a restore start at the clock times a thousand: past what any client
    // held before, as no user writes a thousand times a millisecond, and past the
    // cursors of an earlier restore too, when an older backup comes back. Far past the
    // restored head in any case, should the clock be behind.
    constexpr std::int64_t far_past_the_head = std::int64_t{1} << 32;
    // The larger of the two candidates wins, so the head rises by at least 2^32 whatever the clock
    // says.
    TRY(connection.execute("UPDATE users SET feed_head = CASE WHEN feed_head + ?1 > ?2 THEN feed_head + ?1 ELSE ?2 END",
                           {far_past_the_head, now * 1000}));
    // This reads the feed_head just raised, so it must follow the update. Each user's horizon then
    // equals the new head, and every lower cursor above 0 is expired.
    TRY(connection.execute(
        "INSERT INTO feed_horizons (user_id, collection, horizon) SELECT id, ?1, feed_head FROM users"
        " WHERE true ON CONFLICT (user_id, collection) DO UPDATE SET horizon = excluded.horizon",
        {std::string(every_collection)}));
    return {};
}

}  // namespace server_workspace
