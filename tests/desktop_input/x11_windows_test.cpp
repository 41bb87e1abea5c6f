// Other programs' windows as focus mode handles them, against real programs under
// Xvfb with openbox: word of each switch of the active window, minimising through
// the window manager, where a window lies and which windows it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>

#include "platform/desktop_input/x11_desktop_input.hpp"
#include "x11_session/test_environment.hpp"

namespace {

using namespace std::chrono_literals;
using x11_session::ChildProcess;
using x11_session::eventually;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);

struct Probe {
    explicit Probe(std::string title)
        : process(std::make_unique<ChildProcess>(
              std::vector<std::string>{x11_session::entry_probe_path(), "--title", std::move(title)}))
    {
        auto line = process->wait_for_line([](const std::string& l) { return l.starts_with("window "); });
        if (line)
            std::from_chars(line->data() + 7, line->data() + line->size(), window);
    }
    std::unique_ptr<ChildProcess> process;
    platform::NativeWindow window = 0;
};

TEST(X11Windows, ReportsSwitchesMinimisesAndListsOtherProgramsWindows)
{
    REQUIRE_X_SESSION();
    auto opened = platform::open_x11_desktop_input();
    ASSERT_TRUE(opened) << opened.error();
    auto& windows = *opened->foreground;
    Probe work("work"), play("play");
    ASSERT_NE(work.window, 0u);
    ASSERT_NE(play.window, 0u);
    ASSERT_TRUE(windows.activate(work.window, 5s));

    auto changes = windows.watch_active_window();
    ASSERT_NE(changes, nullptr);
    // The window manager may still be finishing the activation above.
    for (int settle = 0; settle < 20 && changes->wait(50ms);)
        ++settle;
    ASSERT_TRUE(windows.activate(play.window, 5s));
    EXPECT_TRUE(eventually([&] { return changes->wait(100ms); })) << "the switch was reported";

    auto listed = windows.client_windows();
    EXPECT_NE(std::ranges::find(listed, work.window), listed.end());
    EXPECT_NE(std::ranges::find(listed, play.window), listed.end());
    auto rect = windows.rect(play.window);
    ASSERT_TRUE(rect);
    EXPECT_GT(rect->width, 0);
    EXPECT_GT(rect->height, 0);

    EXPECT_FALSE(windows.is_minimized(play.window));
    EXPECT_TRUE(windows.minimize(play.window, 5s));
    EXPECT_TRUE(windows.is_minimized(play.window));
    EXPECT_TRUE(windows.minimize(play.window, 0ms)) << "already minimised";
    EXPECT_FALSE(windows.is_minimized(work.window));
}

}  // namespace
