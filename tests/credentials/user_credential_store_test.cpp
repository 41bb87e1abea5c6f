#include "platform/credentials/credential_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Each test runs in a process of its own under CTest, so the environment set
// here reaches GLib before it caches the data folder.
TEST(UserCredentialStore, FallsBackToThePrivateFileWithOneWarning)
{
    char pattern[] = "/tmp/zintra-user-credentials-XXXXXX";
    std::filesystem::path home = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    unsetenv("DISPLAY");

    ASSERT_EQ(platform::credentials::default_credential_file(), home / "com.zintra.app" / "credentials.json");
    testing::internal::CaptureStderr();
    auto store = platform::credentials::open_user_credential_store();
    std::string warning = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(warning.starts_with("Warning: no Secret Service answered")) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    ASSERT_TRUE(store->set("com.zintra.app", "backend_user_id", "u1"));
    EXPECT_TRUE(std::filesystem::exists(home / "com.zintra.app" / "credentials.json"));
    EXPECT_EQ(*store->get("com.zintra.app", "backend_user_id"), "u1");
    std::filesystem::remove_all(home);
}

}  // namespace
