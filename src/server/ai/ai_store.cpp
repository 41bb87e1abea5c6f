/*
 * Keeps two tables: the assistant's documents, sealed, and one usage row per user and month with
 * tokens and voice seconds. Reads go through the database's read call and changes through its
 * per-user write call, except `erase_user`, which works on the caller's connection. A missing row
 * is no error: a document reads as its empty form and a counter as 0. `prepare` has to run first
 * where the tables do not exist yet.
 */
#include "server/ai/ai_store.hpp"

#include <array>
#include <chrono>

#include "result/try.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

using server_store::Connection;

// The primary keys are what the `ON CONFLICT` clauses below rely on: one row per user and kind,
// and one per user and month.
constexpr std::array<std::string_view, 2> tables = {
    "CREATE TABLE IF NOT EXISTS ai_documents (user_id TEXT NOT NULL, kind TEXT NOT NULL, text_ct TEXT NOT NULL,"
    " generated_at BIGINT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (user_id, kind))",
    "CREATE TABLE IF NOT EXISTS ai_usage (user_id TEXT NOT NULL, month TEXT NOT NULL,"
    " tokens_in BIGINT NOT NULL, tokens_out BIGINT NOT NULL, voice_seconds BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, month))",
};

std::string kind_name(Document document) { return document == Document::memory ? "memory" : "profile"; }

std::string_view empty_form(Document document) { return document == Document::memory ? empty_memory : empty_profile; }

// Where a sealed document belongs, so that it opens in no other row.
std::string place_of(const std::string& user_id, Document document)
{
    // For user "u1" this gives "u1:ai:memory". Sealing and opening must build the same text, so
    // changing the format would make documents already stored impossible to open.
    return fmt::format("{}:ai:{}", user_id, kind_name(document));
}

// Takes milliseconds since 1970 and gives the UTC month that keys a usage row: 1700000000000 falls
// on 14 November 2023 and gives "2023-11". A new month thus starts a new row, and no counter has
// to be reset.
std::string month_of(std::int64_t now)
{
    const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(now)));
    const std::chrono::year_month_day date(day);
    return fmt::format("{:04}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()));
}

}  // namespace

AiStore::AiStore(server_store::Database& database, const server_store::Vault& vault)
    : database_(database)
    , vault_(vault)
{
}

std::expected<void, std::string> AiStore::prepare() { return server_store::create_missing(database_, tables); }

std::expected<std::string, std::string> AiStore::read(const std::string& user_id, Document document)
{
    return database_.read<std::string>([&](Connection& connection) -> std::expected<std::string, std::string> {
        auto rows = TRY(connection.query("SELECT text_ct FROM ai_documents WHERE user_id = ?1 AND kind = ?2",
                                         {user_id, kind_name(document)}));
        // Returns before the key is fetched, so a user without a document needs no data key here.
        if (rows.empty())
            return std::string(empty_form(document));
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        return server_store::Vault::open_sealed(key, rows.front().text(0), place_of(user_id, document));
    });
}

std::expected<void, std::string> AiStore::write(const std::string& user_id, Document document, const std::string& text,
                                                std::int64_t now)
{
    return database_.write_for_user<void>(user_id, [&](Connection& connection) -> std::expected<void, std::string> {
        // The key is looked up on the connection that also writes the row. A failure here leaves
        // through `TRY` before anything is stored.
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        const std::string sealed = server_store::Vault::seal(key, text, place_of(user_id, document));
        // One statement serves the first write and later ones. `?4` stands for both times, so
        // `generated_at` and `updated_at` are equal after each write.
        TRY(connection.execute(
            "INSERT INTO ai_documents (user_id, kind, text_ct, generated_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)"
            " ON CONFLICT (user_id, kind) DO UPDATE SET text_ct = ?3, generated_at = ?4, updated_at = ?4",
            {user_id, kind_name(document), sealed, now}));
        return {};
    });
}

// Erasing a document that does not exist succeeds, and a later `read` gives the empty form.
std::expected<void, std::string> AiStore::erase(const std::string& user_id, Document document)
{
    return database_.write_for_user<void>(user_id, [&](Connection& connection) -> std::expected<void, std::string> {
        TRY(connection.execute("DELETE FROM ai_documents WHERE user_id = ?1 AND kind = ?2",
                               {user_id, kind_name(document)}));
        return {};
    });
}

// Opens no transaction of its own. It stops at the first statement that fails, so the caller must
// roll back on an error or the documents may be gone while the usage rows stay.
std::expected<void, std::string> AiStore::erase_user(Connection& connection, const std::string& user_id)
{
    for (std::string_view statement :
         {"DELETE FROM ai_documents WHERE user_id = ?1", "DELETE FROM ai_usage WHERE user_id = ?1"})
        TRY(connection.execute(statement, {user_id}));
    return {};
}

std::expected<std::int64_t, std::string> AiStore::tokens_this_month(const std::string& user_id, std::int64_t now)
{
    return database_.read<std::int64_t>([&](Connection& connection) -> std::expected<std::int64_t, std::string> {
        auto rows = TRY(connection.query(
            "SELECT tokens_in + tokens_out FROM ai_usage WHERE user_id = ?1 AND month = ?2", {user_id, month_of(now)}));
        // No row means that nothing was spent in this month yet.
        return rows.empty() ? 0 : rows.front().integer(0);
    });
}

std::expected<void, std::string> AiStore::add_tokens(const std::string& user_id, std::int64_t now,
                                                     std::int64_t tokens_in, std::int64_t tokens_out)
{
    return database_.write_for_user<void>(user_id, [&](Connection& connection) -> std::expected<void, std::string> {
        // The database does the adding, so no count is read into the program first. With 100 in
        // and 20 out stored, adding 50 and 5 leaves 150 and 25. `ai_usage.tokens_in` names the
        // stored value, and `voice_seconds` stays as it was.
        TRY(connection.execute(
            "INSERT INTO ai_usage (user_id, month, tokens_in, tokens_out, voice_seconds) VALUES (?1, ?2, ?3, ?4, 0)"
            " ON CONFLICT (user_id, month) DO UPDATE SET tokens_in = ai_usage.tokens_in + ?3,"
            " tokens_out = ai_usage.tokens_out + ?4",
            {user_id, month_of(now), tokens_in, tokens_out}));
        return {};
    });
}

std::expected<std::int64_t, std::string> AiStore::voice_seconds_this_month(const std::string& user_id, std::int64_t now)
{
    return database_.read<std::int64_t>([&](Connection& connection) -> std::expected<std::int64_t, std::string> {
        auto rows = TRY(connection.query("SELECT voice_seconds FROM ai_usage WHERE user_id = ?1 AND month = ?2",
                                         {user_id, month_of(now)}));
        return rows.empty() ? 0 : rows.front().integer(0);
    });
}

std::expected<void, std::string> AiStore::add_voice_seconds(const std::string& user_id, std::int64_t now,
                                                            std::int64_t seconds)
{
    return database_.write_for_user<void>(user_id, [&](Connection& connection) -> std::expected<void, std::string> {
        // Shares the month's row with the tokens. If voice comes first, the row starts with 0
        // tokens and `add_tokens` later adds to it; if tokens came first, they are left alone.
        TRY(connection.execute(
            "INSERT INTO ai_usage (user_id, month, tokens_in, tokens_out, voice_seconds) VALUES (?1, ?2, 0, 0, ?3)"
            " ON CONFLICT (user_id, month) DO UPDATE SET voice_seconds = ai_usage.voice_seconds + ?3",
            {user_id, month_of(now), seconds}));
        return {};
    });
}

}  // namespace server_ai
