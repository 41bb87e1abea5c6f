#include <gtest/gtest.h>

#include <map>
#include <set>

#include "focus_shield/shield.hpp"
#include "platform/fake/fake_services.hpp"

namespace {

using namespace std::chrono_literals;
using namespace focus_shield;
using focus_guard::ShieldClear;
using focus_guard::ShieldKeep;
using focus_guard::ShieldTarget;

struct FakeOverlays final : OverlayWindows {
    struct Overlay {
        bool visible = false;
        bool ignores_mouse = true;
        bool focused = false;
        MonitorRect rect;
        int raised = 0;
    };
    std::mutex mutex;
    std::optional<std::vector<MonitorRect>> screens = std::vector<MonitorRect>{{0, 0, 1920, 1080}};
    std::map<std::string, Overlay, std::less<>> windows;
    int builds = 0;
    std::set<std::string, std::less<>> failing_builds;

    std::optional<std::vector<MonitorRect>> monitors() override
    {
        std::scoped_lock lock(mutex);
        return screens;
    }
    bool exists(std::string_view label) override
    {
        std::scoped_lock lock(mutex);
        return windows.contains(label);
    }
    bool build(std::string_view label) override
    {
        std::scoped_lock lock(mutex);
        if (failing_builds.contains(label))
            return false;
        ++builds;
        windows[std::string(label)] = {};
        return true;
    }
    void place(std::string_view label, const MonitorRect& rect) override
    {
        change(label, [&](Overlay& o) { o.rect = rect; });
    }
    void show_on_top(std::string_view label) override
    {
        change(label, [](Overlay& o) { o.visible = true, ++o.raised; });
    }
    void focus(std::string_view label) override
    {
        change(label, [](Overlay& o) { o.focused = true; });
    }
    void set_ignore_mouse(std::string_view label, bool ignore) override
    {
        change(label, [&](Overlay& o) { o.ignores_mouse = ignore; });
    }
    void hide(std::string_view label) override
    {
        change(label, [](Overlay& o) { o.visible = false; });
    }
    void destroy(std::string_view label) override
    {
        std::scoped_lock lock(mutex);
        windows.erase(std::string(label));
    }
    template <class Change>
    void change(std::string_view label, Change&& apply)
    {
        std::scoped_lock lock(mutex);
        apply(windows.find(label)->second);
    }
    Overlay at(std::string_view label)
    {
        std::scoped_lock lock(mutex);
        return windows.find(label)->second;
    }
    std::vector<std::string> labels()
    {
        std::scoped_lock lock(mutex);
        std::vector<std::string> list;
        for (const auto& [label, overlay] : windows)
            list.push_back(label);
        return list;
    }
};

struct FakeBlocked final : BlockedWindows {
    DisplaceOutcome outcome = DisplaceOutcome::minimized;
    Elevation elevated = Elevation::not_elevated;
    std::map<platform::NativeWindow, platform::ScreenRect> rects;
    int displaced = 0;

    DisplaceOutcome displace(platform::NativeWindow, std::optional<std::uint32_t>) override
    {
        ++displaced;
        return outcome;
    }
    Elevation elevation(std::uint32_t) override { return elevated; }
    std::optional<platform::ScreenRect> rect(platform::NativeWindow window) override
    {
        auto found = rects.find(window);
        return found == rects.end() ? std::nullopt : std::optional(found->second);
    }
};

ShieldTarget target(std::string process, std::optional<platform::NativeWindow> window = 7)
{
    return {.window = window, .process = process, .label = "Steam", .signals = {"Steam"}, .processId = 42};
}

class ShieldTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeOverlays> overlays = std::make_shared<FakeOverlays>();
    std::shared_ptr<FakeBlocked> blocked = std::make_shared<FakeBlocked>();
    platform::RecordingEvents events;
    ShieldHandle shield{overlays, blocked, events, 20ms};

    std::vector<std::string> event_names()
    {
        std::vector<std::string> names;
        for (const auto& event : events.events())
            names.push_back(event.event == shield_engaged_event ? "engaged" : "released");
        return names;
    }
};

TEST_F(ShieldTest, AnEngagementHoldsSixSecondsAndTheSameTargetIsOnlyPushedAsideAgain)
{
    shield.engage_shield(ShieldClear{}, 0);
    EXPECT_TRUE(events.events().empty()) << "a clear decision while idle touches nothing";
    EXPECT_TRUE(overlays->labels().empty());

    shield.engage_shield(target("steam"), 1000);
    ASSERT_EQ(overlays->labels(), std::vector<std::string>{"shield-0"});
    EXPECT_TRUE(overlays->at("shield-0").visible);
    EXPECT_TRUE(overlays->at("shield-0").focused) << "the card's overlay takes the keys";
    EXPECT_TRUE(overlays->at("shield-0").ignores_mouse) << "disarmed until its page is ready";
    EXPECT_EQ(overlays->at("shield-0").rect, (MonitorRect{0, 0, 1920, 1080}));
    auto engaged = events.events().back().payload;
    EXPECT_EQ(engaged["process"], "steam");
    EXPECT_EQ(engaged["cardWindow"], "shield-0");
    EXPECT_EQ(engaged["engagedAt"], 1000);
    EXPECT_EQ(engaged["unshieldable"], false);

    shield.engage_shield(target("steam"), 2000);
    shield.engage_shield(ShieldKeep{}, 2500);
    EXPECT_EQ(blocked->displaced, 2) << "minimised again, as it came back";
    EXPECT_EQ(event_names(), std::vector<std::string>{"engaged"}) << "no second engaged event";
    EXPECT_EQ(shield.engagement()->engagedAt, 1000);

    shield.engage_shield(ShieldClear{}, 6999);
    EXPECT_TRUE(shield.engagement()) << "held until 6 s after the engaging sample";
    shield.engage_shield(ShieldClear{}, 7000);
    EXPECT_FALSE(shield.engagement());
    EXPECT_FALSE(overlays->at("shield-0").visible);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"engaged", "released"}));
}

TEST_F(ShieldTest, ADismissedApplicationIsLeftAloneEightSecondsAndARefusedOneUntilTheReset)
{
    shield.engage_shield(target("steam"), 1000);
    shield.dismiss_shield(5000);
    EXPECT_FALSE(shield.engagement());
    shield.engage_shield(target("steam"), 12999);
    EXPECT_FALSE(shield.engagement()) << "still within its grace";
    shield.engage_shield(target("steam"), 13000);
    EXPECT_TRUE(shield.engagement());
    shield.dismiss_shield(14000);

    blocked->outcome = DisplaceOutcome::access_denied;
    shield.engage_shield(target("game"), 15000);
    EXPECT_TRUE(shield.engagement()->unshieldable);
    shield.dismiss_shield(16000);
    EXPECT_EQ(shield.unshieldable(), std::vector<std::string>{"game"});
    shield.engage_shield(target("game"), 60000);
    EXPECT_FALSE(shield.engagement()) << "not fought over again";
    shield.engage_shield(target("other"), 60000);
    EXPECT_TRUE(shield.engagement()) << "other applications still are";

    shield.disengage_shield();
    EXPECT_TRUE(shield.unshieldable().empty());
    EXPECT_TRUE(overlays->labels().empty()) << "a reset destroys the overlays";
    shield.engage_shield(target("game"), 61000);
    EXPECT_TRUE(shield.engagement());
    EXPECT_EQ(overlays->builds, 2) << "built anew after the reset";

    shield.dismiss_shield(62000);
    auto before = events.events().size();
    shield.dismiss_shield(62001);
    EXPECT_EQ(events.events().size(), before) << "a dismissal with nothing engaged does nothing";
}

TEST_F(ShieldTest, AnElevatedTargetIsShownUnshieldableButNotListedWhenItsMinimiseWorked)
{
    blocked->elevated = Elevation::elevated;
    shield.engage_shield(target("admin-tool"), 1000);
    EXPECT_TRUE(shield.engagement()->unshieldable);
    shield.dismiss_shield(2000);
    EXPECT_TRUE(shield.unshieldable().empty());
}

TEST_F(ShieldTest, OverlaysCoverUpToEightMonitorsAndTheCardGoesWhereTheWindowIs)
{
    struct Case {
        const char* name;
        std::size_t monitors;
        std::optional<platform::ScreenRect> window;
        std::optional<std::string> card;
    };
    const Case cases[] = {
        {"no window handle", 3, std::nullopt, "shield-0"},
        {"centred on the second", 3, platform::ScreenRect{1921, 100, 400, 300}, "shield-1"},
        {"1921 wide from 0: centre 960", 3, platform::ScreenRect{0, 0, 1921, 10}, "shield-0"},
        {"outside every monitor", 3, platform::ScreenRect{-5000, 0, 10, 10}, std::nullopt},
        {"on the ninth", 9, platform::ScreenRect{8 * 1920 + 5, 5, 10, 10}, "shield-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MonitorRect> screens;
        for (std::size_t i = 0; i < c.monitors; ++i)
            screens.push_back({static_cast<int>(i) * 1920, 0, 1920, 1080});
        overlays->screens = screens;
        if (c.window)
            blocked->rects[7] = *c.window;
        shield.engage_shield(target("steam", c.window ? std::optional<platform::NativeWindow>(7) : std::nullopt), 1000);
        EXPECT_EQ(shield.engagement()->cardWindow, c.card);
        EXPECT_EQ(overlays->labels().size(), std::min<std::size_t>(c.monitors, 8));
        shield.disengage_shield();
        blocked->rects.clear();
    }

    overlays->screens = std::vector<MonitorRect>{{0, 0, 1, 0}, {1, 0, 800, 600}, {801, 0, 800, 600}};
    shield.engage_shield(target("steam"), 1000);
    EXPECT_EQ(overlays->at("shield-0").rect, (MonitorRect{0, 0, 1, 1}));
    overlays->screens->pop_back();
    shield.engage_shield(target("other"), 2000);
    EXPECT_EQ(overlays->labels(), (std::vector<std::string>{"shield-0", "shield-1"})) << "shield-2 went";
    auto names = event_names();
    EXPECT_EQ(std::vector(names.end() - 2, names.end()), (std::vector<std::string>{"engaged", "engaged"}))
        << "replaced without a release";

    overlays->failing_builds = {"shield-0"};
    shield.disengage_shield();
    shield.engage_shield(target("steam"), 3000);
    EXPECT_EQ(overlays->labels(), std::vector<std::string>{"shield-1"}) << "a monitor whose overlay fails stays bare";

    overlays->screens.reset();
    shield.disengage_shield();
    shield.engage_shield(target("steam"), 4000);
    EXPECT_TRUE(shield.engagement()) << "engaged even without overlays";
    EXPECT_FALSE(shield.engagement()->cardWindow);
}

TEST_F(ShieldTest, TheWatchdogKeepsTheOverlaysOnTopUntilTheReleaseAndArmingWaitsForThePage)
{
    shield.engage_shield(target("steam"), 1000);
    shield.arm_shield_overlay("shield-0");
    EXPECT_FALSE(overlays->at("shield-0").ignores_mouse);
    shield.arm_shield_overlay("shield-5");  // no such window: nothing happens

    int raised = overlays->at("shield-0").raised;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (overlays->at("shield-0").raised < raised + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GE(overlays->at("shield-0").raised, raised + 2);

    shield.release_shield();
    EXPECT_TRUE(overlays->at("shield-0").ignores_mouse) << "disarmed again when hidden";
    std::this_thread::sleep_for(100ms);
    int after_release = overlays->at("shield-0").raised;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(overlays->at("shield-0").raised, after_release) << "a released shield is not raised again";
    EXPECT_FALSE(overlays->at("shield-0").visible);
}

}  // namespace
