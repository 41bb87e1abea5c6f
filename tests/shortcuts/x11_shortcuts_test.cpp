// The X11 hotkeys against a real X server (Xvfb, started per test) with keys typed by
// xdotool through the XTEST extension, as a user's keyboard would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "other_client.hpp"
#include "platform/shortcuts/x11_global_shortcuts.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using platform::Hotkey;
using platform::PressState;

pid_t spawn(std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int run(std::vector<std::string> args)
{
    pid_t pid = spawn(std::move(args));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One X server for the whole test program: GTK opens its display once per process.
class XServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
            return;
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[1]);
        std::string number;
        char c;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipe_fds[0]);
        if (server_ < 0 || number.empty())
            return;
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        ready = gtk_init_check(nullptr, nullptr);
    }
    void TearDown() override
    {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    static inline bool ready = false;
    static inline std::string display;

private:
    pid_t server_ = -1;
};

const auto* const x_server = ::testing::AddGlobalTestEnvironment(new XServer);

struct Event {
    Hotkey hotkey;
    PressState state;
};

class X11ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XServer::ready)
            GTEST_SKIP() << "needs Xvfb and xdotool";
        shortcuts = platform::x11_global_shortcuts();
        shortcuts->set_handler([this](const Hotkey& h, PressState s) { events.push_back({h, s}); });
    }
    // Runs the event loop until `count` events arrived or two seconds passed.
    bool wait_for_events(std::size_t count)
    {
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

    ASSERT_EQ(run({"xdotool", "keydown", "ctrl+alt+o"}), 0);
    ASSERT_TRUE(wait_for_events(1));
    ASSERT_EQ(run({"xdotool", "keyup", "o", "keyup", "ctrl+alt"}), 0);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events[0].hotkey, quick);
    EXPECT_EQ(events[0].state, PressState::pressed);
    EXPECT_EQ(events[1].state, PressState::released);

    // With Num Lock on the hotkey still works.
    ASSERT_EQ(run({"xdotool", "key", "Num_Lock", "key", "ctrl+alt+o", "key", "Num_Lock"}), 0);
    ASSERT_TRUE(wait_for_events(4));
    EXPECT_EQ(events[2].state, PressState::pressed);
    EXPECT_EQ(events[3].state, PressState::released);

    ASSERT_TRUE(shortcuts->unregister_hotkey(quick));
    ASSERT_EQ(run({"xdotool", "key", "ctrl+alt+o"}), 0);
    EXPECT_FALSE(wait_for_events(5)) << "an unregistered hotkey is not reported";
}

TEST_F(X11ShortcutsTest, HotkeyTakenByAnotherProgramFailsAndOthersStillWork)
{
    OtherXClient other(XServer::display);
    ASSERT_TRUE(other.connected());
    other.grab_control_alt_d();

    const Hotkey dictation{platform::modifier_control | platform::modifier_alt, "KeyD"};
    auto taken = shortcuts->register_hotkey(dictation);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), "Control+Alt+KeyD is already taken by another program");
    EXPECT_FALSE(shortcuts->is_registered(dictation));

    const Hotkey voice{platform::modifier_control | platform::modifier_alt, "Space"};
    ASSERT_TRUE(shortcuts->register_hotkey(voice));
    auto twice = shortcuts->register_hotkey(voice);
    ASSERT_FALSE(twice);
    ASSERT_EQ(run({"xdotool", "key", "ctrl+alt+space"}), 0);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(events[0].hotkey, voice);
}

}  // namespace
