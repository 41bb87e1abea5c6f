// Automations run by the server: run now and the time triggers, each run the
// agent carrying out the instruction as the automation's owner (through the
// scripted fake provider, or with none configured), written as an
// automationRuns record and counted on its automation; and the job queue,
// whose jobs are taken once however many processes claim them.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "clock/now_millis.hpp"
#include "fake_provider/fake_provider.hpp"
#include "server/automations/jobs.hpp"
#include "server/automations/schedule.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using fake_provider::text_reply;
using fake_provider::tool_reply;
using http::Method;

constexpr std::int64_t hour = 3600 * 1000;

TEST(AutomationSchedule, OnlyTheLatestSlotThatCameAndWasNotRunIsDue)
{
    const std::int64_t now = 100 * hour;
    auto automation = [](json::Value trigger, json::Value extra = json::Value::object()) {
        json::Value record = {{"id", "a1"}, {"trigger", std::move(trigger)}, {"enabled", true}, {"status", "active"}};
        record.update(extra);
        return record;
    };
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
    for (const Case& c : cases) {
        auto due = server_automations::due_slot(c.record, now);
        EXPECT_EQ(due ? std::optional(due->slot) : std::nullopt, c.slot) << c.name;
    }
}

class AutomationJobs : public ::testing::TestWithParam<std::string> { };

TEST_P(AutomationJobs, EveryJobIsTakenOnceByProcessesClaimingTogether)
{
    char pattern[] = "/tmp/zintra-jobs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::string location = folder + "/jobs.sqlite";
    if (GetParam() == "postgresql") {
        const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL");
        if (!url)
            GTEST_SKIP() << "ZINTRA_TEST_POSTGRES_URL names no PostgreSQL database";
        location = url;
    }
    constexpr int processes = 4;
    constexpr int jobs = 60;
    std::vector<std::unique_ptr<server_store::Database>> databases;
    std::vector<std::unique_ptr<server_automations::Jobs>> queues;
    for (int i = 0; i < processes; ++i) {
        auto connection = server_store::open_connection(location);
        ASSERT_TRUE(connection) << connection.error();
        databases.push_back(std::make_unique<server_store::Database>(std::move(*connection)));
        queues.push_back(std::make_unique<server_automations::Jobs>(*databases.back()));
        ASSERT_TRUE(queues.back()->prepare());
    }
    const std::string batch = std::to_string(clock_time::now_millis());
    for (int i = 0; i < jobs; ++i) {
        server_automations::Job job{batch + "-" + std::to_string(i), "u", "a", "r" + std::to_string(i), "manual", 0};
        auto added = queues[static_cast<std::size_t>(i % processes)]->enqueue(job, 0);
        ASSERT_TRUE(added && *added);
        // The same job queued again, from another process, adds nothing.
        auto again = queues[static_cast<std::size_t>((i + 1) % processes)]->enqueue(job, 0);
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
    }
    std::vector<std::vector<std::string>> taken(processes);
    std::vector<std::thread> claimers;
    for (int i = 0; i < processes; ++i)
        claimers.emplace_back([&, i] {
            auto& queue = *queues[static_cast<std::size_t>(i)];
            while (true) {
                auto job = queue.claim("node" + std::to_string(i), 1, 1'000'000'000'000'000);
                ASSERT_TRUE(job) << job.error();
                if (!*job) {
                    // None due: done, unless another process is between its read and its claim.
                    auto again = queue.claim("node" + std::to_string(i), 1, 1'000'000'000'000'000);
                    ASSERT_TRUE(again);
                    if (!*again)
                        return;
                    job = again;
                }
                if ((*job)->id.starts_with(batch))
                    taken[static_cast<std::size_t>(i)].push_back((*job)->id);
            }
        });
    for (auto& claimer : claimers)
        claimer.join();
    std::multiset<std::string> all;
    for (const auto& ids : taken)
        all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(jobs));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), static_cast<std::size_t>(jobs))
        << "a job was taken twice";
    queues.clear();
    databases.clear();
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Stores, AutomationJobs, ::testing::ValuesIn(stores()));

class Automations : public ServerTest {
protected:
    void SetUp() override
    {
        config_.automation_scan_interval = std::chrono::milliseconds(50);
        if (with_provider_) {
            config_.ai.base_url = provider_.base_url();
            config_.ai.models = {
                server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B", 131072}};
            config_.ai.default_model = "meta-llama/llama-3.1-8b";
        }
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
    }

    void save(const json::Value& automation)
    {
        Reply reply = call_as(owner_, Method::Put, "/v1/workspace/automations/" + automation["id"].get<std::string>(),
                              automation.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }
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
    std::string run_now(const std::string& id)
    {
        Reply reply = call_as(owner_, Method::Post, "/v1/automations/" + id + "/run", "{}");
        EXPECT_EQ(reply.status, 202u) << reply.body;
        return reply.json().value("runId", "");
    }

    bool with_provider_ = false;
    fake_provider::FakeProvider provider_;
    Account owner_;
};

TEST_P(Automations, ARunNowWritesItsRecordAndCountsOnItsAutomationAndIsTheOwnersAlone)
{
    save(automation("a1", {{"kind", "manual"}}));
    Account other = registered();
    // Another user's run of this id finds nothing of theirs.
    Reply foreign = call_as(other, Method::Post, "/v1/automations/a1/run", "{}");
    EXPECT_EQ(foreign.status, 404u);
    EXPECT_EQ(foreign.json()["error"]["message"], "There is no such automation.");

    const std::string run_id = run_now("a1");
    json::Value run = run_record(run_id);
    // No provider here: the run fails and says why.
    EXPECT_EQ(run["outcome"], "error");
    EXPECT_EQ(run["trigger"], "manual");
    EXPECT_EQ(run["automationId"], "a1");
    EXPECT_EQ(run["title"], "Weekly weather recap");
    EXPECT_NE(run["summary"].get<std::string>().find("isn't set up on this Zintra server"), std::string::npos);
    json::Value notifications = records(owner_, "notifications");
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]["kind"], "automation");
    EXPECT_EQ(notifications[0]["id"], run["notificationId"]);
    json::Value stored = records(owner_, "automations")[0];
    EXPECT_EQ(stored["runCount"], 1);
    EXPECT_EQ(stored["lastRun"]["outcome"], "error");
    EXPECT_GT(stored["updatedAt"].get<std::int64_t>(), 5);
    EXPECT_TRUE(records(other, "automationRuns").empty());
    EXPECT_EQ(call_as(owner_, Method::Post, "/v1/automations/nothing/run", "{}").status, 404u);
}

TEST_P(Automations, ATimeTriggerRunsOnceForItsSlotHoweverOftenTheSchedulerLooks)
{
    const std::int64_t now = clock_time::now_millis();
    save(automation("once", {{"kind", "once"}, {"runAt", now - 1000}}, "silent"));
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
    ASSERT_EQ(runs.size(), 2u) << runs.dump();
    for (const auto& run : runs)
        EXPECT_EQ(run["trigger"], "scheduled");
    // Many more looks of the scheduler (every 50 ms) add no run.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(records(owner_, "automationRuns").size(), 2u);
    EXPECT_TRUE(records(owner_, "notifications").empty()) << "a silent automation notified";
    for (const auto& stored : records(owner_, "automations")) {
        EXPECT_EQ(stored["runCount"], 1) << stored.dump();
        EXPECT_EQ(stored["status"], stored["id"] == "once" ? "failed" : "active") << stored.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Automations, ::testing::ValuesIn(stores()));

class AutomationsWithProvider : public Automations {
protected:
    void SetUp() override
    {
        with_provider_ = true;
        Automations::SetUp();
    }
};

TEST_P(AutomationsWithProvider, TheAgentCarriesOutTheInstructionAndADesktopToolIsToldTheComputerIsOutOfReach)
{
    provider_.script(
        {tool_reply("run_terminal", {{"command", "ls"}}), text_reply({"The weather is sunny.", "\nNo rain today."})});
    save(automation("a1", {{"kind", "manual"}}));
    json::Value run = run_record(run_now("a1"));
    EXPECT_EQ(run["outcome"], "ok") << run.dump();
    EXPECT_EQ(run["summary"], "The weather is sunny.");
    ASSERT_EQ(run["segments"].size(), 2u) << run.dump();
    EXPECT_EQ(run["segments"][0]["kind"], "reasoning");
    EXPECT_EQ(run["segments"][0]["steps"][0]["tool"], "run_terminal");
    EXPECT_EQ(run["segments"][1]["text"], "The weather is sunny.\nNo rain today.");
    // The instruction went to the model as the user's, and the tool's answer said it cannot run.
    auto completions = provider_.completions();
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_NE(completions[0].dump().find("Tell me the weather."), std::string::npos);
    EXPECT_NE(completions[1].dump().find("cannot be reached while an automation runs"), std::string::npos);
    EXPECT_EQ(records(owner_, "automations")[0]["lastRun"]["outcome"], "ok");
}

INSTANTIATE_TEST_SUITE_P(Stores, AutomationsWithProvider, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
