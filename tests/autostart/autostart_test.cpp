/*
 * Checks starting at login on Linux desktops, which works through a .desktop file in the autostart
 * folder of the user's configuration. The first test covers only the quoting of the Exec line; the
 * others write and read real files. They point XDG_CONFIG_HOME at a temporary folder before
 * creating the autostart object, so the user's own configuration stays untouched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/autostart/autostart.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DesktopExecLine, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(platform::desktop_exec_line("/usr/bin/zintra", {"--background"}), "/usr/bin/zintra --background");
    EXPECT_EQ(platform::desktop_exec_line("/opt/My Apps/zintra", {"--background"}),
              "\"/opt/My Apps/zintra\" --background");
    // Inside the quotes the dollar sign, double quote, backtick and backslash each get a backslash
    // in front.
    EXPECT_EQ(platform::desktop_exec_line("/a/$x\"y`z\\w", {}), "\"/a/\\$x\\\"y\\`z\\\\w\"");
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    EXPECT_EQ(platform::desktop_exec_line("/a/100%", {}), "\"/a/100%%\"");
}

TEST(XdgAutostart, EnableWritesAnEntryWithTheBackgroundArgumentAndDisableRemovesIt)
{
    temporary_folder::TemporaryFolder config{"zintra-autostart"};
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    auto autostart = platform::xdg_autostart({"com.zintra.app", "Zintra", "/usr/bin/zintra", {"--background"}});

    auto before = autostart->is_enabled();
    ASSERT_TRUE(before);
    EXPECT_FALSE(*before);

    ASSERT_TRUE(autostart->enable());
    auto entry = config.path() / "autostart" / "com.zintra.app.desktop";
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    // The line breaks on both sides make sure the whole line matches, with nothing after the
    // argument.
    EXPECT_NE(text.str().find("\nExec=/usr/bin/zintra --background\n"), std::string::npos) << text.str();
    EXPECT_TRUE(text.str().starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->enable()) << "enabling twice is harmless";

    ASSERT_TRUE(autostart->disable());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->disable()) << "disabling what is off is harmless";
}

TEST(XdgAutostart, AnEntryTheUserSwitchedOffCountsAsOff)
{
    temporary_folder::TemporaryFolder config{"zintra-autostart"};
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    fs::create_directories(config.path() / "autostart");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before it is read. With Hidden=true the entry counts as off although its file exists.
    std::ofstream(config.path() / "autostart" / "com.zintra.app.desktop")
        << "[Desktop Entry]\nExec=zintra --background\nHidden=true\n";
    auto autostart = platform::xdg_autostart({"com.zintra.app", "Zintra", "/usr/bin/zintra", {"--background"}});
    EXPECT_FALSE(*autostart->is_enabled());
}

}  // namespace
