#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_proc.hpp"
#include "focus_monitor/process_info.hpp"

namespace {

using namespace std::string_literals;

TEST(ProcessNameTest, TakesTheExecutableThenTheCommandLineThenTheShortName)
{
    focus_monitor_test::FakeProc proc;
    struct Case {
        std::uint32_t pid;
        std::string exe, cmdline, comm;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases{
        {10, "/usr/lib/firefox/firefox", "/usr/lib/firefox/firefox\0-P\0"s, "firefox", "firefox"},
        {11, "/opt/Steam/steam (deleted)", "", "", "steam"},
        {12, "", "/usr/bin/python3\0/home/u/app.py\0"s, "python3", "python3"},
        {13, "", "discord\0--flag\0"s, "Discord", "discord"},
        {14, "", "", "kworker/0:1", "kworker/0:1"},
        {15, "", "", "", std::nullopt},
        {16, "/usr/bin/caf\xc3", "", "", "caf\xef\xbf\xbd"},
    };
    for (const Case& c : cases)
        proc.add(c.pid, c.exe, c.cmdline, c.comm);
    for (const Case& c : cases)
        EXPECT_EQ(focus_monitor::process_name(c.pid, proc.root()), c.name) << c.pid;
    EXPECT_EQ(focus_monitor::process_name(99, proc.root()), std::nullopt) << "a process that is gone";
}

TEST(ProcessNameTest, ReadsTheRealProcFileSystem)
{
    auto own = focus_monitor::process_name(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, "test_focus_monitor");
}

}  // namespace

namespace {

TEST(ProcessRightsTest, OnlyAProcessWhoseEffectiveUserIsRootCountsAsAdministrator)
{
    auto own = focus_monitor::process_runs_as_root(static_cast<std::uint32_t>(::getpid()));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, ::geteuid() == 0);
    EXPECT_EQ(focus_monitor::process_runs_as_root(0xFFFFFFF0u), std::nullopt) << "no such process";

    focus_monitor_test::FakeProc proc;
    struct Case {
        std::uint32_t pid;
        const char* status;
        std::optional<bool> root;
    };
    const Case cases[] = {
        {1, "Name:\tsetuid-tool\nUid:\t1000\t0\t0\t0\n", true},
        {2, "Name:\tdropped\nUid:\t0\t1000\t1000\t1000\n", false},
        {3, "Name:\tbroken\nUid:\tx\n", std::nullopt},
        {4, "Name:\tno ids\n", std::nullopt},
    };
    for (const Case& c : cases) {
        proc.add(c.pid, "", "", "");
        std::ofstream(proc.root() / std::to_string(c.pid) / "status") << c.status;
        EXPECT_EQ(focus_monitor::process_runs_as_root(c.pid, proc.root()), c.root) << c.status;
    }
}

}  // namespace
