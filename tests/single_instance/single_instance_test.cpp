/*
 * Checks that one process at a time holds an instance folder and that later launches pass their
 * arguments and working directory to it over a Unix socket. Most tests play both sides within one
 * process by calling claim twice: the first call becomes the primary, and the next either hands
 * over or takes its place. Others speak to the socket directly, to show what the listener turns
 * away. The last ones cover the folder's permissions and the message format without any listener.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/single_instance/single_instance.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Handover;

// Collects hand-overs across threads: the handler adds them while the test thread may be waiting
// inside claim or polling list. The list is returned as a copy made under the lock, so the caller
// can read it freely.
class Received {
public:
    void add(Handover handover)
    {
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(handover));
        changed_.notify_all();
    }
    std::vector<Handover> list()
    {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Handover> list_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary{"zintra-instance"};  // removed after the teardown

    void SetUp() override { folder = temporary.path().string(); }

    // Claims the test's folder with a handler that records the hand-over and then answers whether
    // it is accepted. Setting ending makes it refuse while still recording.
    std::expected<platform::InstanceRole, std::string> claim(Handover self)
    {
        return platform::claim_single_instance(folder, self, [this](Handover h) {
            received.add(std::move(h));
            return !ending;
        });
    }

    // Atomic because the test thread sets it while the handler reads it on another.
    std::atomic<bool> ending = false;

    std::string folder;
    Received received;
};

bool is_primary(const platform::InstanceRole& role)
{
    return std::holds_alternative<std::unique_ptr<platform::PrimaryInstance>>(role);
}

TEST_F(SingleInstanceTest, SecondLaunchHandsItsArgumentsAndFolderToTheFirst)
{
    auto first = claim({{"zintra"}, "/home/a"});
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(is_primary(*first));

    // The byte 0xFF is not valid UTF-8 and cannot travel in JSON as it is, so it arrives as the
    // replacement character, the bytes EF BF BD expected below.
    auto second = claim({{"zintra", "--background", "caf\xff"}, "/work"});
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(std::holds_alternative<platform::HandedOver>(*second));

    auto handed = received.list();
    ASSERT_EQ(handed.size(), 1u);  // answered only after the handler ran
    EXPECT_EQ(handed[0].arguments, (std::vector<std::string>{"zintra", "--background", "caf\xEF\xBF\xBD"}));
    EXPECT_EQ(handed[0].working_directory, "/work");
}

TEST_F(SingleInstanceTest, ReleasedOrCrashedInstanceLetsTheNextLaunchRun)
{
    {
        auto first = claim({{"zintra"}, "/"});
        ASSERT_TRUE(first && is_primary(*first));
    }
    // A socket file left behind without a lock holder is stale.
    ASSERT_TRUE(fs::exists(folder + "/instance.lock"));
    // The first instance went out of scope, so the files it left must not block this claim.
    auto next = claim({{"zintra"}, "/"});
    ASSERT_TRUE(next) << next.error();
    EXPECT_TRUE(is_primary(*next));

    // Gives up the claim while the object itself still exists, so the next claim cannot depend on
    // its destruction.
    std::get<0>(*next)->release();
    auto after_release = claim({{"zintra"}, "/"});
    ASSERT_TRUE(after_release) << after_release.error();
    EXPECT_TRUE(is_primary(*after_release));
}

TEST_F(SingleInstanceTest, LaunchDuringTheFirstInstancesEndRunsAfreshOnceItIsGone)
{
    auto first = claim({{"zintra"}, "/"});
    ASSERT_TRUE(first && is_primary(*first));
    ending = true;
    // Waits until the second launch has been heard and refused, then lets go of the folder. The
    // claim below must therefore go on trying after the refusal instead of returning it.
    std::thread ends([&] {
        while (received.list().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::get<0>(*first)->release();
    });

    auto next = claim({{"zintra", "--background"}, "/"});
    // Joined before the assertions, since leaving the test with a joinable thread would terminate
    // the program.
    ends.join();
    ASSERT_TRUE(next) << next.error();
    EXPECT_TRUE(is_primary(*next)) << "a refused hand-over is not the end of the launch";
}

// Connects to the socket without the library's client side, so a test can send what it likes.
// Returns a descriptor the caller must close, or -1 when the connection is refused.
int connect_raw(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(SingleInstanceTest, MalformedHandOverIsIgnored)
{
    auto first = claim({{"zintra"}, "/"});
    ASSERT_TRUE(first && is_primary(*first));
    int fd = connect_raw(folder + "/instance.sock");
    ASSERT_GE(fd, 0);
    // Well-formed JSON with the wrong type for args, so it is the shape that is refused and not
    // the syntax. The size less one leaves out the terminating null.
    const char junk[] = "{\"args\":\"not a list\"}\n";
    ASSERT_EQ(::send(fd, junk, sizeof junk - 1, 0), static_cast<ssize_t>(sizeof junk - 1));
    char reply[8];
    // Zero from recv means the other end closed the connection without sending a byte.
    EXPECT_EQ(::recv(fd, reply, sizeof reply, 0), 0) << "closed without the acceptance";
    ::close(fd);
    EXPECT_TRUE(received.list().empty());

    auto proper = claim({{"zintra"}, "/x"});
    ASSERT_TRUE(proper);
    // One entry, from the proper claim; the junk added none.
    EXPECT_EQ(received.list().size(), 1u) << "the listener keeps serving";
}

TEST_F(SingleInstanceTest, PeerOfAnotherUserIsNotHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto first = claim({{"zintra"}, "/"});
    ASSERT_TRUE(first && is_primary(*first));
    // Open the way so that only the credential check stands between the peer and us.
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder + "/instance.sock").c_str(), 0777);

    // The child acts as the other user and reports by exit code: 10 when it could not change user,
    // 11 when it could not connect, 12 when it got a reply, and 0 when it was turned away. It
    // leaves through _exit, so it runs none of the parent's teardown.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        int fd = connect_raw(folder + "/instance.sock");
        if (fd < 0)
            ::_exit(11);
        std::string message = platform::encode_handover({{"zintra"}, "/"});
        // The listener may close before the message is sent, so a failed send also counts as being
        // turned away. MSG_NOSIGNAL turns the broken pipe into an error instead of a signal that
        // would kill the child.
        if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) < 0)
            ::_exit(0);
        char reply[8];
        ::_exit(::recv(fd, reply, sizeof reply, 0) > 0 ? 12 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the peer must get no acceptance";
    EXPECT_TRUE(received.list().empty());
}

TEST(InstanceFolder, IsPrivateToTheUser)
{
    temporary_folder::TemporaryFolder temporary{"zintra-runtime"};
    std::string runtime = temporary.path().string();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    auto folder = platform::instance_folder("com.zintra.test");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, runtime + "/com.zintra.test");
    struct stat info { };
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(folder->c_str(), 0777);
    // A folder that already exists with wider permissions is refused, not quietly narrowed.
    auto open = platform::instance_folder("com.zintra.test");
    ASSERT_FALSE(open);
    EXPECT_NE(open.error().find("open to other users"), std::string::npos);
}

TEST(HandoverMessage, RoundTripsAndRefusesWrongShapes)
{
    Handover handover{{"a", "b c", "\"q\""}, "/d"};
    std::string line = platform::encode_handover(handover);
    ASSERT_TRUE(line.ends_with("\n"));
    // The newline ends the message on the socket and is not part of what the decoder takes.
    line.pop_back();
    auto decoded = platform::decode_handover(line);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->arguments, handover.arguments);
    EXPECT_EQ(decoded->working_directory, "/d");
    // In turn: empty text, no object, a number among the arguments, a missing cwd and a missing
    // args.
    for (const char* bad : {"", "[]", "{\"args\":[1],\"cwd\":\"/\"}", "{\"args\":[]}", "{\"cwd\":\"/\"}"})
        EXPECT_FALSE(platform::decode_handover(bad)) << bad;
}

TEST(HandoverMessage, IsReadByTheStrictReaderWithItsLimits)
{
    // Column 16 is the last hex digit of the escape, counting the opening brace as column 1.
    EXPECT_EQ(platform::decode_handover(R"({"args":["\uDC00"],"cwd":"/"})").error(),
              "the hand-over is not JSON: lone leading surrogate in hex escape at line 1 column 16");
    // The object is the first level, so 127 arrays inside it reach level 128. The text before them
    // is 25 characters long, which puts the bracket that goes too deep at column 25 + 127 = 152.
    std::string deep = R"({"args":[],"cwd":"/","x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_EQ(platform::decode_handover(deep).error(),
              "the hand-over is not JSON: recursion limit exceeded at line 1 column 152");
    // The object ends at column 21 and the space is skipped, so the x at column 23 is the first
    // thing refused.
    EXPECT_EQ(platform::decode_handover(R"({"args":[],"cwd":"/"} x)").error(),
              "the hand-over is not JSON: trailing characters at line 1 column 23");
}

}  // namespace
