#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/commands.hpp"

#include <algorithm>

namespace {

using backend_test::BackendFixture;

class AccountCommandTableTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        state.manage<backend_auth::Backend>(std::shared_ptr<backend_auth::Backend>(backend.get(), [](auto*) {}));
        app.state = &state;
    }

    command::CommandResult invoke(std::string_view name, const json::Value& args)
    {
        auto found =
            std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.name == name; });
        EXPECT_NE(found, entries.end()) << name;
        return found->run(command::CallContext{name, args, "main", app});
    }

    std::vector<command::CommandEntry> entries = backend_auth::commands();
    command::ManagedState state;
    command::AppHandle app;
};

TEST_F(AccountCommandTableTest, StatusCommandsAnswerOnTheCallingThread)
{
    for (const auto& entry : entries) {
        bool sync = entry.name == "backend_status" || entry.name == "backend_set_base_url";
        EXPECT_EQ(entry.execution == command::Execution::sync, sync) << entry.name;
    }
    EXPECT_EQ(entries.size(), 11u);
    auto status = invoke("backend_status", json::Value::object());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["signedIn"], false);
}

TEST_F(AccountCommandTableTest, RequestArgumentIsReadInEitherForm)
{
    EXPECT_EQ(invoke("backend_auth_login", {{"request", json::Value::object()}}).error(),
              "invalid args `request` for command `backend_auth_login`: missing field `email`");
    EXPECT_EQ(invoke("backend_set_base_url", {{"request", json::Value::array()}}).error(),
              "invalid args `request` for command `backend_set_base_url`: invalid length 0, expected struct "
              "BackendSetBaseUrlRequest with 1 element");
    EXPECT_TRUE(server.requests().empty());

    auto registered =
        invoke("backend_auth_register",
               {{"request", json::Value::parse(R"([null,"ada@example.com","correct horse battery",null,null])")}});
    ASSERT_TRUE(registered) << registered.error();
    auto profile = invoke("backend_me", json::Value::object());
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ((*profile)["user"]["email"], "ada@example.com");
}

}  // namespace
