#pragma once
// What an automation waits for, kept beside it in the database in plain view
// (the automation itself is sealed): the event it waits for, and the next
// instant its time trigger wants a look. A write of a task or note then finds
// the few automations it concerns, and the scheduler the few that are due,
// without unsealing every automation of every user.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/database.hpp"
#include "server/workspace/objects.hpp"
#include "json/value.hpp"

namespace server_automations {

// The events a stored change of a task or a note is: "task.created", "task.completed",
// "note.created" or "note.updated". `before` is the live record it replaced, `after`
// the record stored (none for a delete, which is no event).
std::vector<std::string> events_of(std::string_view collection, const std::optional<std::string>& before,
                                   const std::optional<std::string>& after);

// Whether a live automation waits for `event` and its filter takes `record`, the task or note
// the event happened to.
bool waits_for(const json::Value& automation, std::string_view event, const json::Value& record);

// The collection an event happens in.
std::string collection_of_event(std::string_view event);

struct Indexed {
    std::string user_id;
    std::string automation_id;
    std::optional<std::int64_t> next_at;
};

class TriggerIndex {
public:
    explicit TriggerIndex(server_store::Database& database)
        : database_(database)
    {
    }

    std::expected<void, std::string> prepare();

    // Inside the unit of work that stores the automation (none: deletes it), or looks at it.
    // `shortest_ms`: the shortest period of a time trigger.
    static std::expected<void, std::string> index(server_store::Connection& connection, const std::string& user_id,
                                                  const std::string& automation_id,
                                                  const std::optional<json::Value>& automation,
                                                  std::int64_t shortest_ms,
                                                  std::optional<std::int64_t> answered = std::nullopt);
    // The user's automations that wait for `event`.
    static std::expected<std::vector<std::string>, std::string>
    waiting_for(server_store::Connection& connection, const std::string& user_id, std::string_view event);
    // Inside a unit of work holding the user's rows: the index of all the user's automations
    // made again from the records.
    static std::expected<void, std::string> rebuild(server_store::Connection& connection,
                                                    server_workspace::Objects& objects, const std::string& user_id,
                                                    std::int64_t shortest_ms);

    // At most `limit` automations whose time trigger wants a look as of `now`.
    std::expected<std::vector<Indexed>, std::string> due(std::int64_t now, std::int64_t limit);
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    server_store::Database& database_;
};

}  // namespace server_automations
