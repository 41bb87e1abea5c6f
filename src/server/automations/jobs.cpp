/*
 * Keeps the queue of runs as rows of one table, where a job's state column carries it from
 * 'queued' through 'running' to 'done', or to 'abandoned' when its claims keep running out.
 * `prepare` has to come first, since the other statements need the table and its two later
 * columns. Enqueuing adds a row with a due time, `claim` hands over the earliest due row and
 * stamps it with a node and a deadline, and `finish` closes it. Closed rows stay until `purge`, so
 * their ids go on blocking duplicates. Functions taking a `Connection` join the caller's unit of
 * work; the others open their own.
 */
#include "server/automations/jobs.hpp"

#include <algorithm>
#include <array>

#include "result/try.hpp"
#include "server/store/schema.hpp"

namespace server_automations {
namespace {

using server_store::Connection;

// `claimed_by` and `claimed_until` stay NULL until a first claim. The index on state and due time
// serves `claim` and `purge`, the other one the search for a waiting job in `enqueue_event`.
constexpr std::array<std::string_view, 3> tables = {
    "CREATE TABLE IF NOT EXISTS automation_jobs (id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
    " automation_id TEXT NOT NULL, run_id TEXT NOT NULL, run_trigger TEXT NOT NULL, slot BIGINT NOT NULL,"
    " due_at BIGINT NOT NULL, state TEXT NOT NULL, claimed_by TEXT, claimed_until BIGINT, attempts BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS automation_jobs_due ON automation_jobs (state, due_at)",
    "CREATE INDEX IF NOT EXISTS automation_jobs_automation ON automation_jobs (user_id, automation_id, state)",
};

// Columns the table gained after its first form.
constexpr std::array<std::string_view, 2> later_columns = {"event", "subject"};

std::expected<void, std::string> add_later_columns(Connection& connection)
{
    // Taken before the columns are looked up, because looking and adding are separate statements
    // on SQLite and a second process could add the column in between.
    TRY(connection.lock_schema());
    for (std::string_view column : later_columns) {
        const std::string name(column);
        // PostgreSQL can skip an existing column by itself; SQLite has no such clause for ADD
        // COLUMN, so there the column list is read first.
        if (connection.dialect() == "postgresql") {
            TRY(connection.execute("ALTER TABLE automation_jobs ADD COLUMN IF NOT EXISTS " + name + " TEXT", {}));
            continue;
        }
        auto columns = TRY(connection.query("SELECT name FROM pragma_table_info('automation_jobs')", {}));
        if (std::ranges::none_of(columns, [&](const server_store::Row& row) { return row.text(0) == name; }))
            TRY(connection.execute("ALTER TABLE automation_jobs ADD COLUMN " + name + " TEXT", {}));
    }
    return {};
}

// A job whose process died while running it is tried again, up to this many times in all.
constexpr std::int64_t most_attempts = 3;

}  // namespace

std::expected<void, std::string> Jobs::prepare()
{
    // The table has to exist before columns can be added to it, so this order matters on a new
    // database.
    TRY(server_store::create_missing(database_, tables));
    return database_.write<void>(add_later_columns);
}

std::expected<bool, std::string> Jobs::enqueue(const Job& job, std::int64_t due_at)
{
    return database_.write<bool>([&](Connection& connection) { return enqueue(connection, job, due_at); });
}

std::expected<bool, std::string> Jobs::enqueue(Connection& connection, const Job& job, std::int64_t due_at)
{
    // An id already present, in whatever state, leaves the row untouched and the count at 0, which
    // the caller sees as false. `attempts` starts at 0 because `claim` does the counting.
    auto added = TRY(connection.execute(
        "INSERT INTO automation_jobs (id, user_id, automation_id, run_id, run_trigger, slot, event, subject, "
        "due_at, state, attempts)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'queued', 0) ON CONFLICT (id) DO NOTHING",
        {job.id, job.user_id, job.automation_id, job.run_id, job.trigger, job.slot, job.event, job.subject, due_at}));
    return added == 1;
}

std::expected<void, std::string> Jobs::enqueue_event(Connection& connection, const Job& job, std::int64_t due_at)
{
    // The waiting row keeps its own id and run id; those of the new job are dropped. Each further
    // event moves the due time: with a wait of 60,000 ms, events at 0 and 50,000 give one run due
    // at 110,000. A job already running does not match, so an event during a run gets a job of its
    // own.
    auto taken = TRY(connection.execute(
        "UPDATE automation_jobs SET event = ?4, due_at = ?5 WHERE user_id = ?1 AND automation_id = ?2 AND"
        " subject = ?3 AND run_trigger = 'event' AND state = 'queued'",
        {job.user_id, job.automation_id, job.subject, job.event, due_at}));
    if (taken == 0)
        TRY(enqueue(connection, job, due_at));
    return {};
}

std::expected<std::optional<Job>, std::string> Jobs::claim(const std::string& node, std::int64_t now,
                                                           std::int64_t claimed_until)
{
    // Beside the other processes' claims: a job another process is claiming is passed over, not waited for.
    return database_.write_per_user<std::optional<Job>>(
        [&](Connection& connection) -> std::expected<std::optional<Job>, std::string> {
            // Expired claims are dealt with before the search, so a job requeued here can be
            // picked up in this same call. With a limit of 3, a job whose first or second claim
            // ran out is queued again, and after the third it is abandoned.
            TRY(connection.execute("UPDATE automation_jobs SET state = CASE WHEN attempts < ?2 THEN 'queued' ELSE"
                                   " 'abandoned' END WHERE state = 'running' AND claimed_until < ?1",
                                   {now, most_attempts}));
            // The column order must match the order of the fields in `Job`, which is filled by
            // position below.
            auto rows =
                TRY(connection.query("SELECT id, user_id, automation_id, run_id, run_trigger, slot, event, subject"
                                     " FROM automation_jobs"
                                     " WHERE state = 'queued' AND due_at <= ?1 ORDER BY due_at, id LIMIT 1" +
                                         std::string(connection.skip_locked()),
                                     {now}));
            if (rows.empty())
                return std::nullopt;
            // Changes the row only while it is still queued: another process's claim wins or this one does.
            auto taken = TRY(
                connection.execute("UPDATE automation_jobs SET state = 'running', claimed_by = ?2, claimed_until = ?3,"
                                   " attempts = attempts + 1 WHERE id = ?1 AND state = 'queued'",
                                   {rows[0].text(0), node, claimed_until}));
            // An empty result can therefore also mean a lost race, not just that nothing is due.
            if (taken != 1)
                return std::nullopt;
            const server_store::Row& row = rows[0];
            return Job{row.text(0), row.text(1),    row.text(2), row.text(3),
                       row.text(4), row.integer(5), row.text(6), row.text(7)};
        });
}

std::expected<void, std::string> Jobs::finish(const std::string& job_id)
{
    return database_.write<void>([&](Connection& connection) -> std::expected<void, std::string> {
        // The row is kept, not deleted, so that queuing the same id again still adds nothing.
        TRY(connection.execute("UPDATE automation_jobs SET state = 'done' WHERE id = ?1", {job_id}));
        return {};
    });
}

std::expected<void, std::string> Jobs::purge(std::int64_t before)
{
    return database_.write<void>([&](Connection& connection) -> std::expected<void, std::string> {
        // Age is judged by the due time, as the table holds no end time. Queued and running rows
        // are left alone however old they are.
        TRY(connection.execute("DELETE FROM automation_jobs WHERE state IN ('done', 'abandoned') AND due_at < ?1",
                               {before}));
        return {};
    });
}

std::expected<void, std::string> Jobs::erase_user(Connection& connection, const std::string& user_id)
{
    // Covers the user's jobs in every state, inside the caller's unit of work.
    TRY(connection.execute("DELETE FROM automation_jobs WHERE user_id = ?1", {user_id}));
    return {};
}

}  // namespace server_automations
