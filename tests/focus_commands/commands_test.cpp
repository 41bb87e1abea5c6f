#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "focus_commands/commands.hpp"
#include "focus_commands/preflight.hpp"
#include "focus_guard/guard.hpp"
#include "focus_monitor/fake_proc.hpp"
#include "focus_shield/shield.hpp"
#include "local_store/context.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "platform/desktop_input/fake_desktop_input.hpp"
#include "platform/fake/fake_services.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

using focus_shield::DisplaceOutcome;

struct NoWindows final : focus_shield::OverlayWindows {
    std::optional<std::vector<focus_shield::MonitorRect>> monitors() override
    {
        return std::vector<focus_shield::MonitorRect>{{0, 0, 800, 600}};
    }
    bool exists(std::string_view label) override { return built.contains(std::string(label)); }
    bool build(std::string_view label) override { return built.insert(std::string(label)).second; }
    void place(std::string_view, const focus_shield::MonitorRect&) override { }
    void show_on_top(std::string_view) override { }
    void focus(std::string_view) override { }
    void set_ignore_mouse(std::string_view label, bool ignore) override
    {
        if (!ignore)
            armed.insert(std::string(label));
    }
    void hide(std::string_view) override { }
    void destroy(std::string_view label) override { built.erase(std::string(label)); }
    std::set<std::string> built, armed;
};

struct MinimisedAlways final : focus_shield::BlockedWindows {
    DisplaceOutcome displace(platform::NativeWindow, std::optional<std::uint32_t>) override
    {
        return DisplaceOutcome::minimized;
    }
    focus_shield::Elevation elevation(std::uint32_t) override { return focus_shield::Elevation::not_elevated; }
    std::optional<platform::ScreenRect> rect(platform::NativeWindow) override { return std::nullopt; }
};

class FocusCommandsTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-focus-commands"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        state_.manage(std::make_shared<local_store::StoreContext>(
            folder_, std::make_shared<platform::credentials::MemoryCredentialStore>()));
        state_.manage(guard_);
        state_.manage(shield_);
        app_.events = &events_;
        app_.state = &state_;
    }
    void TearDown() override { shield_->stop(); }

    std::expected<json::Value, std::string> call(std::string_view name, json::Value args = json::Value::object(),
                                                 std::string_view window = "main")
    {
        for (const auto& entry : focus_commands::commands())
            if (entry.name == name) {
                auto reply = entry.run(command::CallContext{name, args, window, app_});
                if (!reply)
                    return std::unexpected(reply.error());
                return json::Value(*reply);
            }
        return std::unexpected("no command " + std::string(name));
    }
    std::vector<std::string> event_names()
    {
        std::vector<std::string> names;
        for (const auto& event : events_.events())
            names.push_back(event.event);
        return names;
    }
    void engage_on_steam()
    {
        shield_->engage_shield(focus_guard::ShieldTarget{.window = 9, .process = "steam", .label = "Steam"}, 1000);
    }

    std::filesystem::path folder_;
    platform::RecordingEvents events_;
    command::ManagedState state_;
    command::AppHandle app_;
    std::shared_ptr<NoWindows> overlays_ = std::make_shared<NoWindows>();
    std::shared_ptr<focus_guard::FocusGuard> guard_ =
        std::make_shared<focus_guard::FocusGuard>(records::FocusGuardSettings{}, 1);
    std::shared_ptr<focus_shield::ShieldHandle> shield_ =
        std::make_shared<focus_shield::ShieldHandle>(overlays_, std::make_shared<MinimisedAlways>(), events_);
};

TEST_F(FocusCommandsTest, StartingNormalisesTheRequestAndRefusesABadOneBeforeAnythingChanges)
{
    EXPECT_FALSE(call("focus_start_session", {{"request", json::Value::object()}}));
    EXPECT_FALSE(call("focus_start_session", {{"request", {{"sessionLabel", nullptr}}}}));
    EXPECT_FALSE(call("focus_start_session", {{"request", {{"sessionLabel", "x"}, {"shield", "wall"}}}}));
    EXPECT_TRUE(events_.events().empty()) << "a refused request neither changes nor tells anything";

    engage_on_steam();
    auto started = call("focus_start_session", {{"request", {{"sessionLabel", "  "}}}});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ((*started)["sessionLabel"], "Focus session");
    EXPECT_EQ((*started)["shield"], "nudge");
    EXPECT_EQ((*started)["durationMinutes"], 90);
    EXPECT_EQ((*started)["taskId"], nullptr);
    EXPECT_EQ((*started)["lastSignalSummary"], "Focus session started.");
    EXPECT_TRUE(overlays_->built.empty()) << "the earlier shield was taken down first";
    EXPECT_EQ(event_names(),
              (std::vector<std::string>{"zintra://focus-shield-engaged", "zintra://focus-shield-released",
                                        "zintra://focus-state-changed"}));
    EXPECT_EQ(events_.events().back().payload, *started);

    auto first = call("focus_get_state");
    EXPECT_EQ(*first, *call("focus_get_state"));
    EXPECT_EQ(events_.events().size(), 3u) << "reading the state tells nobody";
}

TEST_F(FocusCommandsTest, OnlyAnEngagedShieldsOwnOverlayCanArmItself)
{
    EXPECT_EQ(call("focus_shield_ready", json::Value::object(), "main").error(),
              "only a shield overlay can arm itself");
    EXPECT_EQ(call("focus_shield_ready", json::Value::object(), "shield-3").error(), "no shield engagement is active");
    EXPECT_EQ(*call("focus_shield_engagement"), nullptr);

    engage_on_steam();
    EXPECT_EQ(call("focus_shield_ready", json::Value::object(), "main").error(),
              "only a shield overlay can arm itself");
    EXPECT_TRUE(call("focus_shield_ready", json::Value::object(), "shield-0"));
    EXPECT_TRUE(call("focus_shield_ready", json::Value::object(), "shield-")) << "seven bytes pass the label check";
    EXPECT_EQ(overlays_->armed, std::set<std::string>{"shield-0"}) << "only the caller's own overlay";
    EXPECT_EQ((*call("focus_shield_engagement"))["process"], "steam");

    ASSERT_TRUE(call("focus_shield_dismiss"));
    EXPECT_EQ(*call("focus_shield_engagement"), nullptr);
    EXPECT_EQ(*call("focus_shield_unshieldable"), json::Value::array());
}

TEST_F(FocusCommandsTest, AGrantNeedsASessionAndAProcessAndReleasesTheShieldBeforeTheStateIsTold)
{
    EXPECT_EQ(call("focus_shield_grant", {{"request", {{"process", "steam"}}}}).error(),
              "No active focus session to grant into.");
    ASSERT_TRUE(call("focus_start_session", {{"request", {{"sessionLabel", "Write"}, {"shield", "shield"}}}}));
    engage_on_steam();
    EXPECT_EQ(call("focus_shield_grant", {{"request", {{"process", "   "}}}}).error(),
              "No active focus session to grant into.");
    EXPECT_TRUE(shield_->engagement()) << "a refused grant leaves the shield up";
    EXPECT_FALSE(call("focus_shield_grant", {{"request", {{"process", "steam"}, {"reason", nullptr}}}}));
    EXPECT_FALSE(call("focus_shield_grant", {{"request", {{"process", "steam"}, {"minutes", -1}}}}));

    auto before = events_.events().size();
    auto granted = call("focus_shield_grant", {{"request", {{"process", "Steam"}, {"minutes", 0}}}});
    ASSERT_TRUE(granted) << granted.error();
    EXPECT_EQ((*granted)["grants"][0]["process"], "steam");
    auto events = events_.events();
    ASSERT_EQ(events.size(), before + 2);
    EXPECT_EQ(events[before].event, "zintra://focus-shield-released");
    EXPECT_EQ(events[before + 1].event, "zintra://focus-state-changed");

    auto ended = call("focus_end_session");
    EXPECT_EQ((*ended)["active"], false);
    EXPECT_EQ(*call("focus_shield_unshieldable"), json::Value::array());
}

TEST_F(FocusCommandsTest, SavedSettingsAreClampedStoredAndToldAndTheHistoryIsListed)
{
    auto saved = call("focus_save_settings", {{"settings", {{"enabled", false}, {"pollIntervalSeconds", 99}}}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ((*saved)["pollIntervalSeconds"], 10);
    EXPECT_EQ((*call("focus_get_settings"))["enabled"], false);
    EXPECT_EQ(events_.events().back().payload["lastSignalSummary"], "Focus guard disabled.");
    EXPECT_EQ(*call("focus_list_history", {{"limit", 0}}), json::Value::array());
    EXPECT_FALSE(call("focus_list_history", {{"limit", -1}}));

    ASSERT_TRUE(call("focus_start_session", {{"request", {{"sessionLabel", "x"}}}}));
    auto snoozed = call("focus_acknowledge_nudge", {{"request", {{"action", "snooze"}, {"snoozeMinutes", 120}}}});
    ASSERT_TRUE(snoozed) << snoozed.error();
    EXPECT_EQ((*snoozed)["lastSignalSummary"], "Focus guard snoozed for 30 minutes.");
    auto default_snooze = call("focus_acknowledge_nudge", {{"request", json::Value::array({"snooze"})}});
    EXPECT_EQ((*default_snooze)["lastSignalSummary"], "Focus guard snoozed for 5 minutes.");
}

TEST(ShieldPreflightTest, ListsEachProgramRunAsAdministratorOnceByItsFirstTitledWindow)
{
    focus_monitor_test::FakeProc proc;
    auto add = [&](std::uint32_t pid, const char* exe, bool root) {
        proc.add(pid, exe, "", "");
        std::ofstream(proc.root() / std::to_string(pid) / "status")
            << "Uid:\t" << (root ? "0\t0" : "1000\t1000") << "\t0\t0\n";
    };
    add(10, "/usr/sbin/gparted", true);
    add(11, "/usr/bin/gedit", false);
    add(12, "/usr/sbin/synaptic", true);
    add(13, "/opt/zintra/zintra", true);
    platform::FakeDesktop desktop;
    desktop.open_window(1, "", 12);  // untitled: passed over
    desktop.open_window(2, "GParted", 10);
    desktop.open_window(3, "notes.txt", 11);
    desktop.open_window(4, "GParted - /dev/sda", 10);
    desktop.open_window(5, "Zintra", 13);  // this program, run as root
    desktop.open_window(6, "Untracked", std::nullopt);

    auto found = focus_commands::shield_preflight(desktop, 13, proc.root());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].process, "gparted");
    EXPECT_EQ(found[0].windowTitle, "GParted");
    EXPECT_EQ(found[0].displayName, std::nullopt);
}

}  // namespace
