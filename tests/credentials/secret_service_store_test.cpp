// Runs the Secret Service store against a real gnome-keyring on a private
// session bus. Skipped where the keyring daemon is not installed.
#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/secret_service_open.hpp"
#include "temporary_folder/temporary_folder.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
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
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
        start_bus(activation());
        if (!activation() && with_keyring())
            start_keyring();
    }

    // Whether the bus may start the keyring daemon on demand instead of the test starting it.
    virtual bool activation() const { return false; }
    // Whether the test starts the keyring daemon itself.
    virtual bool with_keyring() const { return true; }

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
        // GLib's shared session connection ends the process with SIGTERM when
        // its bus goes away; here the bus going away is the test's own doing.
        if (bus_pid_ > 0)
            if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_set_exit_on_close(session, FALSE);
                g_object_unref(session);
            }
        if (keyring_pid_ < 0 && bus_pid_ > 0 && activation())
            keyring_pid_ = secret_service_owner();  // started by activation
        stop(keyring_pid_);
        stop(bus_pid_);
    }

    // Ends a daemon and waits until it is gone, so that it is not still removing its
    // sockets while the test removes its folder. An activated daemon is not our child,
    // so waitpid cannot wait for it: poll until the pid no longer exists.
    static void stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGCONT);  // a stopped daemon only acts on SIGTERM once it runs again
        if (::waitpid(pid, nullptr, 0) == pid)
            return;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Stops the keyring and waits until all of it has stopped: a thread still
    // running just after the signal could answer a call sent after it.
    void stop_answering()
    {
        ASSERT_EQ(::kill(keyring_pid_, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(keyring_pid_, &status, WUNTRACED), keyring_pid_);
        ASSERT_TRUE(WIFSTOPPED(status));
    }

    temporary_folder::TemporaryFolder temporary_{"zintra-keyring"};  // removed after the daemons have stopped
    std::filesystem::path home_ = temporary_.path();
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
        "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/aliases/default']\" >/dev/null "
        "2>&1");

    auto value = (*store)->get("com.zintra.app", "local_vault_key");
    ASSERT_FALSE(value) << "a locked keyring answered " << (value->has_value() ? **value : "no entry");
    EXPECT_FALSE((*store)->remove("com.zintra.app", "local_vault_key"));
}

// The time-out error, never "no entry", and no later than a little after the limit.
template <typename Operation>
void expect_no_answer(Operation operation)
{
    auto started = std::chrono::steady_clock::now();
    auto outcome = operation();
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(outcome) << "a keyring that does not answer gave an answer";
    EXPECT_TRUE(outcome.error().starts_with("The credential store did not answer within 500 milliseconds"))
        << outcome.error();
    EXPECT_LT(waited, std::chrono::seconds(3));
}

constexpr std::chrono::milliseconds short_limit{500};

// The keyring stops answering after the store is open, as it does while it
// waits on a prompt that nobody can answer.
TEST_F(SecretServiceStoreTest, KeyringThatStopsAnsweringFailsAfterTheTimeLimit)
{
    auto store = platform::credentials::open_secret_service_store(short_limit);
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE((*store)->set("com.zintra.app", "local_vault_key", "kept"));
    stop_answering();

    expect_no_answer([&] { return (*store)->get("com.zintra.app", "local_vault_key"); });
    expect_no_answer([&] { return (*store)->get("com.zintra.app", "backend_user_id"); });
    expect_no_answer([&] { return (*store)->set("com.zintra.app", "local_vault_key", "changed"); });
    expect_no_answer([&] { return (*store)->remove("com.zintra.app", "local_vault_key"); });

    // Once it answers again, so does the store. The keyring first works off
    // the calls that timed out, which on a busy machine can outlast the limit
    // of the first calls after it; calls sent before may still land, so the
    // value is one of the two written.
    ASSERT_EQ(::kill(keyring_pid_, SIGCONT), 0);
    auto value = (*store)->get("com.zintra.app", "local_vault_key");
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !value && value.error().starts_with("The credential store did not answer") &&
         std::chrono::steady_clock::now() < deadline;)
        value = (*store)->get("com.zintra.app", "local_vault_key");
    ASSERT_TRUE(value) << value.error();
    ASSERT_TRUE(value->has_value());
    EXPECT_TRUE(**value == "kept" || **value == "changed") << **value;
}

// Owns the Secret Service's name on the bus and never replies to anything.
class SilentServiceTest : public SecretServiceStoreTest {
protected:
    bool with_keyring() const override { return false; }

    void SetUp() override
    {
        SecretServiceStoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GError* error = nullptr;
        silent_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(silent_, nullptr) << error->message;
        g_dbus_connection_add_filter(silent_, &swallow_calls, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            silent_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        ASSERT_NE(reply, nullptr) << error->message;
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        ASSERT_EQ(answer, 1u) << "the name org.freedesktop.secrets was not ours";
    }

    void TearDown() override
    {
        if (silent_) {
            g_dbus_connection_close_sync(silent_, nullptr, nullptr);
            g_object_unref(silent_);
        }
        SecretServiceStoreTest::TearDown();
    }

    static GDBusMessage* swallow_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* silent_ = nullptr;
};

TEST_F(SilentServiceTest, OpeningFailsAfterTheTimeLimit)
{
    expect_no_answer([] { return platform::credentials::open_secret_service_store(short_limit); });
}

// A service that exists but does not answer may hold the user's secrets: the
// user's store must not swap in an empty file store (and with it a new vault
// key), but fail until the service answers, and then use it.
TEST_F(SilentServiceTest, UserStoreWaitsForTheServiceInsteadOfFallingBack)
{
    testing::internal::CaptureStderr();
    auto store = platform::credentials::open_user_credential_store_within(short_limit);
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warning.starts_with("Warning: the Secret Service did not answer")) << warning;

    expect_no_answer([&] { return store->get("com.zintra.app", "local_vault_key"); });
    expect_no_answer([&] { return store->set("com.zintra.app", "local_vault_key", "new"); });
    EXPECT_FALSE(std::filesystem::exists(platform::credentials::default_credential_file()));

    g_dbus_connection_close_sync(silent_, nullptr, nullptr);
    start_keyring();
    ASSERT_TRUE(store->set("com.zintra.app", "backend_user_id", "u1"));
    EXPECT_EQ(*store->get("com.zintra.app", "backend_user_id"), "u1");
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
