/*
 * Checks how window events are answered, how coordinates become integers and how a window is
 * placed. Events are passed straight to the handler, which returns whether the platform should
 * carry on and may hide a window or call a hook. Changes to effects and placement are queued for
 * the main thread, so these tests must run the queue before they look at the fake windows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "shell_windows/window_events.hpp"

namespace {

using platform::EventVerdict;
using platform::WindowEvent;

TEST(WindowCoordinates, RoundHalfAwayFromZeroAndSaturate)
{
    // Halves move away from zero on both sides: 10.5 becomes 11 and -10.5 becomes -11, while 10.49
    // stays below the half and gives 10.
    EXPECT_EQ(shell_windows::to_window_coordinate(10.5), 11);
    EXPECT_EQ(shell_windows::to_window_coordinate(-10.5), -11);
    EXPECT_EQ(shell_windows::to_window_coordinate(10.49), 10);
    // Converting a double outside the range of int is undefined in C++, so such values have to be
    // clamped before the conversion. Not-a-number has no nearest limit and becomes 0.
    EXPECT_EQ(shell_windows::to_window_coordinate(1e12), INT_MAX);
    EXPECT_EQ(shell_windows::to_window_coordinate(-1e12), INT_MIN);
    EXPECT_EQ(shell_windows::to_window_coordinate(std::numeric_limits<double>::infinity()), INT_MAX);
    EXPECT_EQ(shell_windows::to_window_coordinate(std::nan("")), 0);
}

// Windows start visible so that hiding shows as a change. No event handler is connected here; the
// tests call it themselves.
class WindowEventsTest : public testing::Test {
protected:
    WindowEventsTest()
    {
        for (const char* label : {"main", "quick", "notification", "shield-2"}) {
            windows_.add(label);
            windows_.state(label).visible = true;
        }
    }
    platform::FakeWindows windows_;
    platform::FakeOpener opener_;
    platform::RecordingEvents events_;
    platform::QueuedMainThread main_thread_;
    command::ManagedState state_;
    command::AppHandle app_{&windows_, &opener_, &events_, &main_thread_, &state_};
    shell_windows::WindowEventHooks hooks_;
};

TEST_F(WindowEventsTest, CloseRequestsOfTheProgramsWindowsAreCancelled)
{
    // With no hooks set, the verdict prevents the real close and the window is hidden instead, so
    // it can be shown again later.
    for (const char* label : {"main", "notification", "quick"}) {
        EXPECT_EQ(shell_windows::on_window_event(app_, hooks_, label, WindowEvent::close_requested),
                  EventVerdict::prevent);
        EXPECT_FALSE(windows_.state(label).visible) << label;
    }
    // No window with this label was ever added; the label alone decides that the close proceeds.
    EXPECT_EQ(shell_windows::on_window_event(app_, hooks_, "anything-else", WindowEvent::close_requested),
              EventVerdict::proceed);
}

TEST_F(WindowEventsTest, HooksTakeOverQuickAndShields)
{
    int quick_hidden = 0;
    std::string dismissed;
    hooks_.hide_quick_window = [&] { ++quick_hidden; };
    // The label arrives as a view, so it is copied into a string that stays valid after the call.
    hooks_.dismiss_shield = [&](std::string_view label) { dismissed = label; };
    EXPECT_EQ(shell_windows::on_window_event(app_, hooks_, "quick", WindowEvent::close_requested),
              EventVerdict::prevent);
    EXPECT_EQ(quick_hidden, 1);
    EXPECT_EQ(shell_windows::on_window_event(app_, hooks_, "shield-2", WindowEvent::close_requested),
              EventVerdict::prevent);
    EXPECT_EQ(dismissed, "shield-2");
    // With the hooks cleared, a shield's close is still prevented: the hook adds the dismissal but
    // does not decide the verdict.
    hooks_ = {};
    EXPECT_EQ(shell_windows::on_window_event(app_, hooks_, "shield-2", WindowEvent::close_requested),
              EventVerdict::prevent);
}

TEST_F(WindowEventsTest, FocusChangesReapplyEffectsOnOverlaysOnly)
{
    shell_windows::on_window_event(app_, hooks_, "main", WindowEvent::focus_changed);
    // An empty queue shows that main is left out before any work is scheduled, not merely skipped
    // when it runs.
    EXPECT_EQ(main_thread_.pending(), 0u);
    shell_windows::on_window_event(app_, hooks_, "quick", WindowEvent::focus_changed);
    // The fake queue does nothing by itself; running it here carries out the work that the event
    // scheduled for quick.
    ASSERT_TRUE(main_thread_.run(1));
    EXPECT_TRUE(windows_.state("quick").transparent);
    EXPECT_FALSE(windows_.state("main").transparent);
}

TEST_F(WindowEventsTest, PlaceWindowRoundsOnTheMainThread)
{
    // Position and size are rounded alike: 10.5 gives 11, -2.5 gives -3 and 96.4 gives 96. The
    // final 2.0 does not scale them, as 420 stays 420.
    shell_windows::place_window(app_, "notification", 10.5, -2.5, 420, 96.4, 2.0);
    ASSERT_TRUE(main_thread_.run(1));
    const auto& placed = windows_.state("notification");
    EXPECT_EQ(placed.x, 11);
    EXPECT_EQ(placed.y, -3);
    EXPECT_EQ(placed.width, 420);
    EXPECT_EQ(placed.height, 96);
}

}  // namespace
