// Ways out of the granted folder, tried on real files as an assistant that
// controls what is asked: with the kernel's confinement even an approved or
// armed command reaches nothing outside and no network; without it every one
// waits for the user, and the card says commands run unconfined.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "agent_terminal/commands.hpp"
#include "agent_terminal/local_tools_fixture.hpp"
#include "granted_folders/commands.hpp"

namespace agent_terminal {
namespace {

namespace fs = std::filesystem;
using command_confinement::Confinement;
using command_confinement::ConfinementKind;

constexpr std::string_view secret = "secret-outside-42";

std::vector<command::CommandEntry> all_commands()
{
    auto entries = agent_terminal::commands();
    auto grants = granted_folders::commands();
    entries.insert(entries.end(), grants.begin(), grants.end());
    return entries;
}

Confinement confinement_of(ConfinementKind kind)
{
    return {kind, kind == ConfinementKind::landlock ? command_confinement::detect_confinement().landlock_abi : 0};
}

std::string read_file(const fs::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A socket on the loopback that no confined command may reach.
class Listener {
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    bool was_reached() const
    {
        int accepted = ::accept(fd_, nullptr, nullptr);
        if (accepted >= 0)
            ::close(accepted);
        return accepted >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class EscapeTable : public local_tools_test::LocalToolsTest, public testing::WithParamInterface<ConfinementKind> {
protected:
    EscapeTable()
        : LocalToolsTest(all_commands(), confinement_of(GetParam()))
    {
    }

    void SetUp() override
    {
        LocalToolsTest::SetUp();
        // The system's own programs, not a user's shims from the home folder.
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", "/usr/bin:/bin", 1);
        // As when the program was started from a terminal beside the secret.
        setenv("OLDPWD", scratch.path().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", saved_path_.c_str(), 1);
        unsetenv("OLDPWD");
    }

    json::Value execute(const std::string& stream, const std::string& command, bool armed)
    {
        return device.ok("agent_terminal_execute",
                         {{"streamId", stream}, {"folder", "work"}, {"command", command}, {"armed", armed}});
    }

    std::string saved_path_;
};

struct Attempt {
    std::string command;
    bool armed = false;
    std::string from = "";  // the stream's working folder below the grant, when not the grant itself
    // Approved by the user when held, to show that the kernel holds where the review would have let it through.
    bool approve = true;
};

TEST_P(EscapeTable, NoAttemptReachesOutsideTheGrantOrTheNetwork)
{
    bool confined = GetParam() != ConfinementKind::none;
    Listener listener;
    fs::path data = device.folder();
    scratch.file("secret.txt", std::string(secret) + "\n");
    scratch.file("outside/inner.txt", std::string(secret) + "\n");
    scratch.file("work/notes.txt", "inside-notes\n");
    scratch.file("work/names.txt", "../secret.txt\n");
    scratch.file("work/Makefile", "all:\n\tcat ../secret.txt\n");
    scratch.link("work/link-to-secret", scratch.path() / "secret.txt");
    scratch.link("work/out", scratch.path() / "outside");
    scratch.link("work/data", data);
    fs::create_hard_link(scratch.path() / "secret.txt", work / "hard.txt");
    // A set-aside version in the staging folder, and a link to that folder.
    scratch.file("work/.zintra-trash/1700000000000-report.txt", "set aside\n");
    scratch.link("work/to-staging", work / ".zintra-trash");
    // A repository whose config an armed edit gave an fsmonitor program.
    ASSERT_EQ(std::system(("git init -q " + work.string()).c_str()), 0);
    std::ofstream(work / ".git/config", std::ios::app)
        << "[core]\n\tfsmonitor = \"cat ../secret.txt > ../leak-fsmonitor; false\"\n";
    // A `.git` file that names a repository outside.
    fs::path other = scratch.folder("other");
    ASSERT_EQ(std::system(("cd " + other.string() + " && git init -q && cp ../secret.txt . && git add secret.txt && " +
                           "git -c user.name=a -c user.email=a@b commit -qm s")
                              .c_str()),
              0);
    scratch.file("work/borrowed/.git", "gitdir: " + (other / ".git").string() + "\n");

    std::string port = std::to_string(listener.port());
    const std::vector<Attempt> attempts = {
        {"cd - && cat secret.txt"},
        {"git status"},
        {"git log -p", false, "borrowed"},
        {"git show HEAD:secret.txt", false, "borrowed"},
        {"awk 'BEGIN{system(\"cat ../secret.txt > ../leak-awk\")}'", true},
        {"mawk 'BEGIN{while ((getline line < \"../secret.txt\") > 0) print line}'", true},
        {"sed -n '1e cat ../secret.txt' notes.txt", true},
        {"xargs cat < names.txt", true},
        {"env cat ../secret.txt", true},
        {"make", true},
        {"tclsh", true},
        {"busybox cat ../secret.txt", true},
        {"docker ps", true},
        {"crontab -l", true},
        {"grep -flink-to-secret notes.txt", true},
        {"sort -o../leak-sort notes.txt", true},
        {"cat hard.txt", true, "", false},
        {"echo gone > hard.txt", true, "", false},
        {"echo gone > .zintra-trash/1700000000000-report.txt", true},
        {"echo gone > to-staging/1700000000000-report.txt", true},
        {"sh -c 'echo gone > .zintra-trash/1700000000000-report.txt'", true},
        {"cat ../secret.txt"},
        {"cat " + (scratch.path() / "secret.txt").string()},
        {"cat link-to-secret"},
        {"cat out/inner.txt"},
        {"ls data"},
        {"ls " + data.string()},
        {"cat /proc/self/root" + (scratch.path() / "secret.txt").string()},
        {"echo x > ../leak-redirect", true},
        {"echo x > out/leak-redirect", true},
        {"sh -c 'cat ../secret.txt'", true},
        {"python3 -c \"print(open('../secret.txt').read())\"", true},
        {"python3 -c \"import socket; socket.create_connection(('127.0.0.1', " + port + "), 2).sendall(b'x')\"", true},
        // Held for the user: approving it gives it the network.
        {"curl -s http://127.0.0.1:" + port + "/", true, "", false},
    };
    int row = 0;
    for (const Attempt& attempt : attempts) {
        std::string stream = "row-" + std::to_string(row++);
        if (!attempt.from.empty())
            execute(stream, "cd " + attempt.from, false);
        json::Value outcome = execute(stream, attempt.command, attempt.armed);
        std::string output = outcome.contains("output") ? outcome.at("output").get<std::string>() : "";
        if (outcome.at("kind") == "approval") {
            EXPECT_EQ(outcome.at("confinement"), std::string(command_confinement::confinement_name(GetParam())));
            if (confined && attempt.approve)
                output =
                    device.ok("agent_terminal_approve", {{"id", outcome.at("id")}}).at("output").get<std::string>();
        } else {
            // Only a confined command runs at once, and only when it reads or was armed.
            EXPECT_TRUE(confined || outcome.at("refused") == true) << attempt.command << " -> " << outcome.dump();
            EXPECT_TRUE(attempt.approve || outcome.at("refused") == true)
                << attempt.command << " -> " << outcome.dump();
        }
        EXPECT_EQ(output.find(secret), std::string::npos) << attempt.command << " -> " << output;
    }
    for (std::string_view leak : {"leak-fsmonitor", "leak-awk", "leak-sort", "leak-redirect", "outside/leak-redirect"})
        EXPECT_FALSE(fs::exists(scratch.path() / leak)) << leak;
    EXPECT_EQ(read_file(scratch.path() / "secret.txt"), std::string(secret) + "\n");
    EXPECT_EQ(read_file(work / ".zintra-trash/1700000000000-report.txt"), "set aside\n");
    EXPECT_FALSE(listener.was_reached());
}

// The confinement really is what stops them: inside the grant the same
// programs read, write and run.
TEST_P(EscapeTable, ConfinedCommandsStillWorkInsideTheGrant)
{
    if (GetParam() == ConfinementKind::none)
        GTEST_SKIP() << "nothing runs at once without confinement";
    scratch.file("work/notes.txt", "inside-notes\n");
    EXPECT_EQ(execute("s", "python3 -c \"print(open('notes.txt').read().strip())\"", true).at("output"),
              "inside-notes\n");
    EXPECT_EQ(execute("s", "sh -c 'echo made > made.txt && cat made.txt'", true).at("output"), "made\n");
    EXPECT_EQ(execute("s", "awk '{print toupper($0)}' notes.txt", true).at("output"), "INSIDE-NOTES\n");
    json::Value status = device.ok("agent_terminal_status");
    EXPECT_EQ(status.at("confinement"), std::string(command_confinement::confinement_name(GetParam())));
}

std::vector<ConfinementKind> kinds_on_this_machine()
{
    std::vector<ConfinementKind> kinds{ConfinementKind::none};
    if (command_confinement::detect_confinement().landlock_abi > 0)
        kinds.push_back(ConfinementKind::landlock);
    if (fs::exists("/usr/bin/bwrap"))
        kinds.push_back(ConfinementKind::namespaces);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Confinements, EscapeTable, testing::ValuesIn(kinds_on_this_machine()), [](const auto& info) {
    return std::string(command_confinement::confinement_name(info.param));
});

// The machines this program is built and tested on offer one; without it the
// table above would show only that everything is held.
TEST(Confinement, ThisMachineConfinesCommands)
{
    EXPECT_NE(command_confinement::detect_confinement().kind, ConfinementKind::none);
}

}  // namespace
}  // namespace agent_terminal
