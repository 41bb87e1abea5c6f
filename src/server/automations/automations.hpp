#pragma once
// Automations run by the server: POST /v1/automations/{id}/run queues a run of
// one of the caller's automations at once, a scheduler queues the runs their
// own "once" and "recurring" triggers ask for, and a task or note that one of
// the owner's devices creates, completes or updates queues the runs of the
// automations waiting for that, in the same unit of work. Each run is the agent
// carrying out the automation's instruction as the automation's owner, within a
// time limit; it writes an `automationRuns` record, updates the automation's
// `lastRun`, `runCount` and `updatedAt`, and notifies unless the delivery is
// silent.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "server/ai/assistant.hpp"
#include "server/auth/accounts.hpp"
#include "server/automations/jobs.hpp"
#include "server/automations/schedule.hpp"
#include "server/automations/triggers.hpp"
#include "server/mail/mail_watch.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/workspace/workspace.hpp"

namespace server_automations {

struct AutomationSettings {
    std::chrono::milliseconds scan_interval{30'000};
    // Under the 240 s the automations page waits for a run's record.
    std::chrono::milliseconds time_limit{200'000};
    // A note is saved as it is typed: its updates wait this long for the next one, and one run
    // answers them all.
    std::chrono::milliseconds note_settle{60'000};
    std::int64_t shortest_interval_ms = server_automations::shortest_interval_ms;
    // The automations a scan looks at, at most.
    std::int64_t scan_batch = 500;
};

class Automations {
public:
    Automations(server_store::Database& database, server_auth::Accounts& accounts,
                server_workspace::Workspace& workspace, server_ai::Assistant& assistant,
                AutomationSettings settings = {});
    ~Automations();

    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);
    // For the workspace: keeps the trigger index in step with the automations' writes and
    // queues the runs that the devices' task and note writes start.
    server_workspace::WriteHook write_hook();
    // Where "email" triggers look for new mail; without it they never run.
    void set_mail_watch(server_mail::MailWatch* watch) { mail_ = watch; }
    // Starts the scheduler's thread.
    void start();
    // Stops it; a run under way is stopped and left to be run again after a restart.
    void shut_down();
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;

    boost::asio::awaitable<Answer> run_now(const Request& request, const Captures& captures);

    // True when it queued a run.
    std::expected<bool, std::string> stored(server_store::Connection& connection, server_workspace::Objects& objects,
                                            const server_workspace::StoredWrite& write);
    std::expected<bool, std::string> queue_event(server_store::Connection& connection,
                                                 server_workspace::Objects& objects,
                                                 const server_workspace::StoredWrite& write, const std::string& event);

    void schedule(std::stop_token stop);
    // The index made again from every user's automations: once, as the scheduler starts.
    void rebuild_index();
    // Queues the slots that the due automations ask for as of `now`.
    void scan(std::int64_t now);
    std::expected<void, std::string> look_at(const Indexed& indexed, std::int64_t now);
    // What started the run, told to the agent after the instruction.
    std::string occasion_of(const Job& job);
    void finish(const Job& job);
    void carry_out(const Job& job, std::stop_token stop);
    void wake();

    server_store::Database& database_;
    server_auth::Accounts& accounts_;
    server_workspace::Workspace& workspace_;
    server_ai::Assistant& assistant_;
    AutomationSettings settings_;
    Jobs jobs_;
    TriggerIndex index_;
    server_mail::MailWatch* mail_ = nullptr;
    const std::string node_;
    std::mutex mutex_;
    std::condition_variable_any woken_;
    bool news_ = false;
    std::jthread scheduler_;
};

}  // namespace server_automations
