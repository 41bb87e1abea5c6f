#include "platform/credentials/credential_store.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test runs in a process of its own under CTest, so the environment set
// here reaches GLib before it caches the data folder.
class UserCredentialStore : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-user-credentials"};  // removed after the teardown

    void SetUp() override
    {
        home_ = temporary_.path();
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
    }

    // Opens the user's store and checks that it is the private file, announced once.
    void expect_file_store_with_one_warning(const std::string& reason)
    {
        ASSERT_EQ(platform::credentials::default_credential_file(), home_ / "com.zintra.app" / "credentials.json");
        testing::internal::CaptureStderr();
        auto store = platform::credentials::open_user_credential_store();
        std::string warning = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(warning.starts_with("Warning: no Secret Service answered (" + reason)) << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
        ASSERT_TRUE(store->set("com.zintra.app", "backend_user_id", "u1"));
        EXPECT_TRUE(std::filesystem::exists(home_ / "com.zintra.app" / "credentials.json"));
        EXPECT_EQ(*store->get("com.zintra.app", "backend_user_id"), "u1");
    }

    std::filesystem::path home_;
};

TEST_F(UserCredentialStore, FallsBackToThePrivateFileWithOneWarning)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_ / "no-bus").string()).c_str(), 1);
    unsetenv("DISPLAY");
    expect_file_store_with_one_warning("");
}

// Asking GLib for a session bus where none runs would start one on demand
// (through dbus-launch, which brings up a keyring whose prompts nobody sees).
// A dbus-launch of our own on the PATH tells whether anyone tried.
TEST_F(UserCredentialStore, WithoutASessionBusStartsNothing)
{
    auto runtime = home_ / "run";
    auto tools = home_ / "bin";
    auto launched = home_ / "dbus-launch-was-run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(tools);
    std::ofstream(tools / "dbus-launch") << "#!/bin/sh\ntouch '" << launched.string() << "'\nexit 1\n";
    std::filesystem::permissions(tools / "dbus-launch", std::filesystem::perms::owner_all);

    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("DISPLAY", ":0", 1);  // GLib only autolaunches with a display
    const char* path = std::getenv("PATH");
    setenv("PATH", (tools.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

    expect_file_store_with_one_warning("no session bus is running");
    EXPECT_FALSE(std::filesystem::exists(launched)) << "a session bus was started on demand";
}

}  // namespace
