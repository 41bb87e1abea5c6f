/*
 * Checks where a notification window is placed and how it behaves, against in-memory fakes. The
 * placement tests call two pure functions that turn a monitor, and for a resize the current
 * rectangle, into a new rectangle. The window tests share a fixture that wires the fakes into one
 * app handle. Showing and resizing only queue work for the main thread, so a test has to run that
 * queue before it looks at the fake window or the recorded events, while hiding reports its result
 * at once.
 */
#include <gtest/gtest.h>

#include "notification_window/notification_window.hpp"
#include "notification_window/placement.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/window_placement/fake_window_placement.hpp"

namespace {

using platform::Monitor;
using platform::Rect;
using namespace notification_window;

TEST(NotificationPlacement, CornerOfTheMonitor)
{
    struct Case {
        Monitor monitor;
        Rect expected;
    };
    // Margins are 48 at the right and 64 at the bottom: 1920 − 48 − 420 = 1452 and 1080 − 64 − 192
    // = 824. On the scaled monitor the origin is halved too, so x is 1920 / 2 + 1452 = 2412.
    const Case cases[] = {
        {{{0, 0, 1920, 1080}, 1}, {1452, 824, 420, 192}},
        {{{0, 0, 480, 800}, 1}, {48, 544, 384, 192}},  // narrow: 480 − 96
        {{{1920, 0, 3840, 2160}, 2}, {2412, 824, 420, 192}},  // logical pixels of a scaled monitor
    };
    for (const auto& c : cases)
        EXPECT_EQ(corner_placement(c.monitor), c.expected) << c.monitor.bounds.width;
}

TEST(NotificationPlacement, ResizeKeepsTheBottomLeftAndWidth)
{
    const Monitor screen{{0, 0, 1920, 1080}, 1};
    const Rect moved{100, 500, 300, 192};  // the user moved it; bottom at 692
    struct Case {
        std::optional<Rect> current;
        double requested;
        Rect expected;
    };
    // The bottom edge stays at 692, so a height of 300 gives y = 392. A request of 10 is raised to
    // 48, and one of 5000 is cut to 968, which puts y above the top of the screen.
    const Case cases[] = {
        {moved, 300, {100, 392, 300, 300}},
        {moved, 10, {100, 644, 300, 48}},
        {moved, 5000, {100, 692 - 968, 300, 968}},  // 1080 − 112
        {std::nullopt, 250, {1452, 1016 - 250, 420, 250}},  // unreadable: the corner
    };
    for (const auto& c : cases)
        EXPECT_EQ(resized_placement(screen, c.current, c.requested), c.expected);
    // A monitor too low for the margins still allows 48.
    EXPECT_EQ(resized_placement({{0, 0, 800, 100}, 1}, std::nullopt, 500).height, 48);
}

class NotificationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        windows.add("notification");
        placement.linked = &windows;
        placement.windows["notification"];
        placement.monitor_list = {{{0, 0, 1920, 1080}, 1}};
        placement.primary = 0;
        app.windows = &windows;
        app.events = &events;
        app.main_thread = &main_thread;
    }
    // The count is taken before the run starts, so it covers the tasks queued up to this call.
    void settle() { main_thread.run(main_thread.pending()); }

    platform::FakeWindows windows;
    platform::FakeWindowPlacement placement;
    platform::RecordingEvents events;
    platform::QueuedMainThread main_thread;
    command::AppHandle app;
};

TEST_F(NotificationWindowTest, ShowPlacesInTheCornerOnTopWithoutFocus)
{
    NotificationWindow card(app, placement);
    card.show();
    settle();
    auto& state = windows.state("notification");
    EXPECT_TRUE(state.visible);
    EXPECT_FALSE(state.focused);
    EXPECT_TRUE(placement.windows["notification"].topmost);
    EXPECT_EQ((std::array{state.x, state.y, state.width, state.height}), (std::array{1452, 824, 420, 192}));
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].event, "zintra://notification-shown");
    EXPECT_TRUE(events.events()[0].payload.is_null());
}

TEST_F(NotificationWindowTest, ResizeThenShowReturnsToTheCorner)
{
    NotificationWindow card(app, placement);
    card.show();
    settle();
    // Sets the rectangle the resize starts from: its bottom is at 824 + 192 = 1016, so a height of
    // 300 moves y to 716.
    placement.windows["notification"].rect = {1452, 824, 420, 192};
    card.resize(300);
    settle();
    EXPECT_EQ(windows.state("notification").y, 716);
    EXPECT_EQ(windows.state("notification").height, 300);
    card.show();
    settle();
    EXPECT_EQ(windows.state("notification").height, 192);
}

TEST_F(NotificationWindowTest, WithoutAMonitorTheWindowIsShownWhereItIs)
{
    placement.primary.reset();
    NotificationWindow card(app, placement);
    card.show();
    card.resize(100);
    settle();
    EXPECT_TRUE(windows.state("notification").visible);
    EXPECT_EQ(windows.state("notification").width, 0) << "never placed";
}

TEST_F(NotificationWindowTest, HideAnnouncesEvenWhenAlreadyHiddenButNotOnFailure)
{
    NotificationWindow card(app, placement);
    ASSERT_TRUE(card.hide());
    ASSERT_TRUE(card.hide());
    EXPECT_EQ(events.events().size(), 2u);
    windows.fail_next("cannot hide");
    auto failed = card.hide();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "cannot hide");
    EXPECT_EQ(events.events().size(), 2u);
}

TEST_F(NotificationWindowTest, FocusMonitorCanShowFromAnotherThread)
{
    NotificationWindow card(app, placement);
    // Joining first guarantees the task is queued before the main thread's queue is run, and the
    // window changes only in that run.
    std::thread([&] { card.show_from_any_thread(); }).join();
    ASSERT_TRUE(main_thread.run(1));
    EXPECT_TRUE(windows.state("notification").visible);
}

}  // namespace
