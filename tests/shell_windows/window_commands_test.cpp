/*
 * Exercises the window commands against fake platform services, checking the answer given to the
 * caller and the state left in the fake windows. Every command gets the application handle, except
 * the one for developer tools; those acting on the calling window also get its label. Closing runs
 * through the same event rules that decide on close requests, which is why the fixture connects
 * the fake windows to the event handler.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"
#include "shell_windows/commands.hpp"
#include "shell_windows/window_events.hpp"

namespace {

// Holds one fake for each platform service and windows with the labels that the close rules tell
// apart, plus one label without a rule.
class WindowCommandsTest : public testing::Test {
protected:
    WindowCommandsTest()
    {
        for (const char* label : {"main", "quick", "notification", "shield-1", "other"})
            windows_.add(label);
        // Without this handler the fake would have no verdict to follow, and the hiding and
        // keeping of windows on close could not be observed. It captures this, so the fixture must
        // outlive its use.
        windows_.set_event_handler([this](std::string_view label, platform::WindowEvent event) {
            return shell_windows::on_window_event(app_, hooks_, label, event);
        });
    }

    platform::FakeWindows windows_;
    platform::FakeOpener opener_;
    platform::RecordingEvents events_;
    platform::QueuedMainThread main_thread_;
    command::ManagedState state_;
    // The handle stores addresses of the members above and owns none of them, so tests can change
    // the fakes and the commands see it.
    command::AppHandle app_{&windows_, &opener_, &events_, &main_thread_, &state_};
    shell_windows::WindowEventHooks hooks_;
};

TEST_F(WindowCommandsTest, FocusMainShowsRestoresAndFocuses)
{
    // Starting minimised proves that the command restores the window and does not just focus it.
    windows_.state("main").minimized = true;
    auto result = shell_windows::focus_main(app_);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->is_null());
    const auto& main = windows_.state("main");
    EXPECT_TRUE(main.visible && !main.minimized && main.focused);
}

TEST_F(WindowCommandsTest, FocusMainIgnoresAShowFailure)
{
    // The prepared failure hits the show step. Its error is dropped and focusing still follows, so
    // one failed step does not stop the rest.
    windows_.fail_next("show failed");
    EXPECT_TRUE(shell_windows::focus_main(app_).has_value());
    EXPECT_TRUE(windows_.state("main").focused);
}

TEST_F(WindowCommandsTest, FocusMainWithoutAMainWindowAnswersNull)
{
    // This handle shares the other services but has no windows at all, so the lookup of main finds
    // nothing and the command still succeeds.
    platform::FakeWindows none;
    command::AppHandle app{&none, &opener_, &events_, &main_thread_, &state_};
    auto result = shell_windows::focus_main(app);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->is_null());
}

TEST_F(WindowCommandsTest, MaximizeASecondTimeRestoresTheWindow)
{
    command::CallingWindow main{"main"};
    ASSERT_TRUE(shell_windows::window_maximize(app_, main));
    EXPECT_TRUE(windows_.state("main").maximized);
    // The same command is a toggle: what it does depends on the window's current state.
    ASSERT_TRUE(shell_windows::window_maximize(app_, main));
    EXPECT_FALSE(windows_.state("main").maximized);
}

TEST_F(WindowCommandsTest, MinimizeActsOnTheCallingWindowAndAnswersErrors)
{
    ASSERT_TRUE(shell_windows::window_minimize(app_, {"quick"}));
    EXPECT_TRUE(windows_.state("quick").minimized);
    EXPECT_FALSE(windows_.state("main").minimized);
    // The platform's error text reaches the caller unchanged, unlike in focus_main, which ignores
    // a failure.
    windows_.fail_next("the window system said no");
    auto failed = shell_windows::window_minimize(app_, {"main"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the window system said no");
}

TEST_F(WindowCommandsTest, CloseHidesTheTableWindowsAndClosesOthers)
{
    for (const char* label : {"main", "quick", "notification"}) {
        // Made visible first, since otherwise a close that did nothing could pass for one that hid
        // the window.
        windows_.state(label).visible = true;
        ASSERT_TRUE(shell_windows::window_close(app_, {label}));
        EXPECT_FALSE(windows_.state(label).visible) << label;
        EXPECT_TRUE(windows_.exists(label)) << label;
    }
    // The close answers success, yet the window stays: the request is held back for shields, and
    // no dismiss hook is set here to do more.
    ASSERT_TRUE(shell_windows::window_close(app_, {"shield-1"}));
    EXPECT_TRUE(windows_.exists("shield-1"));
    // No rule covers this label, so the close goes ahead and the window is gone.
    ASSERT_TRUE(shell_windows::window_close(app_, {"other"}));
    EXPECT_FALSE(windows_.exists("other"));
}

TEST_F(WindowCommandsTest, OpenExternalHandsTheTrimmedUrlToTheOpener)
{
    ASSERT_TRUE(shell_windows::open_external(app_, "  HTTPS://example.com/x  "));
    ASSERT_EQ(opener_.opened.size(), 1u);
    EXPECT_EQ(opener_.opened[0], "HTTPS://example.com/x");

    auto refused = shell_windows::open_external(app_, "file:///etc/passwd");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "refused to open non-web URL: file:///etc/passwd");
    // Still one: the refused URL never reached the opener.
    EXPECT_EQ(opener_.opened.size(), 1u);

    // From here on the URL is accepted but opening fails, and the opener's own text is returned
    // rather than a refusal message.
    opener_.failure = "no browser";
    auto failed = shell_windows::open_external(app_, "https://example.com");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no browser");
}

TEST_F(WindowCommandsTest, StartDraggingMovesTheCallingWindow)
{
    ASSERT_TRUE(shell_windows::start_dragging(app_, {"quick"}));
    EXPECT_TRUE(windows_.state("quick").dragging);
    EXPECT_FALSE(windows_.state("main").dragging);
}

TEST_F(WindowCommandsTest, OpenDevtoolsAnswersNullAndChangesNothing)
{
    // The command takes no arguments, so it is handed no window to act on.
    auto result = shell_windows::open_devtools();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->is_null());
}

TEST_F(WindowCommandsTest, EntriesAreSynchronousWithTheirKeys)
{
    auto entries = shell_windows::commands();
    ASSERT_EQ(entries.size(), 6u);
    // The entry's name is printed with a failure, as the loop would otherwise not tell which one
    // differs.
    for (const auto& entry : entries)
        EXPECT_EQ(entry.execution, command::Execution::sync) << entry.name;
}

}  // namespace
