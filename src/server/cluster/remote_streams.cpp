/*
 * Lets any process act on a chat stream that another one runs. The database holds which streams
 * run and on which node, and the bus carries short messages to the process concerned. claim()
 * takes the user's one running place and ended() gives it up. stop() and post_result() look the
 * stream up, write to the database first and then send a message, which received() in the other
 * processes hands to the callbacks in here_. prepare() has to run before the bus starts, as it
 * registers the handler.
 */
#include "server/cluster/remote_streams.hpp"

#include <array>
#include <cstdio>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "json/value.hpp"

namespace server_cluster {
namespace {

using server_ai::ChatStreams;
using server_store::Connection;

constexpr std::string_view channel = "zintra_stream";

// A stream's row lives while it runs and, once ended, until the user's next stream
// begins (a late stop or tool result is then answered as for an ended stream); the
// rows of a process that went away without ending its streams count as ended, and
// are swept with the ended ones of long ago. Only one row per user is running.
constexpr std::array<std::string_view, 5> tables = {
    "CREATE TABLE IF NOT EXISTS chat_streams (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, started_at BIGINT NOT NULL,"
    " ended_at BIGINT)",
    "ALTER TABLE chat_streams ADD COLUMN IF NOT EXISTS node TEXT NOT NULL DEFAULT ''",
    "CREATE UNIQUE INDEX IF NOT EXISTS chat_streams_running ON chat_streams (user_id) WHERE ended_at IS NULL",
    "CREATE TABLE IF NOT EXISTS chat_tool_results (id TEXT PRIMARY KEY, stream_id TEXT NOT NULL,"
    " user_id TEXT NOT NULL, kind TEXT NOT NULL, output_ct TEXT, exit_code BIGINT, created_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS chat_tool_results_stream ON chat_tool_results (stream_id)",
};

// Whether the process that runs the row's stream is still connected to the database.
std::string process_alive()
{
    // An SQL condition to be joined into a query on chat_streams, which must use the table under
    // that name, without an alias. A row whose node is the column's default '' matches no session
    // the bus opens, since those names end in 16 hex digits, so its stream counts as ended.
    return "EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND application_name = '" +
           Bus::session_name("") + "' || chat_streams.node)";
}

// How long an ended stream's row is kept at most when its user asks nothing more.
constexpr std::int64_t ended_kept_ms = 10 * 60 * 1000;

// post_result() seals an output with this text and deliver_result() opens it with the same, so
// both have to build it from the same result id.
std::string place_of(const std::string& result_id) { return "tool-result:" + result_id; }

void complain(const std::string& what, const std::string& error)
{
    std::fprintf(stderr, "zintra-server: %s: %s\n", what.c_str(), error.c_str());
}

}  // namespace

RemoteStreams::RemoteStreams(server_store::Database& database, const server_store::Vault& vault, Bus& bus,
                             StreamsHere here)
    : database_(database)
    , vault_(vault)
    , bus_(bus)
    , here_(std::move(here))
{
}

std::expected<void, std::string> RemoteStreams::prepare()
{
    TRY(server_store::create_missing(database_, tables));
    bus_.on(std::string(channel), [this](const std::string& text) { received(text); });
    return {};
}

std::expected<bool, std::string> RemoteStreams::claim(const std::string& id, const std::string& user_id)
{
    // Held by the user's row: another claim of the user's waits for this one, and the
    // running stream it finds then is this one's. Other users' claims run beside it.
    return database_.write_for_user<bool>(user_id, [&](Connection& connection) -> std::expected<bool, std::string> {
        const std::int64_t now = clock_time::now_millis();
        // Clears the way before the insert: a running row left by a process that is gone would
        // otherwise hold the user's place through the unique index. Also removed are this user's
        // ended rows and anyone's that ended over ten minutes ago: with `now` at 1,000,000 the
        // bound is 400,000, so another user's row ended at 399,999 goes and one ended at 400,000
        // stays.
        TRY(connection.execute(
            "DELETE FROM chat_streams WHERE (ended_at IS NOT NULL AND (user_id = ?1 OR ended_at < ?2))"
            " OR (ended_at IS NULL AND NOT " +
                process_alive() + ")",
            {user_id, now - ended_kept_ms}));
        // Results belong to a stream's row and go once that row is gone, whoever's it was.
        TRY(connection.execute("DELETE FROM chat_tool_results WHERE stream_id NOT IN (SELECT id FROM chat_streams)",
                               {}));
        // The conflict clause names no column, so it covers both the id and the one running row
        // per user. A conflict returns no row, and the claim then answers false, not an error.
        auto taken =
            TRY(connection.query("INSERT INTO chat_streams (id, user_id, started_at, node) VALUES (?1, ?2, ?3, ?4)"
                                 " ON CONFLICT DO NOTHING RETURNING id",
                                 {id, user_id, now, bus_.node()}));
        return !taken.empty();
    });
}

void RemoteStreams::ended(const std::string& id)
{
    // The stream's own rows, beside other users' writes.
    auto recorded = database_.write_per_user<void>([&](Connection& connection) -> std::expected<void, std::string> {
        // The first end time stands: a second call for the same stream finds ended_at set and
        // changes nothing. The results go too, since an ended stream takes no more of them.
        TRY(connection.execute("UPDATE chat_streams SET ended_at = ?2 WHERE id = ?1 AND ended_at IS NULL",
                               {id, clock_time::now_millis()}));
        TRY(connection.execute("DELETE FROM chat_tool_results WHERE stream_id = ?1", {id}));
        return {};
    });
    if (!recorded)
        complain("cannot record a chat stream's end", recorded.error());
}

std::expected<void, std::string> RemoteStreams::erase_user(Connection& connection, const std::string& user_id)
{
    TRY(connection.execute("DELETE FROM chat_tool_results WHERE user_id = ?1", {user_id}));
    TRY(connection.execute("DELETE FROM chat_streams WHERE user_id = ?1", {user_id}));
    return {};
}

// The user is part of the condition, so another user's stream id is unknown here, not running or
// ended. A failed read also answers unknown. A row without an end whose process is gone reads as
// ended.
ChatStreams::Lookup RemoteStreams::lookup(const std::string& user_id, const std::string& id)
{
    auto rows = database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT CASE WHEN ended_at IS NULL AND " + process_alive() +
                                    " THEN 1 ELSE 0 END FROM chat_streams WHERE id = ?1 AND user_id = ?2",
                                {id, user_id});
    });
    if (!rows || rows->empty())
        return ChatStreams::Lookup::unknown;
    return rows->front().integer(0) == 1 ? ChatStreams::Lookup::running : ChatStreams::Lookup::ended;
}

ChatStreams::Lookup RemoteStreams::stop(const std::string& user_id, const std::string& id)
{
    const auto found = lookup(user_id, id);
    if (found != ChatStreams::Lookup::running)
        return found;
    // Ended for every process now: the user may ask again at once, anywhere.
    ended(id);
    // The bus does not bring this back to its sender, so it stops a stream in another process, not
    // one run here. If sending fails the row stays ended and the failure is logged.
    json::Value message = {{"op", "stop"}, {"user", user_id}, {"stream", id}};
    if (auto sent = bus_.send(channel, message.dump()); !sent)
        complain("cannot pass a stop to the stream's process", sent.error());
    return found;
}

// Keeps the result in the database, then tells the other processes its id. The row has to be there
// before the message goes, because the receiver reads it by that id. If no id can be made or the
// row cannot be written, the answer is unknown and no message is sent.
ChatStreams::Lookup RemoteStreams::post_result(const std::string& user_id, const std::string& id,
                                               const server_ai::ToolResult& result)
{
    const auto found = lookup(user_id, id);
    if (found != ChatStreams::Lookup::running)
        return found;
    auto result_id = random_id::new_uuid();
    if (!result_id)
        return ChatStreams::Lookup::unknown;
    auto kept =
        database_.write_for_user<void>(user_id, [&](Connection& connection) -> std::expected<void, std::string> {
            auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
            std::optional<std::string> sealed;
            // An output that is absent stays null in the row, while an empty one is sealed and so
            // remains distinct from it.
            if (result.output)
                sealed = server_store::Vault::seal(key, *result.output, place_of(*result_id));
            server_store::Params params{
                *result_id, id, user_id, result.kind, nullptr, nullptr, clock_time::now_millis()};
            // Counted from 0, places 4 and 5 are ?5 and ?6, output_ct and exit_code; they stay
            // null unless set here.
            if (sealed)
                params[4] = *sealed;
            if (result.exitCode)
                params[5] = *result.exitCode;
            TRY(connection.execute("INSERT INTO chat_tool_results (id, stream_id, user_id, kind, output_ct, exit_code,"
                                   " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                                   params));
            return {};
        });
    if (!kept) {
        complain("cannot keep a tool result for the stream's process", kept.error());
        return ChatStreams::Lookup::unknown;
    }
    // The id alone is sent, so a long output does not meet the bus's length limit and its text
    // stays off the channel.
    json::Value message = {{"op", "result"}, {"result", *result_id}};
    if (auto sent = bus_.send(channel, message.dump()); !sent)
        complain("cannot pass a tool result to the stream's process", sent.error());
    return found;
}

// Runs on the bus's thread, where deliver_result() also reads the database. Text that is not a
// JSON object, or an op not known here, is passed over.
void RemoteStreams::received(const std::string& text)
{
    json::Value message = json::Value::parse(text, nullptr, false);
    if (!message.is_object())
        return;
    const std::string op = message.value("op", "");
    if (op == "stop")
        here_.stop(message.value("user", ""), message.value("stream", ""));
    else if (op == "result")
        deliver_result(message.value("result", ""));
}

// Every process hears of the result; only the one that runs the stream has it to hand it to.
void RemoteStreams::deliver_result(const std::string& result_id)
{
    struct Taken {
        std::string user_id;
        std::string stream_id;
        server_ai::ToolResult result;
    };
    // Two kinds of nothing are kept apart: an error is logged below, while an empty optional means
    // the row is already gone, as after ended(), and is passed over silently.
    auto taken = database_.read<std::optional<Taken>>(
        [&](Connection& connection) -> std::expected<std::optional<Taken>, std::string> {
            auto rows = TRY(connection.query(
                "SELECT user_id, stream_id, kind, output_ct, exit_code FROM chat_tool_results WHERE id = ?1",
                {result_id}));
            if (rows.empty())
                return std::nullopt;
            const auto& row = rows.front();
            Taken taken{row.text(0), row.text(1), server_ai::ToolResult{row.text(2), std::nullopt, std::nullopt}};
            if (!row.is_null(3)) {
                // The key is that of the user named in the row, since the message carries the
                // result's id and no user.
                auto key = TRY(server_store::user_data_key(connection, vault_, taken.user_id));
                taken.result.output = TRY(server_store::Vault::open_sealed(key, row.text(3), place_of(result_id)));
            }
            if (!row.is_null(4))
                taken.result.exitCode = row.integer(4);
            return taken;
        });
    if (!taken)
        complain("cannot read a tool result another process took", taken.error());
    // Called after the read is over, so the callback does not run inside it. The row is not
    // deleted here; it goes with ended(), a later claim()'s sweep or erase_user().
    if (taken && *taken)
        here_.result((*taken)->user_id, (*taken)->stream_id, std::move((*taken)->result));
}

}  // namespace server_cluster
