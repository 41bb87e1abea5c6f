// Automations run by the server: run now, the time triggers and the task and
// note events, each run the agent carrying out the instruction as the
// automation's owner (through the scripted fake provider, or with none
// configured), written as an automationRuns record and counted on its
// automation; the job queue, whose jobs are taken once however many processes
// claim them; and the index of what each automation waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "clock/now_millis.hpp"
#include "fake_provider/fake_provider.hpp"
#include "server/automations/jobs.hpp"
#include "server/automations/schedule.hpp"
#include "server/automations/triggers.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using fake_provider::text_reply;
using fake_provider::tool_reply;
using http::Method;

// In milliseconds, the unit of the times in these records. Intervals are in seconds, so 3600 there
// equals one hour here.
constexpr std::int64_t hour = 3600 * 1000;

TEST(AutomationSchedule, OnlyTheLatestSlotThatCameAndWasNotRunIsDue)
{
    // A fixed time instead of the clock's, far enough from zero that the anchors hours before it
    // stay positive.
    const std::int64_t now = 100 * hour;
    // Builds an enabled, active automation. The extra fields are merged in last and overwrite
    // those of the same name, which is how the paused and completed cases are made.
    auto automation = [](json::Value trigger, json::Value extra = json::Value::object()) {
        json::Value record = {{"id", "a1"}, {"trigger", std::move(trigger)}, {"enabled", true}, {"status", "active"}};
        record.update(extra);
        return record;
    };
    // A record and the slot expected to be due, or none. With an anchor 5 hours back and an
    // interval of 7200 seconds the slots lie 5, 3 and 1 hours back, and the next is an hour ahead.
    // The latest one that came is due, so the two missed before it are not made up for.
    struct Case {
        const char* name;
        json::Value record;
        std::optional<std::int64_t> slot;
    } cases[] = {
        {"once, come", automation({{"kind", "once"}, {"runAt", now - 5}}), now - 5},
        {"once, to come", automation({{"kind", "once"}, {"runAt", now + 5}}), std::nullopt},
        {"once, run", automation({{"kind", "once"}, {"runAt", now - 5}}, {{"lastRun", {{"slot", now - 5}}}}),
         std::nullopt},
        {"recurring, third slot",
         automation({{"kind", "recurring"}, {"anchorAt", now - 5 * hour}, {"intervalSeconds", 7200}}), now - hour},
        {"recurring, slot run",
         automation({{"kind", "recurring"}, {"anchorAt", now - 5 * hour}, {"intervalSeconds", 7200}},
                    {{"lastRun", {{"slot", now - hour}}}}),
         std::nullopt},
        {"recurring, a second's interval taken as a minute",
         automation({{"kind", "recurring"}, {"anchorAt", now - 90'000}, {"intervalSeconds", 1}}), now - 30'000},
        {"paused", automation({{"kind", "once"}, {"runAt", now - 5}}, {{"enabled", false}}), std::nullopt},
        {"completed", automation({{"kind", "once"}, {"runAt", now - 5}}, {{"status", "completed"}}), std::nullopt},
        {"manual", automation({{"kind", "manual"}}), std::nullopt},
        {"event", automation({{"kind", "event"}, {"event", "task.created"}}), std::nullopt},
        {"no trigger", automation(nullptr), std::nullopt},
    };
    // An interval under a minute is raised to one. Anchored 90 seconds back with an interval of 1,
    // the slots lie 90 and 30 seconds back, so 30 seconds back is due; a true one-second interval
    // would make it the present moment.
    for (const Case& c : cases) {
        auto due = server_automations::due_slot(c.record, now);
        // Just the slot is compared, so a failure prints the time found beside the one expected.
        EXPECT_EQ(due ? std::optional(due->slot) : std::nullopt, c.slot) << c.name;
    }
}

TEST(AutomationSchedule, TheNextLookIsTheFirstSlotAfterThoseAnswered)
{
    const std::int64_t anchor = 100 * hour;
    // Neither "enabled" nor "status" is set here, and the automation still has a next slot:
    // missing fields do not count as paused.
    const json::Value hourly = {{"id", "a1"},
                                {"trigger", {{"kind", "recurring"}, {"anchorAt", anchor}, {"intervalSeconds", 3600}}}};
    json::Value hourly_run = hourly;
    hourly_run["lastRun"] = {{"slot", anchor + 2 * hour}};
    // An email trigger follows the same grid as a recurring one: 600 seconds after its anchor
    // comes its next look, 600,000 milliseconds later.
    const json::Value mail = {{"id", "a1"},
                              {"trigger", {{"kind", "email"}, {"anchorAt", anchor}, {"intervalSeconds", 600}}}};
    json::Value once = {{"id", "a1"}, {"trigger", {{"kind", "once"}, {"runAt", anchor}}}};
    json::Value once_run = once;
    once_run["lastRun"] = {{"slot", anchor}};
    json::Value paused = hourly;
    paused["enabled"] = false;
    // "answered" is a slot already dealt with, for instance by being queued. Where the record's
    // last run is later, that one counts: with the anchor answered but the slot two hours on
    // already run, the next is three hours on. An answered time between two slots, an hour and a
    // millisecond in, leads to the slot at two hours.
    struct Case {
        const char* name;
        // A reference to one of the records above, which therefore must outlive the table.
        const json::Value& automation;
        std::optional<std::int64_t> answered;
        std::optional<std::int64_t> next;
    } cases[] = {
        {"recurring, never run", hourly, std::nullopt, anchor},
        {"recurring, a slot queued", hourly, anchor + 5 * hour, anchor + 6 * hour},
        {"recurring, its last run later than the slot queued", hourly_run, anchor, anchor + 3 * hour},
        {"recurring, between two slots", hourly, anchor + hour + 1, anchor + 2 * hour},
        {"mail, checked every ten minutes", mail, anchor, anchor + 600'000},
        {"once, to come", once, std::nullopt, anchor},
        {"once, queued", once, anchor, std::nullopt},
        {"once, run", once_run, std::nullopt, std::nullopt},
        {"paused", paused, std::nullopt, std::nullopt},
    };
    // No current time is passed in, so a slot that has already come can be returned. An automation
    // that has not run yet gives its anchor itself.
    for (const Case& c : cases)
        EXPECT_EQ(server_automations::next_slot(c.automation, c.answered), c.next) << c.name;
}

TEST(AutomationTriggers, AStoredTaskOrNoteIsTheEventsItsChangeMakes)
{
    // The events are worked out from records in their stored form, as JSON text, so the table
    // holds dumps rather than values.
    auto text = [](const json::Value& record) { return std::optional<std::string>(record.dump()); };
    const json::Value todo = {{"id", "t"}, {"title", "x"}, {"status", "todo"}};
    const json::Value done = {{"id", "t"}, {"title", "x"}, {"status", "done"}};
    const json::Value note = {{"id", "n"}, {"title", "x"}};
    // The trash is a field on the note, not a deletion. The text does change, yet it must not
    // count as an update.
    const json::Value trashed = {{"id", "n"}, {"title", "x"}, {"deletedAt", 5}};
    const std::optional<std::string> none;
    using Events = std::vector<std::string>;
    // One write, seen as the text before and after it. No text before means a new record and no
    // text after a deleted one. A task stored as done from the start makes two events, created
    // first, while a done task stored again makes none, since it is the step to done that counts.
    struct Case {
        const char* name;
        const char* collection;
        std::optional<std::string> before;
        std::optional<std::string> after;
        Events events;
    } cases[] = {
        {"a new task", "tasks", none, text(todo), {"task.created"}},
        {"a new task already done", "tasks", none, text(done), {"task.created", "task.completed"}},
        {"a task done", "tasks", text(todo), text(done), {"task.completed"}},
        {"a done task changed", "tasks", text(done), text(done), {}},
        {"a task reopened", "tasks", text(done), text(todo), {}},
        {"a task deleted", "tasks", text(todo), none, {}},
        {"a new note", "notes", none, text(note), {"note.created"}},
        {"a note changed", "notes", text(note), text(note), {"note.updated"}},
        {"a note moved to the trash", "notes", text(note), text(trashed), {}},
        {"a habit", "habits", none, text(note), {}},
    };
    // The habit case passes a perfectly good record under another collection, so it is the
    // collection's name that rules it out.
    for (const Case& c : cases)
        EXPECT_EQ(server_automations::events_of(c.collection, c.before, c.after), c.events) << c.name;
}

TEST(AutomationTriggers, AnAutomationWaitsForItsOwnEventOnTheRecordsItsFilterTakes)
{
    // Leaves the filter key out entirely when none is given, instead of storing a null under it.
    auto waiting = [](const char* event, json::Value filter, bool enabled = true) {
        json::Value trigger = {{"kind", "event"}, {"event", event}};
        if (!filter.is_null())
            trigger["filter"] = std::move(filter);
        return json::Value{{"id", "a1"}, {"trigger", trigger}, {"enabled", enabled}, {"status", "active"}};
    };
    // The capitals are there for the title filters, which are written in small letters.
    const json::Value invoice = {{"id", "t"}, {"title", "Pay the INVOICE"}, {"categoryId", "c1"}};
    // Matching this title against "été" takes case folding beyond ASCII. It has no category, so it
    // also serves as the task without one.
    const json::Value summer = {{"id", "n"}, {"title", "Notes d'ÉTÉ"}};
    // One event on one record, and whether the automation waits for it. Spaces around a title
    // filter are ignored, and a blank one takes any title. A category filter turns down a task
    // that has no category, but it does not apply to note events. An event name outside the known
    // ones matches nothing, even when the trigger names the same.
    struct Case {
        const char* name;
        json::Value automation;
        const char* event;
        const json::Value& record;
        bool waits;
    } cases[] = {
        {"its event, no filter", waiting("task.created", nullptr), "task.created", invoice, true},
        {"another event", waiting("task.completed", nullptr), "task.created", invoice, false},
        {"title in another case", waiting("task.created", {{"titleContains", " invoice "}}), "task.created", invoice,
         true},
        {"title beyond ASCII in another case", waiting("note.updated", {{"titleContains", "été"}}), "note.updated",
         summer, true},
        {"title not contained", waiting("task.created", {{"titleContains", "receipt"}}), "task.created", invoice,
         false},
        {"blank title filter", waiting("task.created", {{"titleContains", "  "}}), "task.created", invoice, true},
        {"its category", waiting("task.created", {{"categoryId", "c1"}}), "task.created", invoice, true},
        {"another category", waiting("task.created", {{"categoryId", "c2"}}), "task.created", invoice, false},
        {"a category asked of a task without one", waiting("task.created", {{"categoryId", "c2"}}), "task.created",
         summer, false},
        {"a category filter on a note event", waiting("note.updated", {{"categoryId", "c2"}}), "note.updated", summer,
         true},
        {"switched off", waiting("task.created", nullptr, false), "task.created", invoice, false},
        {"an event no one stores", waiting("task.deleted", nullptr), "task.deleted", invoice, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server_automations::waits_for(c.automation, c.event, c.record), c.waits) << c.name;
}

class AutomationJobs : public ::testing::TestWithParam<std::string> {
protected:
    // Closes the database while the folder with its file still exists.
    void TearDown() override { database_.reset(); }

    // A database of its own for this test: a file, or one on the test PostgreSQL (none without one).
    std::string location()
    {
        // Any parameter other than "postgresql" gets a file in the test's own folder.
        if (GetParam() != "postgresql")
            return (folder_ / "jobs.sqlite").string();
        const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL");
        // An empty location tells the test to skip itself, since a helper that returns a value
        // cannot skip for it.
        return url ? own_postgres_database(url) : "";
    }

    temporary_folder::TemporaryFolder folder_{"zintra-jobs-test"};  // removed after the database closes
    // Declared after the folder, so it is also destroyed before it.
    std::unique_ptr<server_store::Database> database_;
};

TEST_P(AutomationJobs, EveryJobIsTakenOnceByProcessesClaimingTogether)
{
    // Written with "this" because the new local has the same name as the method and hides it.
    const std::string location = this->location();
    if (location.empty())
        GTEST_SKIP() << "ZINTRA_TEST_POSTGRES_URL names no PostgreSQL database";
    // The processes are played by threads, each with a connection and a queue of its own, so they
    // have nothing in common but the database.
    constexpr int processes = 4;
    constexpr int jobs = 60;
    // Held by pointer so that a database keeps its address while the vector grows, as each queue
    // is built on a reference to its own.
    std::vector<std::unique_ptr<server_store::Database>> databases;
    std::vector<std::unique_ptr<server_automations::Jobs>> queues;
    for (int i = 0; i < processes; ++i) {
        auto connection = server_store::open_connection(location);
        ASSERT_TRUE(connection) << connection.error();
        databases.push_back(std::make_unique<server_store::Database>(std::move(*connection)));
        queues.push_back(std::make_unique<server_automations::Jobs>(*databases.back()));
        // Run once for each queue on the same database, so preparing must bear being repeated.
        ASSERT_TRUE(queues.back()->prepare());
    }
    // Starts every job id of this run, so that jobs of other origin in the same database can be
    // told apart.
    const std::string batch = std::to_string(clock_time::now_millis());
    for (int i = 0; i < jobs; ++i) {
        server_automations::Job job{
            batch + "-" + std::to_string(i), "u", "a", "r" + std::to_string(i), "manual", 0, {}, {}};
        // The queues take turns: job 5 goes in through queue 1 and is offered again through queue
        // 2, so the duplicate must be noticed in the database and not in one queue's memory.
        auto added = queues[static_cast<std::size_t>(i % processes)]->enqueue(job, 0);
        // Two questions in one: the outer result says whether the database call worked, the inner
        // value whether a job was added. A duplicate is no error, just false.
        ASSERT_TRUE(added && *added);
        // The same job queued again, from another process, adds nothing.
        auto again = queues[static_cast<std::size_t>((i + 1) % processes)]->enqueue(job, 0);
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
    }
    // One list for each thread. No thread touches another's, so none of this needs a lock.
    std::vector<std::vector<std::string>> taken(processes);
    std::vector<std::thread> claimers;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < processes; ++i)
        claimers.emplace_back([&, i] {
            auto& queue = *queues[static_cast<std::size_t>(i)];
            while (true) {
                // The jobs were queued with 0 and are claimed at 1, so all 60 are open from the
                // start and the threads compete for them.
                auto job = queue.claim("node" + std::to_string(i), 1, 1'000'000'000'000'000);
                // A failed assertion in here leaves the thread's function alone, so the others
                // finish and can still be joined.
                ASSERT_TRUE(job) << job.error();
                if (!*job) {
                    // None due: done, unless another process is between its read and its claim.
                    auto again = queue.claim("node" + std::to_string(i), 1, 1'000'000'000'000'000);
                    ASSERT_TRUE(again);
                    if (!*again)
                        return;
                    // The second look found a job and has claimed it, so it must be counted below
                    // like any other or the total would fall short.
                    job = again;
                }
                if ((*job)->id.starts_with(batch))
                    taken[static_cast<std::size_t>(i)].push_back((*job)->id);
            }
        });
    // The lists may be read once all the threads have ended, not before.
    for (auto& claimer : claimers)
        claimer.join();
    // A multiset keeps repeats. Its size of 60 together with 60 distinct ids shows that no job was
    // lost and none was taken twice; either check alone could miss a loss that a repeat makes up
    // for.
    std::multiset<std::string> all;
    for (const auto& ids : taken)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(jobs));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), static_cast<std::size_t>(jobs))
        << "a job was taken twice";
    // The queues go first because they refer to the databases, and both go before the fixture
    // removes the folder.
    queues.clear();
    databases.clear();
}

TEST_P(AutomationJobs, AnEventOnARecordWhoseRunStillWaitsJoinsThatRunAndOneAfterItsClaimQueuesAnother)
{
    const std::string location = this->location();
    if (location.empty())
        GTEST_SKIP() << "ZINTRA_TEST_POSTGRES_URL names no PostgreSQL database";
    auto connection = server_store::open_connection(location);
    ASSERT_TRUE(connection) << connection.error();
    database_ = std::make_unique<server_store::Database>(std::move(*connection));
    server_automations::Jobs jobs(*database_);
    ASSERT_TRUE(jobs.prepare());
    // Used in the job ids and in the user's name, so events left from another run belong to
    // someone else and cannot be joined by accident.
    const std::string batch = std::to_string(clock_time::now_millis()) + std::to_string(std::rand());
    // Queues the nth event on a note, due at the given time. Odd numbers are creations and even
    // ones updates, so the event on a claimed job tells which of the joined ones it kept.
    auto event = [&](int n, const std::string& note, std::int64_t due_at) {
        server_automations::Job job{
            batch + "-" + std::to_string(n),         "u" + batch, "a", "r" + std::to_string(n), "event", 0,
            n % 2 ? "note.created" : "note.updated", note};
        // The event is queued on the connection of a write already under way, the way a change and
        // its event can be stored together.
        auto queued = database_->write<void>([&](server_store::Connection& connection) {
            return server_automations::Jobs::enqueue_event(connection, job, due_at);
        });
        ASSERT_TRUE(queued) << queued.error();
    };
    // Gives the id of the claimed job, or nothing when none is due. A database error fails the
    // test as well, so it is not mistaken for an empty queue.
    auto claim = [&](std::int64_t now) {
        auto job = jobs.claim("node", now, now + hour);
        EXPECT_TRUE(job) << job.error();
        return job && *job ? std::optional((*job)->id) : std::nullopt;
    };
    event(1, "n1", 100);
    event(2, "n1", 300);  // joins the first, which then waits until 300
    event(3, "n2", 200);
    // At 250 the third event, due at 200, is ready. The first would have been ready at 100, but
    // the second event on the same note has moved it to 300.
    EXPECT_EQ(claim(250), batch + "-3");
    EXPECT_EQ(claim(250), std::nullopt) << "the first event did not wait for the second";
    // Claimed at exactly the due time, which already counts as due.
    auto joined = jobs.claim("node", 300, 300 + hour);
    ASSERT_TRUE(joined && *joined);
    // The joined job keeps the id of the first event and takes the kind of the second:
    // "note.created" has become "note.updated".
    EXPECT_EQ((*joined)->id, batch + "-1");
    EXPECT_EQ((*joined)->event, "note.updated");
    EXPECT_EQ((*joined)->subject, "n1");
    EXPECT_EQ(claim(1000), std::nullopt) << "the second event was queued on its own too";
    // Its run under way reads the record as it was: a later change needs a run of its own.
    event(4, "n1", 400);
    // The first job is claimed but not finished, so the fourth event could not join it and became
    // a job of its own. The claimed ones are not handed out again at this time.
    EXPECT_EQ(claim(1000), batch + "-4");
}

INSTANTIATE_TEST_SUITE_P(Stores, AutomationJobs, ::testing::ValuesIn(stores()));

class Automations : public ServerTest {
protected:
    // The settings must be in place before the base class runs, since it brings up the server that
    // reads them.
    void SetUp() override
    {
        // Frequent looks keep the tests short, and without a settling time a note's event does not
        // hold its run back.
        config_.automation_scan_interval = std::chrono::milliseconds(50);
        config_.automation_note_settle = std::chrono::milliseconds(0);
        if (with_provider_) {
            config_.ai.base_url = provider_.base_url();
            config_.ai.models = {
                server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B", 131072}};
            config_.ai.default_model = "meta-llama/llama-3.1-8b";
        }
        ServerTest::SetUp();
        // Registering needs a running server, so nothing more is done when the base class skipped
        // or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
    }

    // The id in the record also forms the path, so the two cannot differ.
    void save(const json::Value& automation)
    {
        Reply reply = call_as(owner_, Method::Put, "/v1/workspace/automations/" + automation["id"].get<std::string>(),
                              automation.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }
    // A complete automation with small, fixed times. The "updatedAt" of 5 leaves room for tests to
    // send a newer version with 6, and lets them see when the server has written its own time.
    static json::Value automation(const std::string& id, json::Value trigger, const std::string& mode = "notify")
    {
        return {{"id", id},
                {"title", "Weekly weather recap"},
                {"instruction", "Tell me the weather."},
                {"trigger", std::move(trigger)},
                {"delivery", {{"mode", mode}}},
                {"enabled", true},
                {"status", "active"},
                {"runCount", 0},
                {"createdAt", 1},
                {"updatedAt", 5}};
    }
    // A task or note as one of the owner's devices stores it, each later than the last.
    void put_record(const std::string& collection, json::Value record)
    {
        record["createdAt"] = 1;
        // Each write is stamped one later than the one before, so the server sees a row of newer
        // versions even when several are sent within a millisecond.
        record["updatedAt"] = ++stamp_;
        Reply reply =
            call_as(owner_, Method::Put, "/v1/workspace/" + collection + "/" + record["id"].get<std::string>(),
                    record.dump(), {{"x-zintra-client", "desk"}});
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }
    // Without a filter the key is left out, so the trigger takes any record its event is about.
    static json::Value event_trigger(const char* event, json::Value filter = nullptr)
    {
        json::Value trigger = {{"kind", "event"}, {"event", event}};
        if (!filter.is_null())
            trigger["filter"] = std::move(filter);
        return trigger;
    }
    // The owner's automations once each satisfies `settled`, or as they stand after two
    // minutes: a run writes its record first and then counts itself on its automation.
    json::Value automations_when(const std::function<bool(const json::Value&)>& settled)
    {
        // A generous limit that is reached just when something is wrong; a passing test goes on as
        // soon as the state is right.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            json::Value stored = records(owner_, "automations");
            // Starts out true, so an owner without automations counts as settled at once. Tests
            // save theirs before calling this.
            bool all = true;
            for (const auto& automation : stored)
                all = all && settled(automation);
            // What was read last is returned in either case. No failure is recorded here, so
            // callers must check the fields they waited for again.
            if (all || std::chrono::steady_clock::now() >= deadline)
                return stored;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Gives null both when there has been no run and when the run has no outcome yet, which lets
    // callers wait on it without looking into a missing object.
    static json::Value last_outcome(const json::Value& automation)
    {
        return automation.value("lastRun", json::Value::object()).value("outcome", json::Value());
    }
    // The runs once the run of `automation_id` is recorded. Runs are carried out one after
    // the other in the order queued, so what was queued before it has its record by then.
    json::Value runs_through(const std::string& automation_id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            json::Value runs = records(owner_, "automationRuns");
            for (const auto& run : runs)
                if (run["automationId"] == automation_id)
                    return runs;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Records the failure and still returns an array, so that the caller can go on looping
        // over it.
        ADD_FAILURE() << "no run of " << automation_id;
        return json::Value::array();
    }
    // Counts repeats, so comparing it with an expected list also catches an automation that ran
    // twice.
    static std::multiset<std::string> automations_run(const json::Value& runs)
    {
        std::multiset<std::string> ids;
        for (const auto& run : runs)
            ids.insert(run["automationId"].get<std::string>());
        return ids;
    }
    json::Value records(const Account& who, const std::string& collection)
    {
        return call_as(who, Method::Get, "/v1/workspace/" + collection).json();
    }
    // Waits for the run's record, as the automations page does (it waits 240 s).
    json::Value run_record(const std::string& run_id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& run : records(owner_, "automationRuns"))
                if (run["id"] == run_id)
                    return run;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no run record " << run_id;
        return {};
    }
    // The answer is 202 because the run is merely queued at this point. The id it returns is that
    // of the record to come, to be waited for with run_record.
    std::string run_now(const std::string& id)
    {
        Reply reply = call_as(owner_, Method::Post, "/v1/automations/" + id + "/run", "{}");
        EXPECT_EQ(reply.status, 202u) << reply.body;
        return reply.json().value("runId", "");
    }

    // Read in SetUp, so a derived fixture must set it before calling that.
    bool with_provider_ = false;
    fake_provider::FakeProvider provider_;
    Account owner_;
    // Starts an hour in the past, so the stamps given to records stay behind the clock although
    // each one adds to the last.
    std::int64_t stamp_ = clock_time::now_millis() - hour;
};

TEST_P(Automations, ARunNowWritesItsRecordAndCountsOnItsAutomationAndIsTheOwnersAlone)
{
    save(automation("a1", {{"kind", "manual"}}));
    Account other = registered();
    // Another user's run of this id finds nothing of theirs.
    Reply foreign = call_as(other, Method::Post, "/v1/automations/a1/run", "{}");
    // Ids belong to their user: the other account gets the same answer as for an automation that
    // does not exist.
    EXPECT_EQ(foreign.status, 404u);
    EXPECT_EQ(foreign.json()["error"]["message"], "There is no such automation.");

    const std::string run_id = run_now("a1");
    // The record is written even for a run that fails, which makes the failure visible to the
    // owner.
    json::Value run = run_record(run_id);
    // No provider here: the run fails and says why.
    EXPECT_EQ(run["outcome"], "error");
    EXPECT_EQ(run["trigger"], "manual");
    EXPECT_EQ(run["automationId"], "a1");
    EXPECT_EQ(run["title"], "Weekly weather recap");
    EXPECT_NE(run["summary"].get<std::string>().find("isn't set up on this Zintra server"), std::string::npos);
    // The automation's mode is "notify", so one notification is made, and the run names it by its
    // id.
    json::Value notifications = records(owner_, "notifications");
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]["kind"], "automation");
    EXPECT_EQ(notifications[0]["id"], run["notificationId"]);
    // The run's record is there before the count is, so reading the automation right away could
    // still find 0.
    json::Value stored = automations_when([](const json::Value& automation) { return automation["runCount"] == 1; })[0];
    EXPECT_EQ(stored["runCount"], 1);
    EXPECT_EQ(stored["lastRun"]["outcome"], "error");
    // The automation was saved with 5. The server's own write must carry a later time.
    EXPECT_GT(stored["updatedAt"].get<std::int64_t>(), 5);
    EXPECT_TRUE(records(other, "automationRuns").empty());
    EXPECT_EQ(call_as(owner_, Method::Post, "/v1/automations/nothing/run", "{}").status, 404u);
}

TEST_P(Automations, ATimeTriggerRunsOnceForItsSlotHoweverOftenTheSchedulerLooks)
{
    const std::int64_t now = clock_time::now_millis();
    // Its moment passed a second ago, so it is due at the first look.
    save(automation("once", {{"kind", "once"}, {"runAt", now - 1000}}, "silent"));
    // The slot of a minute ago is due and the next is 59 minutes away, so a second run during the
    // test could come from nothing but a repeated slot.
    save(
        automation("hourly", {{"kind", "recurring"}, {"anchorAt", now - 60'000}, {"intervalSeconds", 3600}}, "silent"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    json::Value runs;
    while (std::chrono::steady_clock::now() < deadline) {
        runs = records(owner_, "automationRuns");
        if (runs.size() >= 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Must hold before the wait below, which is about runs beyond these two.
    ASSERT_EQ(runs.size(), 2u) << runs.dump();
    for (const auto& run : runs)
        EXPECT_EQ(run["trigger"], "scheduled");
    // Many more looks of the scheduler (every 50 ms) add no run.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(records(owner_, "automationRuns").size(), 2u);
    EXPECT_TRUE(records(owner_, "notifications").empty()) << "a silent automation notified";
    for (const auto& stored : records(owner_, "automations")) {
        EXPECT_EQ(stored["runCount"], 1) << stored.dump();
        // No provider is set up, so both runs fail. That finishes the one-time automation as
        // "failed", while the hourly one stays active for its next slot.
        EXPECT_EQ(stored["status"], stored["id"] == "once" ? "failed" : "active") << stored.dump();
    }
}

TEST_P(Automations, TheOwnersTaskAndNoteWritesRunTheAutomationsWaitingForThemOnceEach)
{
    // The first four automations each wait for a different event, and both task filters ask for
    // "invoice", so each write below should start a known one or none.
    save(automation("on-invoice", event_trigger("task.created", {{"titleContains", "invoice"}}), "silent"));
    save(automation("on-done", event_trigger("task.completed", {{"titleContains", "invoice"}}), "silent"));
    save(automation("on-note", event_trigger("note.created"), "silent"));
    save(automation("on-edit", event_trigger("note.updated"), "silent"));
    // Would match the tasks created below, were it not switched off.
    json::Value paused = automation("paused", event_trigger("task.created"), "silent");
    paused["enabled"] = false;
    save(paused);
    // Its event comes last. Runs are carried out in the order queued, so once its record exists,
    // any wrong run queued earlier would have one too.
    save(automation("sentinel", event_trigger("task.completed", {{"titleContains", "sentinel"}}), "silent"));
    Account other = registered();
    // Takes any new task without a filter, so it would run if events crossed from one user to
    // another.
    json::Value theirs = automation("theirs", event_trigger("task.created"), "silent");
    ASSERT_EQ(call_as(other, Method::Put, "/v1/workspace/automations/theirs", theirs.dump()).status, 200u);

    // Starts "on-invoice", as the filter does not mind the capitals. The milk task that follows is
    // created too but matches no title filter.
    put_record("tasks", {{"id", "t1"}, {"title", "Pay the INVOICE"}, {"status", "todo"}});
    put_record("tasks", {{"id", "t2"}, {"title", "Buy milk"}, {"status", "todo"}});
    put_record("tasks", {{"id", "t1"}, {"title", "Pay the INVOICE"}, {"status", "done"}});
    // The same change sent again, as a device that lost the answer does, is no event.
    json::Value again = {
        {"id", "t1"}, {"title", "Pay the INVOICE"}, {"status", "done"}, {"createdAt", 1}, {"updatedAt", stamp_}};
    ASSERT_EQ(call_as(owner_, Method::Put, "/v1/workspace/tasks/t1", again.dump()).status, 200u);
    // A newer version with a new title, but the task was done before it and is done after, so it
    // is not completed again.
    put_record("tasks", {{"id", "t1"}, {"title", "Pay the INVOICE, paid"}, {"status", "done"}});
    // Creating the note starts "on-note" and changing its text then starts "on-edit".
    put_record("notes", {{"id", "n1"}, {"title", "Plans"}, {"body", ""}});
    put_record("notes", {{"id", "n1"}, {"title", "Plans"}, {"body", "Lake at noon"}});
    // An import brings tasks made before, elsewhere: none is an event.
    json::Value imported = {
        {"id", "t5"}, {"title", "Old invoice"}, {"status", "done"}, {"createdAt", 1}, {"updatedAt", ++stamp_}};
    // The imported task is done and has "invoice" in its title, so as an ordinary write it would
    // start two automations.
    Reply import = call_as(owner_, Method::Post, "/v1/workspace/tasks/import",
                           json::Value{{"objects", {{{"objectId", "t5"}, {"data", imported}}}}}.dump());
    ASSERT_EQ(import.status, 200u) << import.body;
    // Makes sure that the task was really taken in, as a rejected import would also start nothing.
    ASSERT_EQ(import.json()["imported"].size(), 1u) << import.body;
    // Stored as done at once, so the write means both created and completed; the second starts the
    // sentinel.
    put_record("tasks", {{"id", "t9"}, {"title", "sentinel"}, {"status", "done"}});

    const json::Value runs = runs_through("sentinel");
    EXPECT_EQ(automations_run(runs),
              (std::multiset<std::string>{"on-invoice", "on-done", "on-note", "on-edit", "sentinel"}))
        << runs.dump();
    for (const auto& run : runs)
        EXPECT_EQ(run["trigger"], "event") << run.dump();
    EXPECT_TRUE(records(other, "automationRuns").empty()) << "the owner's task ran another user's automation";
    // The paused automation has to stay at 0. The wait asks for that as well, rather than for a 1
    // that would not come.
    const auto expected_count = [](const json::Value& stored) { return stored["id"] == "paused" ? 0 : 1; };
    const json::Value counted =
        automations_when([&](const json::Value& stored) { return stored["runCount"] == expected_count(stored); });
    // Checked again one by one, because the wait returns whatever it has when its time is up.
    for (const auto& stored : counted)
        EXPECT_EQ(stored["runCount"], expected_count(stored)) << stored.dump();
}

TEST_P(Automations, TheTriggerIndexFollowsEveryWriteOfAnAutomation)
{
    // A connection of the test's own to the server's database, since the index is read from its
    // table directly.
    auto connection = server_store::open_connection(config_.database_location());
    ASSERT_TRUE(connection) << connection.error();
    // Gives the automation's event and next time, or nothing when it has no row. A time trigger
    // has an empty event and the time of its slot, an event trigger its event and 0, and a manual
    // one no row.
    auto indexed = [&](const std::string& id) -> std::optional<std::pair<std::string, std::int64_t>> {
        auto rows = (*connection)
                        ->query("SELECT event, next_at FROM automation_triggers WHERE user_id = ?1 AND "
                                "automation_id = ?2",
                                {owner_.user_id, id});
        EXPECT_TRUE(rows) << rows.error();
        if (!rows || rows->empty())
            return std::nullopt;
        return std::pair((*rows)[0].text(0), (*rows)[0].integer(1));
    };
    using Entry = std::optional<std::pair<std::string, std::int64_t>>;
    // Far enough ahead that none of these comes due and changes its own row during the test.
    const std::int64_t later = clock_time::now_millis() + 10 * hour;
    save(automation("once", {{"kind", "once"}, {"runAt", later}}));
    EXPECT_EQ(indexed("once"), (Entry{{"", later}}));
    save(automation("mail", {{"kind", "email"}, {"anchorAt", later + 5}, {"intervalSeconds", 600}}));
    EXPECT_EQ(indexed("mail"), (Entry{{"", later + 5}}));
    save(automation("event", event_trigger("note.updated")));
    EXPECT_EQ(indexed("event"), (Entry{{"note.updated", 0}}));
    save(automation("manual", {{"kind", "manual"}}));
    EXPECT_EQ(indexed("manual"), std::nullopt);

    json::Value paused = automation("event", event_trigger("note.updated"));
    paused["enabled"] = false;
    // Later than the 5 of the version already stored, so this one counts as the newer.
    paused["updatedAt"] = 6;
    save(paused);
    EXPECT_EQ(indexed("event"), std::nullopt) << "a paused automation still waits";
    // The same id with another trigger: the row of the old trigger must go, not just be left
    // unused.
    json::Value made_manual = automation("once", {{"kind", "manual"}});
    made_manual["updatedAt"] = 6;
    save(made_manual);
    EXPECT_EQ(indexed("once"), std::nullopt);
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/workspace/automations/mail").status, 200u);
    EXPECT_EQ(indexed("mail"), std::nullopt) << "a deleted automation still waits";

    // A recurring automation's run moves its next look to the slot after.
    const std::int64_t anchor = clock_time::now_millis() - 60'000;
    save(automation("hourly", {{"kind", "recurring"}, {"anchorAt", anchor}, {"intervalSeconds", 3600}}, "silent"));
    runs_through("hourly");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The run's record can appear before the index is moved on, so the row is polled for a while
    // instead of being read once.
    while (indexed("hourly") != Entry{{"", anchor + hour}} && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(indexed("hourly"), (Entry{{"", anchor + hour}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, Automations, ::testing::ValuesIn(stores()));

class AutomationsWithProvider : public Automations {
protected:
    void SetUp() override
    {
        // Set first, because the base SetUp decides by it whether the server is pointed at the
        // fake provider.
        with_provider_ = true;
        Automations::SetUp();
    }
};

TEST_P(AutomationsWithProvider, TheAgentCarriesOutTheInstructionAndADesktopToolIsToldTheComputerIsOutOfReach)
{
    // Two replies for one run: a call of a desktop tool, then, after the tool's answer, the final
    // text in two pieces.
    provider_.script(
        {tool_reply("run_terminal", {{"command", "ls"}}), text_reply({"The weather is sunny.", "\nNo rain today."})});
    save(automation("a1", {{"kind", "manual"}}));
    json::Value run = run_record(run_now("a1"));
    EXPECT_EQ(run["outcome"], "ok") << run.dump();
    // The summary is the first line of the answer; the complete text, both pieces joined, stands
    // in the last segment.
    EXPECT_EQ(run["summary"], "The weather is sunny.");
    // The tool call and the text are kept as separate segments in the order they happened, so the
    // call comes first.
    ASSERT_EQ(run["segments"].size(), 2u) << run.dump();
    EXPECT_EQ(run["segments"][0]["kind"], "reasoning");
    EXPECT_EQ(run["segments"][0]["steps"][0]["tool"], "run_terminal");
    EXPECT_EQ(run["segments"][1]["text"], "The weather is sunny.\nNo rain today.");
    // The instruction went to the model as the user's, and the tool's answer said it cannot run.
    auto completions = provider_.completions();
    // A tool that cannot run does not end the run: the model was asked a second time and told why.
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_NE(completions[0].dump().find("Tell me the weather."), std::string::npos);
    EXPECT_NE(completions[1].dump().find("cannot be reached while an automation runs"), std::string::npos);
    // The outcome is written onto the automation after the run's record, so it is waited for
    // separately.
    const json::Value ran =
        automations_when([](const json::Value& automation) { return !last_outcome(automation).is_null(); });
    EXPECT_EQ(last_outcome(ran[0]), "ok");
}

TEST_P(AutomationsWithProvider, WhatARunWritesStartsNoRunEvenWhereItMatchesAndTheModelHearsWhatStartedIt)
{
    // The run makes a task its own trigger would take, were its writes events.
    provider_.script({tool_reply("tasks_create", {{"title", "Pay invoice 7"}}), text_reply({"Made a follow-up."}),
                      text_reply({"Seen."})});
    // Takes both the task stored below and the one the run itself makes, so the title filter
    // cannot be what prevents a second run.
    save(automation("follow-up", event_trigger("task.created", {{"titleContains", "invoice"}}), "silent"));
    save(automation("sentinel", event_trigger("task.completed"), "silent"));
    put_record("tasks", {{"id", "t1"}, {"title", "Invoice 7 arrived"}, {"status", "todo"}});
    // Waits for the whole first run, so that it uses up the first two replies and leaves the third
    // for the sentinel.
    runs_through("follow-up");
    // Looks for the task in the owner's records. Had the tool call failed, there would be no write
    // to test.
    bool made = false;
    for (const auto& task : records(owner_, "tasks"))
        made = made || task["title"] == "Pay invoice 7";
    EXPECT_TRUE(made) << "the run made no task";
    // Completing the task starts the sentinel. A run started by the task the model made would have
    // been queued before it and show up in the list below.
    put_record("tasks", {{"id", "t1"}, {"title", "Invoice 7 arrived"}, {"status", "done"}});
    const json::Value runs = runs_through("sentinel");
    // Each exactly once: a second "follow-up" in the multiset would mean that a run's own write
    // had counted as an event.
    EXPECT_EQ(automations_run(runs), (std::multiset<std::string>{"follow-up", "sentinel"})) << runs.dump();
    auto completions = provider_.completions();
    ASSERT_FALSE(completions.empty());
    // The first request is that of the event's run, and it names the event, the record and its
    // title, so the model knows which task it is about.
    EXPECT_NE(completions[0].dump().find("started because a task was created: the task t1 titled"), std::string::npos)
        << completions[0].dump();
}

INSTANTIATE_TEST_SUITE_P(Stores, AutomationsWithProvider, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
