#pragma once
// The automation runs waiting or under way, in the database so that every
// server process shares them: a job is queued once (a scheduled slot's id is
// made from the slot, so a second scan or a second process adds nothing) and
// taken once (a claim changes a queued row only if it is still queued). A
// claim that outlives its deadline, its process gone, is queued again.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "server/store/database.hpp"

namespace server_automations {

struct Job {
    std::string id;
    std::string user_id;
    std::string automation_id;
    std::string run_id;
    std::string trigger;  // "manual", "scheduled", "event", or "mail" for a look into the mailbox
    std::int64_t slot = 0;  // for a scheduled run or a look into the mailbox: the slot it answers
    std::string event;  // for an event: "task.created", "task.completed", "note.created" or "note.updated"
    std::string subject;  // and the id of the task or note it happened to
};

class Jobs {
public:
    explicit Jobs(server_store::Database& database)
        : database_(database)
    {
    }

    std::expected<void, std::string> prepare();
    // False when a job of that id was queued before.
    std::expected<bool, std::string> enqueue(const Job& job, std::int64_t due_at);
    static std::expected<bool, std::string> enqueue(server_store::Connection& connection, const Job& job,
                                                    std::int64_t due_at);
    // Inside a unit of work: an event's job, unless a job of the same automation for the same
    // subject still waits, which then takes this event and `due_at` in its place (a run reads
    // the record as it is when it runs, so one run answers both).
    static std::expected<void, std::string> enqueue_event(server_store::Connection& connection, const Job& job,
                                                          std::int64_t due_at);
    // The next due job, now this process's until `claimed_until`.
    std::expected<std::optional<Job>, std::string> claim(const std::string& node, std::int64_t now,
                                                         std::int64_t claimed_until);
    std::expected<void, std::string> finish(const std::string& job_id);
    // Forgets the jobs that ended before `before`.
    std::expected<void, std::string> purge(std::int64_t before);
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    server_store::Database& database_;
};

}  // namespace server_automations
