/*
 * Drives QuickWindow with fake windows, a fake placement, recorded events and a main thread that
 * queues its work. Showing posts part of its work to that queue, so tests call settle() before
 * they read the place or the focus, while hiding takes effect within the call. Results appear in
 * two places: `windows` has visibility, focus and the default place, `placement` the physical
 * rectangle, least size and cursor handling. Hiding a prompt saves its rectangle to a JSON file
 * which the next show reads; the voice and dictation layouts leave no such file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/window_placement/fake_window_placement.hpp"
#include "quick_window/commands.hpp"
#include "quick_window/geometry.hpp"
#include "quick_window/geometry_file.hpp"
#include "quick_window/quick_window.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using quick_window::QuickWindow;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class QuickWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the QuickWindow is built, so that its geometry file lands in the temporary
        // folder.
        config = temporary.path().string();
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        windows.add("quick");
        placement.linked = &windows;
        placement.windows["quick"];
        placement.monitor_list = {{{0, 0, 1920, 1080}, 1}, {{1920, 0, 2560, 1440}, 1}};
        placement.primary = 0;
        app.windows = &windows;
        app.events = &events;
        app.main_thread = &main_thread;
        quick = std::make_unique<QuickWindow>(app, placement, "com.zintra.test");
    }
    // The QuickWindow goes first, while the fakes that app points to are still alive.
    void TearDown() override { quick.reset(); }
    // Runs the window work the routines posted (placement, effects).
    void settle() { main_thread.run(main_thread.pending()); }
    // The middle folder is the identifier passed to the QuickWindow in SetUp(); the two must stay
    // equal.
    fs::path geometry_file() { return fs::path(config) / "com.zintra.test" / "quick_window_geometry.json"; }
    std::vector<std::string> event_names()
    {
        std::vector<std::string> names;
        for (auto& e : events.events())
            names.push_back(e.event);
        return names;
    }

    temporary_folder::TemporaryFolder temporary{"zintra-quick"};  // removed after the teardown
    std::string config;
    platform::FakeWindows windows;
    platform::FakeWindowPlacement placement;
    platform::RecordingEvents events;
    platform::QueuedMainThread main_thread;
    command::AppHandle app;
    std::unique_ptr<QuickWindow> quick;
};

TEST_F(QuickWindowTest, FirstShowUsesTheDefaultPlaceAndFocuses)
{
    quick->show();
    settle();
    auto& state = windows.state("quick");
    EXPECT_TRUE(state.visible);
    EXPECT_TRUE(state.focused);
    // With no geometry file yet, the default place on the first monitor applies: (1920 - 470) / 2
    // = 725 across and 396 down.
    EXPECT_EQ(state.x, 725);
    EXPECT_EQ(state.y, 396);
    EXPECT_EQ(state.width, 470);
    EXPECT_EQ(state.height, 620);
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].event, "zintra://quick-shown");
    EXPECT_EQ(events.events()[0].payload, (json::Value{{"passive", false}, {"mode", "prompt"}}));
}

TEST_F(QuickWindowTest, HideRemembersThePlaceAndTheNextShowRestoresIt)
{
    quick->show();
    settle();
    // Acts as the user moving and resizing the window; x 2200 lies on the second monitor, which
    // starts at 1920.
    placement.windows["quick"].rect = {2200, 300, 500, 700};
    ASSERT_TRUE(quick->hide());
    EXPECT_FALSE(windows.state("quick").visible);
    EXPECT_EQ(read_file(geometry_file()), R"({"x":2200.0,"y":300.0,"width":500.0,"height":700.0})");

    // Emptied so that the expected rectangle can only come from show() putting the saved place
    // back, not from what was there before.
    placement.windows["quick"].rect = {};
    quick->show();
    settle();
    EXPECT_EQ(placement.windows["quick"].rect, (platform::Rect{2200, 300, 500, 700}));
    EXPECT_TRUE(placement.windows["quick"].region_cleared);
    EXPECT_EQ(event_names(),
              (std::vector<std::string>{"zintra://quick-shown", "zintra://quick-hidden", "zintra://quick-shown"}));
}

TEST_F(QuickWindowTest, PlaceOnNoMonitorOrABrokenFileFallsBackToTheDefault)
{
    // An ofstream does not create missing folders, and the window has not been hidden yet to save
    // anything.
    fs::create_directories(geometry_file().parent_path());
    for (const char* content :
         {R"({"x":9000,"y":9000,"width":400,"height":600})", "{not json", R"({"x":10,"y":10,"width":0,"height":600})",
          R"({"x":10,"y":10})", R"([100,100,400,600,1])"}) {
        // Each content fails for a different reason: on no monitor, not JSON, no width, no size at
        // all, and an array with five numbers instead of four. The temporary stream closes here,
        // before show() reads the file.
        std::ofstream(geometry_file()) << content;
        windows.state("quick") = {};
        placement.windows["quick"].rect = {};
        quick->show();
        settle();
        EXPECT_EQ(windows.state("quick").x, 725) << content;
        // The default place goes through `windows`, a saved one through `placement`, so an
        // untouched rectangle shows that nothing from the file was applied.
        EXPECT_EQ(placement.windows["quick"].rect, platform::Rect{}) << content;
        // After the last round nothing else resets the window, and a prompt that is still visible
        // would keep its place instead of reading the array form below.
        windows.state("quick").visible = false;
    }
    // The array form is read as well.
    std::ofstream(geometry_file()) << "[100,120,400,600]";
    quick->show();
    settle();
    EXPECT_EQ(placement.windows["quick"].rect, (platform::Rect{100, 120, 400, 600}));
}

TEST_F(QuickWindowTest, VisiblePromptKeepsItsPlaceAndToggleHidesOnlyWhenFocused)
{
    quick->show();
    settle();
    // A position no layout would pick, so any move by toggle() would show.
    windows.state("quick").x = 1;
    windows.state("quick").focused = false;
    quick->toggle();  // visible but not focused: shown and focused again, not moved
    settle();
    EXPECT_TRUE(windows.state("quick").visible);
    EXPECT_TRUE(windows.state("quick").focused);
    EXPECT_EQ(windows.state("quick").x, 1);
    // Visible and focused now, so this toggle hides, and does so without a settle().
    quick->toggle();
    EXPECT_FALSE(windows.state("quick").visible);
    EXPECT_EQ(event_names().back(), "zintra://quick-hidden");
}

TEST_F(QuickWindowTest, HideFailureIsAnsweredAndEmitsNothing)
{
    quick->show();
    settle();
    auto before = events.events().size();
    // Set after settle(), so that the failure falls on hide() and not on work still queued by
    // show().
    windows.fail_next("hide failed");
    auto hidden = quick->hide();
    ASSERT_FALSE(hidden);
    EXPECT_EQ(hidden.error(), "hide failed");
    EXPECT_EQ(events.events().size(), before);
}

TEST_F(QuickWindowTest, MissingWindowShowsNothingButHideStillAnnounces)
{
    platform::FakeWindows none;
    // The copied handle still points to the fixture's recorder, so events from the orphan are seen
    // in `events`.
    command::AppHandle bare = app;
    bare.windows = &none;
    QuickWindow orphan(bare, placement, "com.zintra.test");
    orphan.show();
    orphan.toggle();
    EXPECT_TRUE(events.events().empty());
    // Having no window to hide counts as success, so the hidden event is still sent.
    EXPECT_TRUE(orphan.hide());
    EXPECT_EQ(event_names(), std::vector<std::string>{"zintra://quick-hidden"});
}

TEST_F(QuickWindowTest, VoiceLayoutIsNeverRememberedAndLetsClicksThroughOutsideRegions)
{
    quick->show();
    settle();
    placement.windows["quick"].rect = {100, 100, 470, 620};
    placement.windows["quick"].monitor = 0;
    // Relative to the window's corner, which is at (100, 100) here. Monitor 0 has scale 1, so
    // logical and physical distances are the same.
    quick->set_hit_regions({{0, 0, 100, 40}});
    quick->enter_voice_layout();

    placement.cursor = {250, 120};  // 150 logical pixels right of the corner: outside
    quick->update_click_through();
    EXPECT_TRUE(placement.windows["quick"].ignores_cursor);
    // 50 right and 20 down from the corner, within the 100 by 40 region, so the window takes the
    // mouse again.
    placement.cursor = {150, 120};
    quick->update_click_through();
    EXPECT_FALSE(placement.windows["quick"].ignores_cursor);

    ASSERT_TRUE(quick->hide());
    EXPECT_FALSE(fs::exists(geometry_file())) << "the voice layout's place is not kept";

    quick->show();  // the prompt layout clears the voice flag
    // Read without a settle(): show() clears the flag itself and does not leave it to the posted
    // work.
    EXPECT_FALSE(quick->in_voice_layout());
    quick->update_click_through();
    EXPECT_FALSE(placement.windows["quick"].ignores_cursor);
}

// The pill's place: 132 by 52 at the monitor's given corner, in physical pixels.
platform::Rect pill_on(const platform::Monitor& monitor) { return {monitor.bounds.x + 10, 900, 132, 52}; }

TEST_F(QuickWindowTest, AHiddenWindowShowsThePillAloneWithoutTheFocusAndNeverKeepsItsPlace)
{
    // The pill's function is given the monitor the window is on. The second one starts at 1920,
    // which puts the pill at 1920 + 10 = 1930.
    placement.windows["quick"].monitor = 1;
    quick->show_for_dictation(pill_on);
    settle();
    // A reference, so the checks further down see each later change to the rectangle and the least
    // size.
    auto& shown = placement.windows["quick"];
    EXPECT_TRUE(windows.state("quick").visible);
    EXPECT_FALSE(windows.state("quick").focused);
    EXPECT_TRUE(shown.topmost);
    EXPECT_EQ(shown.rect, (platform::Rect{1930, 900, 132, 52}));
    EXPECT_EQ(shown.min_size->height, 1) << "the prompt's least size would not let the pill fit";
    EXPECT_TRUE(quick->in_dictation_layout());
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].payload, (json::Value{{"passive", true}, {"mode", "dictation"}}));

    // The error's wider pill moves the window that shows it, and says nothing new.
    quick->show_for_dictation([](const platform::Monitor&) { return platform::Rect{5, 6, 320, 52}; });
    // No settle() is needed: a pill already on screen is moved within the call.
    EXPECT_EQ(shown.rect, (platform::Rect{5, 6, 320, 52}));
    EXPECT_EQ(events.events().size(), 1u);

    quick->hide_after_dictation();
    EXPECT_FALSE(windows.state("quick").visible);
    EXPECT_FALSE(fs::exists(geometry_file())) << "the pill's place is not kept";
    EXPECT_EQ(event_names().back(), "zintra://quick-hidden");

    quick->show();
    settle();
    EXPECT_FALSE(quick->in_dictation_layout());
    // The pill had lowered the least size, so the prompt must set it back, or the user could
    // shrink the window below its limit.
    EXPECT_EQ(shown.min_size->width, quick_window::min_side);
    EXPECT_EQ(shown.min_size->height, quick_window::min_side);
    EXPECT_EQ(windows.state("quick").height, 620) << "the prompt takes its own place";
    EXPECT_TRUE(windows.state("quick").focused);
}

TEST_F(QuickWindowTest, APromptOrVoiceChatOnScreenStaysAsItIsAndDrawsThePillItself)
{
    for (bool voice : {false, true}) {
        // Hides the window left visible by the round before, so that both rounds start from a
        // hidden one.
        windows.state("quick") = {};
        if (voice)
            quick->show_for_voice();
        else
            quick->show();
        settle();
        placement.windows["quick"].rect = {100, 100, 470, 620};
        // Counted after the window's own shown event, so any difference comes from the dictation.
        auto said = events.events().size();
        quick->show_for_dictation(pill_on);
        EXPECT_EQ(placement.windows["quick"].rect, (platform::Rect{100, 100, 470, 620})) << voice;
        EXPECT_FALSE(quick->in_dictation_layout()) << voice;
        EXPECT_EQ(events.events().size(), said) << voice;
        // Hides only a window that show_for_dictation() itself brought up; here it was already
        // open.
        quick->hide_after_dictation();
        EXPECT_TRUE(windows.state("quick").visible) << "the dictation's end leaves the user's window; voice " << voice;
    }
}

// A prompt opened over the pill takes its own place, and the dictation's end leaves it.
TEST_F(QuickWindowTest, ThePromptOpenedOverThePillIsTheUsersToClose)
{
    quick->show_for_dictation(pill_on);
    settle();
    // The pill is visible but has no focus, so toggle() shows the prompt instead of hiding the
    // window.
    quick->toggle();
    settle();
    // A visible prompt keeps its place, but a visible pill does not pass its own on: the height
    // goes from 52 to the default 620.
    EXPECT_EQ(windows.state("quick").height, 620);
    EXPECT_TRUE(windows.state("quick").focused);
    // Showing the prompt ended the dictation layout, so there is no pill left to hide.
    quick->hide_after_dictation();
    EXPECT_TRUE(windows.state("quick").visible);
}

TEST_F(QuickWindowTest, ClickThroughWatcherPostsItsStepsToTheMainThread)
{
    quick->show();
    settle();
    placement.windows["quick"].rect = {100, 100, 470, 620};
    quick->set_hit_regions({{0, 0, 10, 10}});
    // 300 pixels from the corner both ways, far outside the 10 by 10 region.
    placement.cursor = {400, 400};
    quick->enter_voice_layout();
    // The test does not call update_click_through() itself: the step that run(1) carries out was
    // posted by the watcher, which works once the voice layout is entered.
    ASSERT_TRUE(main_thread.run(1)) << "the watcher asks the main thread within a poll";
    EXPECT_TRUE(quick->ignoring_cursor());
}

TEST_F(QuickWindowTest, CommandsReadTheirArguments)
{
    command::ManagedState state;
    // Ownership moves from the fixture to a shared pointer that the managed state can hold; the
    // reset() in TearDown() then finds an empty pointer.
    std::shared_ptr<QuickWindow> shared(quick.release());
    state.manage(shared);
    // The commands reach the QuickWindow through this state.
    app.state = &state;
    std::map<std::string, command::CommandEntry> table;
    for (auto& entry : quick_window::commands())
        table.emplace(entry.name, std::move(entry));

    // The region has no height, so the arguments are refused before any region is set, and the
    // error names both the argument and the command.
    json::Value bad = {{"regions", {{{"x", 0}, {"y", 0}, {"width", 5}}}}};
    auto refused = table.at("quick_set_hit_regions").run({"quick_set_hit_regions", bad, "quick", app});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("invalid args `regions` for command `quick_set_hit_regions`"), std::string::npos)
        << refused.error();

    json::Value none = json::Value::object();
    // The calling window is "main", yet the command acts on "quick"; success is answered with a
    // JSON null.
    EXPECT_EQ(*table.at("quick_show").run({"quick_show", none, "main", app}), json::Value(nullptr));
    settle();
    EXPECT_TRUE(windows.state("quick").visible);
    EXPECT_EQ(*table.at("quick_hide").run({"quick_hide", none, "main", app}), json::Value(nullptr));
    EXPECT_FALSE(windows.state("quick").visible);
    // The state is local to this test while app belongs to the fixture and lives longer, so the
    // pointer must not stay behind.
    app.state = nullptr;
}

}  // namespace
