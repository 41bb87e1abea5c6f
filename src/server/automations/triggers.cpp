/*
 * Turns stored changes of tasks and notes into event names, and keeps a table of what automations
 * wait for, so that candidates are found without reading the automations. index() writes an
 * automation's row from its record, and rebuild() makes a user's rows again through it. For a
 * change, events_of() names the events, waiting_for() finds ids by event name, and waits_for()
 * checks the filter against the record. due() answers for time triggers from the same rows.
 * prepare() creates the table the others query, so it has to come first.
 */
#include "server/automations/triggers.hpp"

#include <array>

#include "result/try.hpp"
#include "server/automations/schedule.hpp"
#include "server/store/schema.hpp"
#include "text/unicode_case.hpp"
#include "text/white_space.hpp"

namespace server_automations {
namespace {

using server_store::Connection;

// The two indexes follow the two lookups: due() searches next_at across users, waiting_for() one
// user's rows by event.
constexpr std::array<std::string_view, 3> tables = {
    "CREATE TABLE IF NOT EXISTS automation_triggers (user_id TEXT NOT NULL, automation_id TEXT NOT NULL,"
    " event TEXT, next_at BIGINT, PRIMARY KEY (user_id, automation_id))",
    "CREATE INDEX IF NOT EXISTS automation_triggers_next ON automation_triggers (next_at)",
    "CREATE INDEX IF NOT EXISTS automation_triggers_event ON automation_triggers (user_id, event)",
};

constexpr std::array<std::string_view, 4> event_names = {"task.created", "task.completed", "note.created",
                                                         "note.updated"};

// Absent text gives null, and text that does not parse gives a discarded value instead of an
// exception. Neither is an object, so is_object() has to be asked before looking inside.
json::Value parsed(const std::optional<std::string>& text)
{
    return text ? json::Value::parse(*text, nullptr, false) : json::Value();
}

bool is_done(const json::Value& task) { return task.is_object() && task.value("status", json::Value()) == "done"; }

// A filter member as the automations page keeps it: a string not blank.
std::optional<std::string> filter_text(const json::Value& filter, const char* key)
{
    if (!filter.is_object() || !filter.contains(key) || !filter[key].is_string())
        return std::nullopt;
    // Blank counts as no filter: " tax " gives "tax", but " " gives none.
    const std::string_view text = text::trim_white_space(filter[key].get_ref<const std::string&>());
    return text.empty() ? std::nullopt : std::optional(std::string(text));
}

// Gives one of event_names or nothing, so an unknown event name in a record does not reach the
// table.
std::optional<std::string> waited_event(const json::Value& automation)
{
    const json::Value trigger = automation.value("trigger", json::Value());
    if (!trigger.is_object() || trigger.value("kind", json::Value()) != "event")
        return std::nullopt;
    const json::Value event = trigger.value("event", json::Value());
    for (std::string_view name : event_names)
        if (event == name)
            return std::string(name);
    return std::nullopt;
}

}  // namespace

// A task stored as done from the start is two events, created and completed. Later only the step
// into done counts: open to done gives task.completed, done to done or done to open gives nothing.
// A `before` that cannot be parsed counts as not done.
std::vector<std::string> events_of(std::string_view collection, const std::optional<std::string>& before,
                                   const std::optional<std::string>& after)
{
    if (!after)
        return {};
    const json::Value stored = parsed(after);
    if (!stored.is_object())
        return {};
    if (collection == "tasks") {
        if (!before)
            return is_done(stored) ? std::vector<std::string>{"task.created", "task.completed"}
                                   : std::vector<std::string>{"task.created"};
        return !is_done(parsed(before)) && is_done(stored) ? std::vector<std::string>{"task.completed"}
                                                           : std::vector<std::string>{};
    }
    if (collection == "notes") {
        // A note moved to the trash is not a note written.
        if (stored.contains("deletedAt") && !stored["deletedAt"].is_null())
            return {};
        return {before ? "note.updated" : "note.created"};
    }
    return {};
}

bool waits_for(const json::Value& automation, std::string_view event, const json::Value& record)
{
    // A match from waited_event() also proves that the trigger is an object, which the direct
    // lookup of "trigger" below relies on.
    if (!is_live(automation) || waited_event(automation) != event || !record.is_object())
        return false;
    const json::Value filter = automation["trigger"].value("filter", json::Value());
    if (auto part = filter_text(filter, "titleContains")) {
        // Both sides are lowered, so "Tax" is found in "income TAX form". A missing title counts
        // as empty and fails, since the part sought is not empty.
        const json::Value title = record.value("title", json::Value(""));
        if (!title.is_string() ||
            text::unicode_lower(title.get_ref<const std::string&>()).find(text::unicode_lower(*part)) ==
                std::string::npos)
            return false;
    }
    // A category filter binds tasks only: with categoryId set, a note event still passes.
    if (auto category = filter_text(filter, "categoryId"); category && event.starts_with("task."))
        return record.value("categoryId", json::Value()) == *category;
    return true;
}

std::string collection_of_event(std::string_view event) { return event.starts_with("task.") ? "tasks" : "notes"; }

std::expected<void, std::string> TriggerIndex::prepare() { return server_store::create_missing(database_, tables); }

// Both columns are written together, so a trigger changed from an event to a time leaves no old
// event behind. The row is deleted when there is neither an event nor a next slot, which covers a
// deleted automation too.
std::expected<void, std::string> TriggerIndex::index(Connection& connection, const std::string& user_id,
                                                     const std::string& automation_id,
                                                     const std::optional<json::Value>& automation,
                                                     std::int64_t shortest_ms, std::optional<std::int64_t> answered)
{
    const std::optional<std::string> event =
        automation && is_live(*automation) ? waited_event(*automation) : std::nullopt;
    const std::optional<std::int64_t> next_at =
        automation ? next_slot(*automation, answered, shortest_ms) : std::nullopt;
    if (!event && !next_at) {
        TRY(connection.execute("DELETE FROM automation_triggers WHERE user_id = ?1 AND automation_id = ?2",
                               {user_id, automation_id}));
        return {};
    }
    // An empty optional becomes SQL null, which neither lookup matches.
    auto param = [](const auto& value) -> server_store::Param {
        if (!value)
            return nullptr;
        return *value;
    };
    TRY(connection.execute("INSERT INTO automation_triggers (user_id, automation_id, event, next_at)"
                           " VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id, automation_id)"
                           " DO UPDATE SET event = excluded.event, next_at = excluded.next_at",
                           {user_id, automation_id, param(event), param(next_at)}));
    return {};
}

// The filter is not in the table, so these are candidates; waits_for() decides with the record at
// hand.
std::expected<std::vector<std::string>, std::string>
TriggerIndex::waiting_for(Connection& connection, const std::string& user_id, std::string_view event)
{
    std::vector<std::string> ids;
    for (const server_store::Row& row :
         TRY(connection.query("SELECT automation_id FROM automation_triggers WHERE user_id = ?1 AND event = ?2",
                              {user_id, std::string(event)})))
        ids.push_back(row.text(0));
    return ids;
}

std::expected<void, std::string> TriggerIndex::rebuild(Connection& connection, server_workspace::Objects& objects,
                                                       const std::string& user_id, std::int64_t shortest_ms)
{
    // Clearing first drops the rows of automations no longer live, which the loop below would not
    // touch.
    TRY(connection.execute("DELETE FROM automation_triggers WHERE user_id = ?1", {user_id}));
    for (const server_workspace::Listed& listed : TRY(objects.live("automations")))
        TRY(index(connection, user_id, listed.id, json::Value::parse(listed.stored.text, nullptr, false), shortest_ms));
    return {};
}

std::expected<std::vector<Indexed>, std::string> TriggerIndex::due(std::int64_t now, std::int64_t limit)
{
    // Reading marks nothing: a row comes back until its next_at is moved on or the row is gone.
    // The earliest come first, so with slots 400, 900 and 950, `now` 1000 and a limit of 2, the
    // answer is 400 and 900.
    return database_.read<std::vector<Indexed>>(
        [&](Connection& connection) -> std::expected<std::vector<Indexed>, std::string> {
            std::vector<Indexed> due;
            for (const server_store::Row& row :
                 TRY(connection.query("SELECT user_id, automation_id, next_at FROM automation_triggers"
                                      " WHERE next_at <= ?1 ORDER BY next_at LIMIT ?2",
                                      {now, limit})))
                due.push_back({row.text(0), row.text(1), row.integer(2)});
            return due;
        });
}

std::expected<void, std::string> TriggerIndex::erase_user(Connection& connection, const std::string& user_id)
{
    TRY(connection.execute("DELETE FROM automation_triggers WHERE user_id = ?1", {user_id}));
    return {};
}

}  // namespace server_automations
