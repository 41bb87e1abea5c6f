/*
 * Calls the shell service commands by name and window label, with fakes in place of the platform
 * services. Each command finds its service in the managed state the handle points to, so a test
 * steers a command by changing a fake or by pointing the handle at another state. The permission
 * check comes before the service, so a refused call must leave the fakes unchanged. The updater is
 * the real one, talking to a local fake backend.
 */
#include <gtest/gtest.h>

#include "fake_backend/fake_backend.hpp"
#include "shell_plugins/commands.hpp"
#include "shell_plugins/permission_table.hpp"

namespace {

// Keeps the switch in memory. Only disable can be made to fail: while failure is set it returns
// that text and leaves enabled as it was.
class FakeAutostart final : public platform::Autostart {
public:
    std::expected<bool, std::string> is_enabled() override { return enabled; }
    std::expected<void, std::string> enable() override
    {
        enabled = true;
        return {};
    }
    std::expected<void, std::string> disable() override
    {
        if (failure)
            return std::unexpected(*failure);
        enabled = false;
        return {};
    }
    bool enabled = false;
    std::optional<std::string> failure;
};

class FakeProcess final : public platform::ProcessControl {
public:
    std::expected<void, std::string> restart() override
    {
        ++restarts;
        return {};
    }
    int restarts = 0;
};

class PluginCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type is spelled out to register the fake under the interface the commands ask for,
        // and not under its own class.
        state.manage<platform::Autostart>(autostart);
        state.manage<platform::ProcessControl>(process);
        state.manage(std::make_shared<shell_plugins::AppVersion>(shell_plugins::AppVersion{"0.31.0"}));
        // The handle only points at the state and does not own it, which lets a test swap in
        // another one for a while.
        handle.state = &state;
        // The move is only a cast at this point, and the pair builds its key before its value, so
        // the name is copied before the entry is emptied.
        for (auto& entry : shell_plugins::shell_service_commands())
            table.emplace(entry.name, std::move(entry));
    }
    // Sends the command with empty arguments. A name that is not registered makes at() throw,
    // which fails the test.
    command::CommandResult call(const std::string& name, const std::string& window = "main")
    {
        json::Value args = json::Value::object();
        return table.at(name).run({name, args, window, handle});
    }

    std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
    std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
    command::ManagedState state;
    command::AppHandle handle;
    std::map<std::string, command::CommandEntry> table;
};

TEST_F(PluginCommandsTest, AutostartSwitchesAndReports)
{
    EXPECT_EQ(*call("plugin:autostart|is_enabled"), json::Value(false));
    // Commands with nothing to tell answer null. The switch is one shared state: turned on from
    // one window, it reads as on from another.
    EXPECT_EQ(*call("plugin:autostart|enable", "notification"), json::Value(nullptr));
    EXPECT_EQ(*call("plugin:autostart|is_enabled", "shield-2"), json::Value(true));
    // The platform's error text has to reach the caller unchanged.
    autostart->failure = "disk full";
    auto failed = call("plugin:autostart|disable");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
}

TEST_F(PluginCommandsTest, VersionAndRestart)
{
    EXPECT_EQ(*call("plugin:app|version", "quick"), json::Value("0.31.0"));
    EXPECT_TRUE(call("plugin:process|restart"));
    EXPECT_EQ(process->restarts, 1);
}

TEST_F(PluginCommandsTest, WindowOutsideTheTableIsRefusedAndNothingRuns)
{
    auto refused = call("plugin:process|restart", "intruder");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), shell_plugins::refusal("plugin:process|restart", "intruder"));
    // The reply alone would not show whether the service had been called before the refusal, so
    // the fake's counter is checked as well.
    EXPECT_EQ(process->restarts, 0);
    EXPECT_FALSE(call("plugin:autostart|enable", "intruder"));
    EXPECT_FALSE(autostart->enabled);
}

TEST_F(PluginCommandsTest, UpdateCheckAnswersTheOfferOrNull)
{
    fake_backend::FakeBackend backend;
    // Two update descriptions: this one is newer than the running 0.31.0 and the one below equals
    // it, so only this one counts as an offer.
    backend.route("GET", "/new/latest.json", [](const auto&, const auto&) {
        return fake_backend::Reply{200,
                                   R"({"version":"0.32.0","notes":"Faster sync","pub_date":"2026-02-01T00:00:00Z"})"};
    });
    backend.route("GET", "/same/latest.json", [](const auto&, const auto&) {
        return fake_backend::Reply{200, R"({"version":"0.31.0"})"};
    });
    // Checking needs a key configured; only a download reads it.
    const std::string key = "configured";
    auto newer = std::make_shared<platform::Updater>(
        platform::UpdaterSettings{{backend.base_url() + "/new/latest.json"}, key, "0.31.0"});
    state.manage(newer);
    // pub_date comes back as date, and currentVersion is taken from the updater's settings, as the
    // served description does not hold it.
    EXPECT_EQ(*call("plugin:updater|check"), (json::Value{{"version", "0.32.0"},
                                                          {"currentVersion", "0.31.0"},
                                                          {"notes", "Faster sync"},
                                                          {"date", "2026-02-01T00:00:00Z"}}));

    // A second state holds the second updater, so the first one stays registered in the fixture's
    // own state.
    command::ManagedState other;
    other.manage(std::make_shared<platform::Updater>(
        platform::UpdaterSettings{{backend.base_url() + "/same/latest.json"}, key, "0.31.0"}));
    handle.state = &other;
    EXPECT_EQ(*call("plugin:updater|check"), json::Value(nullptr));
    // The check above found no newer version, so there is no offer to install and the command
    // stops with an error.
    auto install = call("plugin:updater|download_and_install");
    ASSERT_FALSE(install);
    EXPECT_EQ(install.error(), "no update has been offered: check for updates first");
    // The other state is local to this test, so the handle must not be left pointing at it.
    handle.state = &state;
}

TEST_F(PluginCommandsTest, EveryCommandIsInTheTable)
{
    // Ties the two tables together: a command that is registered but not granted would be refused
    // even in the main window.
    for (const auto& [name, entry] : table)
        EXPECT_TRUE(shell_plugins::is_granted(name, "main")) << name;
    EXPECT_FALSE(table.contains("plugin:process|exit"));
}

}  // namespace
