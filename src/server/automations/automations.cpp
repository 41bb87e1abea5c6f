/*
 * Turns due times, new mail, changed records and requests by the owner into queued jobs, and runs
 * them through the assistant. Changes arrive through the write hook, which keeps the trigger index
 * up to date and queues event jobs on the connection of the write itself; due times are found by a
 * periodic scan of that index. One scheduler thread claims the jobs and carries them out one after
 * another, then writes the run, its notification and the automation's new state. Other threads
 * reach it only through the stored jobs and the news_ flag, which mutex_ guards. prepare belongs
 * before start, because the thread uses the index and the jobs at once.
 */
#include "server/automations/automations.hpp"

#include <cstdio>
#include <map>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "server/automations/schedule.hpp"
#include "text/white_space.hpp"

namespace server_automations {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_store::Connection;

// In bytes; the ellipsis comes on top.
constexpr std::size_t longest_summary = 240;
// Ended jobs are kept this long; a scheduled slot stays answered after by the automation's `lastRun`.
constexpr std::int64_t kept_jobs_ms = 30LL * 24 * 3600 * 1000;

// Most failures here happen on the scheduler thread, which has no caller to return them to. The
// length goes with `what` because a string_view need not end in a zero byte.
void log_failure(std::string_view what, const std::string& error)
{
    std::fprintf(stderr, "zintra-server: automations: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
                 error.c_str());
}

// A failed read is logged and then looks like a missing automation to the caller.
std::optional<json::Value> find_automation(server_workspace::Workspace& workspace, const std::string& user_id,
                                           const std::string& id)
{
    auto record = workspace.own_record(user_id, "automations", id);
    if (!record) {
        log_failure("reading an automation", record.error());
        return std::nullopt;
    }
    if (!*record)
        return std::nullopt;
    return json::Value::parse(**record, nullptr, false);
}

// What a run for new mail is told of it: how much came, and who sent the newest and about what.
std::string mail_occasion(const server_mail::NewMail& mail)
{
    // Begins with a blank line because it is appended to the instruction. Five messages of which
    // three are listed give "5 messages, the newest of them:"; a single listed one gives "1
    // message:".
    std::string occasion = "\n\nThis run was started because new mail arrived: " + std::to_string(mail.count) +
                           (mail.count == 1 ? " message" : " messages") +
                           (mail.newest.size() < mail.count ? ", the newest of them:" : ":");
    for (const server_mail::Envelope& envelope : mail.newest)
        occasion += "\n- from " + (envelope.from.empty() ? std::string("(unknown)") : envelope.from) + ", subject \"" +
                    envelope.subject + "\"";
    return occasion;
}

// The first line of what the assistant answered, as the run's one-line summary.
std::string summary_of(const server_ai::UnattendedRun& run)
{
    // A failed run is summed up by its error, which is not shortened.
    if (!run.ok)
        return run.error;
    std::string_view text = text::trim_white_space(run.text);
    // The first trim keeps leading blank lines from making the first line empty; the second takes
    // off what stood before the line break, such as a carriage return.
    text = text::trim_white_space(text.substr(0, text.find('\n')));
    if (text.size() > longest_summary) {
        // text[cut] is the first byte left out. If a two-byte character fills bytes 239 and 240,
        // byte 240 is a continuation byte, so the cut moves back to 239 and the whole character
        // goes.
        std::size_t cut = longest_summary;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a character
        return std::string(text.substr(0, cut)) + "…";
    }
    return text.empty() ? std::string("Done.") : std::string(text);
}

// Steps come first, as one reasoning segment, then the answer, or the error of a failed run. Empty
// parts are left out, so the array itself can be empty.
json::Value segments_of(const server_ai::UnattendedRun& run)
{
    json::Value segments = json::Value::array();
    if (!run.steps.empty()) {
        json::Value steps = json::Value::array();
        for (const auto& step : run.steps)
            steps.push_back({{"text", step.text}, {"tool", step.tool}});
        segments.push_back({{"kind", "reasoning"}, {"steps", steps}});
    }
    const std::string_view text = text::trim_white_space(run.ok ? run.text : run.error);
    if (!text.empty())
        segments.push_back({{"kind", "text"}, {"text", std::string(text)}});
    return segments;
}

// Checks the kind first, so that a field holding a number or null reads as empty text.
std::string text_of(const json::Value& record, const char* key)
{
    return record.value(key, json::Value("")).is_string() ? record.value(key, "") : std::string();
}

}  // namespace

// Nothing runs yet: the thread begins in start. node_ is the name under which this instance claims
// jobs.
Automations::Automations(server_store::Database& database, server_auth::Accounts& accounts,
                         server_workspace::Workspace& workspace, server_ai::Assistant& assistant,
                         AutomationSettings settings)
    : database_(database)
    , accounts_(accounts)
    , workspace_(workspace)
    , assistant_(assistant)
    , settings_(settings)
    , jobs_(database)
    , index_(database)
    , node_(random_id::new_uuid().value_or("node"))
{
}

// Runs before any member is destroyed, so the thread never sees a half-destroyed object.
Automations::~Automations() { shut_down(); }

std::expected<void, std::string> Automations::prepare()
{
    TRY(jobs_.prepare());
    return index_.prepare();
}

// The first function handles the write and says whether it queued a job; the second wakes the
// scheduler for it. Both hold `this`, so the hook must not be called once this object is gone.
server_workspace::WriteHook Automations::write_hook()
{
    return {[this](Connection& connection, server_workspace::Objects& objects,
                   const server_workspace::StoredWrite& write) { return stored(connection, objects, write); },
            [this] { wake(); }};
}

// Returns true when a job was queued. An error goes back to the writer.
std::expected<bool, std::string> Automations::stored(Connection& connection, server_workspace::Objects& objects,
                                                     const server_workspace::StoredWrite& write)
{
    // Comes before the user_change test because the server's own writes, such as a new lastRun,
    // must reach the index too. A deleted automation is passed as nullopt. The answer is false
    // since there is no job to claim, and waking does not bring the next scan forward.
    if (write.collection == "automations") {
        TRY(TriggerIndex::index(connection, write.owner, write.id,
                                write.after ? std::optional(json::Value::parse(*write.after, nullptr, false))
                                            : std::nullopt,
                                settings_.shortest_interval_ms));
        return false;
    }
    // What the server writes itself starts nothing: an automation's run writes through the
    // assistant's tools, and its run record, notification and count are the server's too,
    // so no run can start another run, or itself again.
    if (!write.user_change)
        return false;
    bool queued = false;
    // queue_event stands before the ||, so that a second event is still queued when the first has
    // already set the flag.
    for (const std::string& event : events_of(write.collection, write.before, write.after))
        queued = TRY(queue_event(connection, objects, write, event)) || queued;
    return queued;
}

// Call this only for a write that leaves a record behind: write.after is read without a test.
std::expected<bool, std::string> Automations::queue_event(Connection& connection, server_workspace::Objects& objects,
                                                          const server_workspace::StoredWrite& write,
                                                          const std::string& event)
{
    const json::Value record = json::Value::parse(*write.after, nullptr, false);
    bool queued = false;
    // The index only proposes candidates. The stored automation is read again and decides, with
    // waits_for, whether this record really starts it.
    for (const std::string& automation_id : TRY(TriggerIndex::waiting_for(connection, write.owner, event))) {
        auto stored = TRY(objects.find("automations", automation_id));
        if (!stored || stored->deleted || !waits_for(json::Value::parse(stored->text, nullptr, false), event, record))
            continue;
        // Named by the change it answers: the unit of work run again queues nothing twice.
        Job job{"event:" + write.owner + ":" + automation_id + ":" + std::to_string(write.seq),
                write.owner,
                automation_id,
                TRY(random_id::new_uuid()),
                "event",
                0,
                event,
                write.id};
        // A changed note's job is set for note_settle later, the other events for now: with five
        // minutes of settling, a note changed at 12:00 gives a job for 12:05.
        const std::int64_t now = clock_time::now_millis();
        TRY(Jobs::enqueue_event(connection, job, event == "note.updated" ? now + settings_.note_settle.count() : now));
        queued = true;
    }
    return queued;
}

void Automations::add_routes(server_router::Router& router)
{
    // The {} in the path reaches run_now as captures.at(0).
    router.add("POST", "/v1/automations/{}/run", server_router::member_endpoint(this, &Automations::run_now));
}

void Automations::start()
{
    // The token belongs to this jthread, so request_stop in shut_down ends the loop.
    scheduler_ = std::jthread([this](std::stop_token stop) { schedule(stop); });
}

// May be called again, as the destructor does: after the join the thread is no longer joinable.
// The join waits for a run in progress, which has been handed the same stop token.
void Automations::shut_down()
{
    if (!scheduler_.joinable())
        return;
    scheduler_.request_stop();
    wake();
    scheduler_.join();
}

// Works on the caller's connection, so the jobs and index rows go as part of the caller's own
// write.
std::expected<void, std::string> Automations::erase_user(Connection& connection, const std::string& user_id)
{
    TRY(Jobs::erase_user(connection, user_id));
    return TriggerIndex::erase_user(connection, user_id);
}

void Automations::wake()
{
    // The flag is set under the mutex so that a wake during a run is not lost: the scheduler finds
    // it set at its next wait and does not sleep.
    std::lock_guard lock(mutex_);
    news_ = true;
    woken_.notify_all();
}

// Only queues the run and answers 202 at once. The runId in the answer is the id under which the
// run's record is written later.
asio::awaitable<server_router::Answer> Automations::run_now(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& automation_id = captures.at(0);
    // Only the caller's own automations: another user's id is not found.
    if (!find_automation(workspace_, principal->user_id, automation_id))
        co_return Answer{error_response(404, "not_found", "There is no such automation."), {}};
    auto run_id = random_id::new_uuid();
    if (!run_id)
        co_return server_router::answer_outcome(std::unexpected(run_id.error()));
    // The job is named by a fresh id, so each request is a run of its own, unlike slots and
    // events, whose names repeat. Whether the automation is paused is not asked, as carry_out lets
    // manual jobs through.
    Job job{"manual:" + *run_id, principal->user_id, automation_id, *run_id, "manual", 0, {}, {}};
    auto queued = jobs_.enqueue(job, clock_time::now_millis());
    if (!queued)
        co_return server_router::answer_outcome(std::unexpected(queued.error()));
    wake();
    co_return Answer{json_response(202, json::Value{{"runId", *run_id}, {"automationId", automation_id}}.dump()), {}};
}

// The scheduler thread: scans when it is time, then claims jobs until none is left, then sleeps
// until the next scan, a wake or a stop.
void Automations::schedule(std::stop_token stop)
{
    rebuild_index();
    // The pause between scans is measured on the steady clock, so that setting the system clock
    // does not stretch or skip it; slots use wall time. The first scan is due at once.
    auto next_scan = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        if (std::chrono::steady_clock::now() >= next_scan) {
            scan(clock_time::now_millis());
            next_scan = std::chrono::steady_clock::now() + settings_.scan_interval;
        }
        while (!stop.stop_requested()) {
            // Read anew for each job, since the run before may have taken minutes. With a time
            // limit of 600,000 ms the claim lasts 1,260,000 ms, or 21 minutes.
            const std::int64_t now = clock_time::now_millis();
            // The claim outlasts the run's own limit, so that only a dead process's claim expires.
            auto job = jobs_.claim(node_, now, now + 2 * settings_.time_limit.count() + 60'000);
            // Leaves the inner loop, so that a failing database is tried again after the wait and
            // not in a tight loop.
            if (!job) {
                log_failure("claiming a run", job.error());
                break;
            }
            if (!*job)
                break;
            carry_out(**job, stop);
        }
        // news_ is cleared under the lock and before the next claims, so a job queued from here on
        // either is claimed in that pass or sets the flag again.
        std::unique_lock lock(mutex_);
        woken_.wait_until(lock, stop, next_scan, [this] { return news_; });
        news_ = false;
    }
}

// Builds the index anew from the stored automations. Each user is held separately and a failure is
// only logged, so that one user's trouble leaves the others indexed.
void Automations::rebuild_index()
{
    auto users = database_.read<server_store::Rows>(
        [](Connection& connection) { return connection.query("SELECT id FROM users", {}); });
    // Without the list the scheduler goes on with the index as it stands.
    if (!users) {
        log_failure("listing users", users.error());
        return;
    }
    for (const server_store::Row& user : *users) {
        auto rebuilt =
            workspace_.hold_own(user.text(0), [&](Connection& connection, server_workspace::Objects& objects) {
                return TriggerIndex::rebuild(connection, objects, user.text(0), settings_.shortest_interval_ms);
            });
        if (!rebuilt)
            log_failure("indexing automations", rebuilt.error());
    }
}

// The steps do not depend on each other: a failed purge does not stop the search for due
// automations, and one failed look does not stop the next. At most scan_batch entries are asked
// for, and the rest wait for a later scan.
void Automations::scan(std::int64_t now)
{
    if (auto purged = jobs_.purge(now - kept_jobs_ms); !purged)
        log_failure("forgetting ended runs", purged.error());
    auto due = index_.due(now, settings_.scan_batch);
    if (!due) {
        log_failure("finding the automations due", due.error());
        return;
    }
    for (const Indexed& indexed : *due)
        if (auto looked = look_at(indexed, now); !looked)
            log_failure("queueing a run", looked.error());
}

// Decides from the stored automation, not from the index entry, whether a run is due, queues it,
// and moves the entry on to its next time.
std::expected<void, std::string> Automations::look_at(const Indexed& indexed, std::int64_t now)
{
    const std::string& user_id = indexed.user_id;
    // The user's rows held, so that no write of the automation comes between.
    return workspace_.hold_own(
        user_id, [&](Connection& connection, server_workspace::Objects& objects) -> std::expected<void, std::string> {
            auto stored = TRY(objects.find("automations", indexed.automation_id));
            // Indexing nullopt takes out the entry of an automation that is gone, or each scan
            // would find it again.
            if (!stored || stored->deleted)
                return TriggerIndex::index(connection, user_id, indexed.automation_id, std::nullopt,
                                           settings_.shortest_interval_ms);
            const json::Value automation = json::Value::parse(stored->text, nullptr, false);
            // Empty when the entry was ahead of the automation; then only the index is put right.
            auto due = due_slot(automation, now, settings_.shortest_interval_ms);
            if (due) {
                // The id names the slot: whoever looks at it again, here or in another process, adds nothing.
                const std::string kind = due->mail ? "mail" : "slot";
                // For example "slot:u1:a7:1767323040000" for user u1, automation a7 and that slot.
                Job job{kind + ":" + user_id + ":" + indexed.automation_id + ":" + std::to_string(due->slot),
                        user_id,
                        indexed.automation_id,
                        TRY(random_id::new_uuid()),
                        due->mail ? "mail" : "scheduled",
                        due->slot,
                        {},
                        {}};
                // lastRun gets this slot only when the run has ended, so the index is told of it
                // separately below; otherwise the same slot would count as still open.
                TRY(Jobs::enqueue(connection, job, due->slot));
            }
            // Not looked at again before its next slot.
            return TriggerIndex::index(connection, user_id, indexed.automation_id, automation,
                                       settings_.shortest_interval_ms, due ? std::optional(due->slot) : std::nullopt);
        });
}

// The text appended to the instruction of an event's run, such as: This run was started because a
// task was completed: the task t3 titled "Buy milk". Empty for other triggers.
std::string Automations::occasion_of(const Job& job)
{
    if (job.trigger != "event")
        return {};
    static const std::map<std::string, std::string, std::less<>> happenings = {
        {"task.created", "a task was created"},
        {"task.completed", "a task was completed"},
        {"note.created", "a note was created"},
        {"note.updated", "a note was changed"},
    };
    auto happening = happenings.find(job.event);
    // An event without a wording here still runs, just without the added sentence.
    if (happening == happenings.end())
        return {};
    const std::string noun = job.event.starts_with("task.") ? "task" : "note";
    std::string occasion = "\n\nThis run was started because " + happening->second + ": ";
    // Read when the run starts, not when it was queued, so the title is the present one.
    auto record = workspace_.own_record(job.user_id, collection_of_event(job.event), job.subject);
    if (!record || !*record)
        return occasion + "the " + noun + " " + job.subject + ", which has been deleted since.";
    const json::Value stored = json::Value::parse(**record, nullptr, false);
    return occasion + "the " + noun + " " + job.subject + " titled \"" + text_of(stored, "title") + "\".";
}

// Runs one claimed job from the check of its automation to the stored result. Every way out calls
// finish except a stop, which leaves the job to be claimed again.
void Automations::carry_out(const Job& job, std::stop_token stop)
{
    auto automation = find_automation(workspace_, job.user_id, job.automation_id);
    // Deleted since it was queued, or paused or finished: nothing to run, unless the owner
    // asked for this run.
    if (!automation || (job.trigger != "manual" && !is_live(*automation)))
        return finish(job);
    std::optional<server_mail::NewMail> mail;
    if (job.trigger == "mail") {
        // A look into the mailboxes: a run only for new mail that the filter takes.
        auto looked = mail_ ? mail_->look(job.user_id, job.automation_id,
                                          server_mail::filter_of(automation->value("trigger", json::Value())))
                            : std::expected<std::optional<server_mail::NewMail>, std::string>();
        // Without a mail_ the expected above holds an empty optional, so the job ends here without
        // a run. A failed look ends it too and marks no mail as read.
        if (!looked)
            log_failure("looking for new mail", looked.error());
        if (!looked || !*looked)
            return finish(job);
        mail = std::move(**looked);
    }
    // Taken after the look for mail, so that ranAt and durationMs cover the assistant's run alone.
    const std::int64_t started = clock_time::now_millis();
    std::string instruction = text_of(*automation, "instruction");
    if (text::trim_white_space(instruction).empty())
        instruction = "(The automation has no instruction.)";
    instruction += mail ? mail_occasion(*mail) : occasion_of(job);
    server_ai::UnattendedRun run = assistant_.run_unattended(job.user_id, instruction, settings_.time_limit, stop);
    // Tested before anything is written, so an interrupted run leaves no record, notification or
    // count behind.
    if (stop.stop_requested())
        return;  // its claim runs out and the run is taken again after a restart
    const std::int64_t ended = clock_time::now_millis();
    const std::string title = text_of(*automation, "title");
    const std::string outcome = run.ok ? "ok" : "error";
    const std::string summary = summary_of(run);
    // Notifying is the default: a missing delivery or mode counts as "notify". Only the mode
    // "silent", or a delivery that is not an object, turns it off.
    const bool notify = automation->value("delivery", json::Value::object()).is_object() &&
                        automation->value("delivery", json::Value::object()).value("mode", "notify") != "silent";
    // Made from the job's run id, so a run taken again after a restart uses the same id and not a
    // second one.
    const std::string notification_id = "automation-run-" + job.run_id;
    // A mail run is recorded with the trigger "event"; the job's own trigger stays "mail", which
    // the slot handling below relies on.
    json::Value record = {{"id", job.run_id},
                          {"automationId", job.automation_id},
                          {"title", title},
                          {"outcome", outcome},
                          {"trigger", job.trigger == "mail" ? std::string("event") : job.trigger},
                          {"ranAt", started},
                          {"durationMs", ended - started},
                          {"summary", summary},
                          {"segments", segments_of(run)},
                          {"createdAt", ended},
                          {"updatedAt", ended}};
    // Both the record and lastRun carry the notification's id, and neither has the field when the
    // run is silent.
    if (notify) {
        record["notificationId"] = notification_id;
        json::Value notification = {{"id", notification_id},
                                    {"kind", "automation"},
                                    {"title", title.empty() ? std::string("Automation") : title},
                                    {"body", summary},
                                    {"source", {{"kind", "automation"}, {"id", job.automation_id}}},
                                    {"read", false},
                                    {"createdAt", ended},
                                    {"updatedAt", ended}};
        if (auto written = workspace_.write_own(job.user_id, "notifications", notification.dump()); !written)
            log_failure("writing a run's notification", written.error());
    }
    // A failed write is logged and the later steps still follow, so that the automation's lastRun
    // and the job are brought to an end.
    if (auto written = workspace_.write_own(job.user_id, "automationRuns", record.dump()); !written)
        log_failure("writing a run", written.error());
    // The automation as stored now, not as read before the run: an edit made meanwhile stays.
    auto revised = workspace_.revise_own(
        job.user_id, "automations", job.automation_id, [&](const std::string& stored) -> std::optional<std::string> {
            // Text that does not parse is not an object either, so the automation is then left as
            // it is.
            json::Value current = json::Value::parse(stored, nullptr, false);
            if (!current.is_object())
                return std::nullopt;
            // The run id tells whether this very run has been counted, which keeps runCount from
            // going up twice.
            const json::Value previous = current.value("lastRun", json::Value());
            if (previous.is_object() && previous.value("runId", json::Value()) == json::Value(job.run_id))
                return std::nullopt;  // this run was counted already, before a restart
            json::Value last_run = {{"at", started}, {"outcome", outcome}, {"summary", summary}, {"runId", job.run_id}};
            if (notify)
                last_run["notificationId"] = notification_id;
            // Only scheduled and mail jobs answer a slot. A manual or event run carries the
            // previous one over: after slot 1,000 was answered, a manual run's lastRun still says
            // 1,000, and the slot is not taken for open again.
            const bool answers_slot = job.trigger == "scheduled" || job.trigger == "mail";
            const json::Value slot = answers_slot           ? json::Value(job.slot)
                                     : previous.is_object() ? previous.value("slot", json::Value())
                                                            : json::Value();
            if (!slot.is_null())
                last_run["slot"] = slot;
            current["lastRun"] = last_run;
            // 4 becomes 5; a missing count, or one that is not an integer, starts at 1.
            current["runCount"] = current.value("runCount", json::Value(0)).is_number_integer()
                                      ? current.value("runCount", std::int64_t{0}) + 1
                                      : 1;
            // A "once" automation is settled only by its scheduled run; a manual run leaves its
            // status alone.
            const json::Value trigger = current.value("trigger", json::Value());
            if (job.trigger == "scheduled" && trigger.is_object() && trigger.value("kind", "") == "once")
                current["status"] = run.ok ? "completed" : "failed";
            // Past the stored stamp, so that every device takes this copy.
            const std::int64_t stamp = current.value("updatedAt", json::Value(0)).is_number_integer()
                                           ? current.value("updatedAt", std::int64_t{0})
                                           : 0;
            // With ended at 5,000 a stored stamp of 3,000 becomes 5,000, but a stamp of 7,000,
            // from a device whose clock is ahead, becomes 7,001.
            current["updatedAt"] = std::max(ended, stamp + 1);
            return current.dump();
        });
    if (!revised)
        log_failure("recording a run on its automation", revised.error());
    // Marks only what this run's look found, so mail that came in during the run stays unmarked.
    // It is marked whether or not the run succeeded.
    if (mail)
        if (auto read = mail_->read(job.user_id, job.automation_id, mail->places); !read)
            log_failure("marking mail as read by its automation", read.error());
    // Comes last: until then the job is only claimed, and if the process dies earlier it can be
    // claimed again.
    finish(job);
}

void Automations::finish(const Job& job)
{
    // A failure here is only logged; the job then stays claimed until the claim runs out.
    if (auto finished = jobs_.finish(job.id); !finished)
        log_failure("finishing a run", finished.error());
}

}  // namespace server_automations
