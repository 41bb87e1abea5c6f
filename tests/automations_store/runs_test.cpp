// automation_runs_list: one automation's runs from the server, latest first,
// with the local copy replaced by the server's list and served when the
// server cannot be used.
#include "automation_runs_store/runs.hpp"
#include "devices/collection_device.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Runs automation_runs_list through its command table entry, with a managed state that holds one
// device's store and backend. The tests change what the fake server answers and then look at both
// the reply and the device's local copy.
class AutomationRuns : public ::testing::Test {
protected:
    AutomationRuns()
    {
        for (const auto& entry : automation_runs_store::commands())
            if (entry.name == "automation_runs_list")
                command_ = entry;
        state_.manage(laptop.shared_store());
        state_.manage(laptop.shared_backend());
        app_.state = &state_;
    }

    // The ranAt value alone is meant to decide a run's place in the list; insertion order is
    // varied on purpose.
    void put_run(const std::string& id, const std::string& automation, std::int64_t ran_at)
    {
        server.put_object(user, "automationRuns", id,
                          {{"id", id}, {"automationId", automation}, {"ranAt", ran_at}, {"outcome", "ok"}});
    }

    // Returns the ids in the order the command listed them. A failed call is recorded as a test
    // failure and gives an empty list, since a fatal assertion cannot be used in a function that
    // returns a value.
    std::vector<std::string> runs_of(const std::string& automation)
    {
        const json::Value args{{"automationId", automation}};
        auto reply = command_.run(command::CallContext{"automation_runs_list", args, "main", app_});
        EXPECT_TRUE(reply) << reply.error();
        std::vector<std::string> ids;
        if (!reply)
            return ids;
        const json::Value listed = *reply;
        for (const auto& run : listed)
            ids.push_back(run["id"].get<std::string>());
        return ids;
    }

    // Members are initialised in this order: the account needs the server, and the laptop needs
    // both.
    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    devices::TemporaryHome laptop{server, user};
    command::CommandEntry command_;
    command::ManagedState state_;
    command::AppHandle app_;
};

TEST_F(AutomationRuns, ServesTheServersRunsLatestFirstAndKeepsACopyForOfflineUse)
{
    put_run("r3", "a1", 3);
    put_run("r1", "a1", 1);
    put_run("other", "a2", 9);
    put_run("r2", "a1", 2);
    EXPECT_EQ(runs_of("a1"), (std::vector<std::string>{"r3", "r2", "r1"}));
    EXPECT_EQ(runs_of("nobody"), std::vector<std::string>{});
    // All four runs are kept, including the one of a2, which nobody has asked for yet: the fetch
    // copies the whole collection and the reply is filtered by automation.
    EXPECT_EQ(laptop.objects("automationRuns"), 4);

    // A 200 whose body cannot be parsed counts as a server that cannot be used, just like the 503
    // below. Neither may wipe the local copy.
    server.fail_next("/v1/workspace/automationRuns", 200, 1, "not json");
    EXPECT_EQ(runs_of("a1"), (std::vector<std::string>{"r3", "r2", "r1"})) << "from the local copy";
    server.fail_next("/v1/workspace/automationRuns", 503);
    EXPECT_EQ(runs_of("a2"), std::vector<std::string>{"other"});
}

TEST_F(AutomationRuns, AnEmptyListFromTheServerEmptiesTheLocalCopy)
{
    put_run("r1", "a1", 1);
    EXPECT_EQ(runs_of("a1"), std::vector<std::string>{"r1"});
    // A well-formed empty list is a real answer, unlike the failures above, so the stored run has
    // to go as well.
    server.route("GET", "/v1/workspace/automationRuns",
                 [](const fake_backend::RecordedRequest&, const std::optional<std::string>&) {
                     return fake_backend::Reply{200, "[]", "application/json"};
                 });
    EXPECT_EQ(runs_of("a1"), std::vector<std::string>{});
    EXPECT_EQ(laptop.objects("automationRuns"), 0);
}

}  // namespace

namespace {

// Grace signs in while the server answers Ada's fetch of her runs: the runs
// are Ada's, so they go to Ada's copy and are answered to nobody.
TEST_F(AutomationRuns, RunsFetchedAcrossASignInAreNeitherStoredForNorAnsweredToTheNextUser)
{
    put_run("ada-run", "a1", 1);
    auto grace = server.add_account("grace@example.com", "secret-password");
    // The hook runs while the request is in flight, after the command has started as Ada. Changing
    // only the stored user id is enough for the command to notice.
    server.while_answering([&](std::size_t, const fake_backend::RecordedRequest&) {
        EXPECT_TRUE(local_store::write_secret(laptop.backend().store(), local_store::backend_user_id_entry, grace));
    });
    const json::Value args{{"automationId", "a1"}};
    auto reply = command_.run(command::CallContext{"automation_runs_list", args, "main", app_});
    // The fetch itself succeeded, yet the call must fail, because its result belongs to a user who
    // is no longer signed in.
    ASSERT_FALSE(reply) << "Grace was answered Ada's runs";
    EXPECT_EQ(reply.error(), local_store::user_changed_text);
    server.while_answering({});
    EXPECT_EQ(laptop.objects("automationRuns"), 0) << "Ada's runs reached Grace's copy";
}

}  // namespace
