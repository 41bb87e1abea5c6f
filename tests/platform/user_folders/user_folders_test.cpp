/*
 * Checks how user_folder() finds the downloads and documents folders, and that it answers "unknown
 * path" when there is no such directory. The tests share one configuration folder and the
 * process's environment, but each has a home of its own. Files and HOME are changed first and
 * GLib's cache reloaded after, so that the next lookup sees the new state.
 */
#include "platform/user_folders/user_folders.hpp"
#include "temporary_folder/temporary_folder.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::user_folder;
using platform::UserFolder;

// GLib reads its configuration folder once per process, so every test of this
// process shares one; each test rewrites user-dirs.dirs and reloads it.
const fs::path& process_root()
{
    // Removed at exit, with whatever the tests left in it.
    static const temporary_folder::TemporaryFolder root("zintra-user-folders");
    // The initializer runs once, on the first call. SetUp() makes that call before it reloads
    // GLib's cache, so XDG_CONFIG_HOME is already set by then.
    [[maybe_unused]] static const bool configured = [] {
        fs::create_directories(root / "config");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        return true;
    }();
    return root.path();
}

class UserFolders : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = process_root();
        // A home named after the test keeps one test's folders from satisfying another.
        home_ = root_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        // A file left by the previous test would still name that test's folders.
        fs::remove(root_ / "config" / "user-dirs.dirs");
        g_reload_user_special_dirs_cache();
    }
    void TearDown() override { fs::remove_all(home_); }

    void configure(const std::string& lines)
    {
        // The temporary stream closes at the end of this statement, so the lines are on disk
        // before the reload reads them.
        std::ofstream(root_ / "config" / "user-dirs.dirs") << lines;
        g_reload_user_special_dirs_cache();
    }

    fs::path root_, home_;
};

TEST_F(UserFolders, UsesTheFolderTheDesktopNames)
{
    fs::create_directories(home_ / "Téléchargements");
    configure("XDG_DOWNLOAD_DIR=\"" + (home_ / "Téléchargements").string() + "\"\n");
    EXPECT_EQ(user_folder(UserFolder::downloads), home_ / "Téléchargements");
}

TEST_F(UserFolders, ANamedFolderThatIsMissingIsUnknownAndNotCreated)
{
    // This folder exists to show that a configured but missing folder is not replaced by the
    // conventional one.
    fs::create_directories(home_ / "Downloads");
    configure("XDG_DOWNLOAD_DIR=\"" + (home_ / "Gone").string() + "\"\n");
    EXPECT_EQ(user_folder(UserFolder::downloads), std::unexpected(std::string("unknown path")));
    EXPECT_FALSE(fs::exists(home_ / "Gone"));
}

TEST_F(UserFolders, WithoutConfigurationFallsBackToTheConventionalFolderUnderHome)
{
    fs::create_directories(home_ / "Documents");
    EXPECT_EQ(user_folder(UserFolder::documents), home_ / "Documents");
    EXPECT_EQ(user_folder(UserFolder::downloads), std::unexpected(std::string("unknown path")));
    EXPECT_FALSE(fs::exists(home_ / "Downloads"));
}

TEST_F(UserFolders, AFileWhereTheFolderShouldBeIsUnknown)
{
    std::ofstream(home_ / "Downloads") << "not a folder";
    EXPECT_EQ(user_folder(UserFolder::downloads), std::unexpected(std::string("unknown path")));
}

}  // namespace
