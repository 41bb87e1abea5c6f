// The X11 hotkeys against a real X session (Xvfb and openbox) with keys typed by
// xdotool through the XTEST extension, as a user's keyboard would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "other_client.hpp"
#include "platform/shortcuts/x11_global_shortcuts.hpp"
#include "x11_session/test_environment.hpp"

namespace {

using namespace std::chrono_literals;
using platform::Hotkey;
using platform::PressState;

using x11_session::run;

// One X session for the whole test program: GTK opens its display once per process.
const auto* const x_session = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);

// One call of the handler, kept so that tests can check both the order and the content of what was
// reported.
struct Event {
    Hotkey hotkey;
    PressState state;
};

// Gives each test its own shortcuts object and event list. Key presses come from a separate
// xdotool process and reach the handler while wait_for_events runs the GLib loop.
class X11ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_X_SESSION();
        if (access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "needs xdotool";
        // A static, so GTK is initialised by the first test that gets here and later ones reuse
        // the answer.
        static const bool gtk_ready = gtk_init_check(nullptr, nullptr);
        ASSERT_TRUE(gtk_ready) << "GTK could not open the test display";
        shortcuts = platform::x11_global_shortcuts();
        shortcuts->set_handler([this](const Hotkey& h, PressState s) { events.push_back({h, s}); });
    }
    // Runs the event loop until `count` events arrived or two seconds passed.
    bool wait_for_events(std::size_t count)
    {
        // The count is the total since the test began, not the number still to come. Pending
        // events are drained without blocking, then a 5 ms sleep keeps the loop from spinning
        // until the deadline.
        auto deadline = std::chrono::steady_clock::now() + 2s;
        while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
            while (g_main_context_iteration(nullptr, FALSE)) { }
            g_usleep(5000);
        }
        return events.size() >= count;
    }

    std::unique_ptr<platform::GlobalShortcuts> shortcuts;
    std::vector<Event> events;
};

TEST_F(X11ShortcutsTest, PressAndReleaseReachTheHandlerOnce)
{
    const Hotkey quick{platform::modifier_control | platform::modifier_alt, "KeyO"};
    ASSERT_TRUE(shortcuts->register_hotkey(quick));
    EXPECT_TRUE(shortcuts->is_registered(quick));

    // The keys are held down by a command of their own, so the press must arrive before any
    // release has been typed.
    ASSERT_EQ(run({"xdotool", "keydown", "ctrl+alt+o"}), 0);
    ASSERT_TRUE(wait_for_events(1));
    ASSERT_EQ(run({"xdotool", "keyup", "o", "keyup", "ctrl+alt"}), 0);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events[0].hotkey, quick);
    EXPECT_EQ(events[0].state, PressState::pressed);
    EXPECT_EQ(events[1].state, PressState::released);

    // With Num Lock on the hotkey still works.
    ASSERT_EQ(run({"xdotool", "key", "Num_Lock", "key", "ctrl+alt+o", "key", "Num_Lock"}), 0);
    // Two events from the first round plus a press and a release make four. X matches a grab
    // against the exact modifier state, Num Lock included, so a grab for Control+Alt alone would
    // miss this one.
    ASSERT_TRUE(wait_for_events(4));
    EXPECT_EQ(events[2].state, PressState::pressed);
    EXPECT_EQ(events[3].state, PressState::released);

    ASSERT_TRUE(shortcuts->unregister_hotkey(quick));
    ASSERT_EQ(run({"xdotool", "key", "ctrl+alt+o"}), 0);
    // Expecting no event means waiting out the full two seconds.
    EXPECT_FALSE(wait_for_events(5)) << "an unregistered hotkey is not reported";
}

TEST_F(X11ShortcutsTest, HotkeyTakenByAnotherProgramFailsAndOthersStillWork)
{
    // Must stay alive through the test, because the server drops a client's grabs when its
    // connection closes.
    OtherXClient other(x11_session::SessionEnvironment::session->display());
    ASSERT_TRUE(other.connected());
    other.grab_control_alt_d();

    const Hotkey dictation{platform::modifier_control | platform::modifier_alt, "KeyD"};
    auto taken = shortcuts->register_hotkey(dictation);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "Control+Alt+KeyD is already taken by another program");
    EXPECT_FALSE(shortcuts->is_registered(dictation));

    const Hotkey voice{platform::modifier_control | platform::modifier_alt, "Space"};
    ASSERT_TRUE(shortcuts->register_hotkey(voice));
    // Registering the same hotkey twice is an error, yet the first registration has to survive it:
    // the key press below must still give its press and release.
    auto twice = shortcuts->register_hotkey(voice);
    ASSERT_FALSE(twice);
    ASSERT_EQ(run({"xdotool", "key", "ctrl+alt+space"}), 0);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events[0].hotkey, voice);
}

}  // namespace
