// Runs the Secret Service store against a real gnome-keyring on a private
// session bus. Skipped where the keyring daemon is not installed.
#include "platform/credentials/credential_store.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

class SecretServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run("for c in gnome-keyring-daemon dbus-daemon gdbus; do command -v $c >/dev/null || echo $c; done")
                 .empty())
            GTEST_SKIP() << "gnome-keyring-daemon, dbus-daemon or gdbus is not installed";
        char pattern[] = "/tmp/zintra-keyring-XXXXXX";
        home_ = mkdtemp(pattern);
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
        start_bus(activation());
        if (!activation())
            start_keyring();
    }

    // Whether the bus may start the keyring daemon on demand instead of the test starting it.
    virtual bool activation() const { return false; }

    // A private session bus; without activation no daemon can be started on
    // demand behind the test's back.
    void start_bus(bool allow_activation)
    {
        std::string config = "--session";
        if (!allow_activation) {
            auto file = home_ / "bus.conf";
            std::FILE* out = std::fopen(file.c_str(), "w");
            ASSERT_NE(out, nullptr);
            std::fputs("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>",
                       out);
            std::fclose(out);
            config = "--config-file=" + file.string();
        }
        std::string bus = run("dbus-daemon " + config + " --fork --print-address=1 --print-pid=1 2>/dev/null");
        auto newline = bus.find('\n');
        ASSERT_NE(newline, std::string::npos) << "no session bus: " << bus;
        bus_pid_ = std::stoi(bus.substr(newline + 1));
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.substr(0, newline).c_str(), 1);
    }

    // The pid of whoever owns the Secret Service name, -1 when nobody does.
    static pid_t secret_service_owner()
    {
        std::string reply = run("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                                "--method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets "
                                "2>/dev/null");
        auto digits = reply.find_first_of("0123456789");
        return digits == std::string::npos ? -1 : static_cast<pid_t>(std::stol(reply.substr(digits)));
    }

    // The login keyring is created, unlocked with the password on standard
    // input and made the default. Kept in the foreground so that we own its pid.
    void start_keyring()
    {
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("gnome-keyring-daemon"), const_cast<char*>("--foreground"),
                        const_cast<char*>("--unlock"), const_cast<char*>("--components=secrets"), nullptr};
        int spawned = posix_spawnp(&keyring_pid_, "gnome-keyring-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ASSERT_EQ(spawned, 0);
        ASSERT_EQ(::write(input[1], "pw", 2), 2);
        ::close(input[1]);

        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (run("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                   "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null")
                   .find("true") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keyring daemon did not come up";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void TearDown() override
    {
        if (keyring_pid_ < 0 && bus_pid_ > 0)
            keyring_pid_ = secret_service_owner();  // started by activation
        stop(keyring_pid_);
        stop(bus_pid_);
        if (!home_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(home_, ignored);
        }
    }

    // Ends a daemon and waits until it is gone, so that it is not still removing its
    // sockets while the test removes its folder. An activated daemon is not our child,
    // so waitpid cannot wait for it: poll until the pid no longer exists.
    static void stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        if (::waitpid(pid, nullptr, 0) == pid)
            return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::filesystem::path home_;
    pid_t bus_pid_ = -1;
    pid_t keyring_pid_ = -1;
};

TEST_F(SecretServiceStoreTest, StoresReadsAndDeletesEntries)
{
    auto store = platform::credentials::open_secret_service_store();
    ASSERT_TRUE(store) << store.error();
    auto& secrets = **store;
    EXPECT_EQ(*secrets.get("com.zintra.app", "local_vault_key"), std::nullopt);
    EXPECT_TRUE(secrets.remove("com.zintra.app", "local_vault_key"));

    ASSERT_TRUE(secrets.set("com.zintra.app", "local_vault_key", "first"));
    ASSERT_TRUE(secrets.set("com.zintra.app", "local_vault_key", "second"));
    ASSERT_TRUE(secrets.set("com.zintra.app", "backend_user_id", "u1"));
    EXPECT_EQ(*secrets.get("com.zintra.app", "local_vault_key"), "second");
    EXPECT_EQ(*secrets.get("other.app", "local_vault_key"), std::nullopt);

    ASSERT_TRUE(secrets.remove("com.zintra.app", "local_vault_key"));
    EXPECT_EQ(*secrets.get("com.zintra.app", "local_vault_key"), std::nullopt);
    EXPECT_EQ(*secrets.get("com.zintra.app", "backend_user_id"), "u1");
}

TEST_F(SecretServiceStoreTest, LockedKeyringIsAnErrorNotAMissingEntry)
{
    auto store = platform::credentials::open_secret_service_store();
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->set("com.zintra.app", "local_vault_key", "kept"));
    run("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
        "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/aliases/default']\" >/dev/null 2>&1");

    auto value = (*store)->get("com.zintra.app", "local_vault_key");
    ASSERT_FALSE(value) << "a locked keyring answered " << (value->has_value() ? **value : "no entry");
    EXPECT_FALSE((*store)->remove("com.zintra.app", "local_vault_key"));
}

class ActivatedKeyringTest : public SecretServiceStoreTest {
protected:
    bool activation() const override { return true; }
};

TEST_F(ActivatedKeyringTest, WithoutADefaultCollectionItIsNotUsed)
{
    // The bus starts gnome-keyring on demand; it answers but has no login keyring.
    auto store = platform::credentials::open_secret_service_store();
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), "the Secret Service has no default collection");
}

}  // namespace
