// Commands that take long: their output reaches the card while they run, the
// user can stop them from it, and while they wait no worker is held, so the
// rest of the program keeps answering.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

#include "agent_terminal/commands.hpp"
#include "agent_terminal/local_tools_fixture.hpp"
#include "agent_terminal/processes.hpp"
#include "command/dispatcher.hpp"
#include "granted_folders/commands.hpp"
#include "platform/fake/fake_services.hpp"

namespace agent_terminal {
namespace {

using namespace std::chrono_literals;

// The fixture and the dispatcher below are built from this same table, so a command name means the
// same thing in both tests. The folder grants commands are appended after the terminal commands.
std::vector<command::CommandEntry> all_commands()
{
    auto entries = agent_terminal::commands();
    auto grants = granted_folders::commands();
    entries.insert(entries.end(), grants.begin(), grants.end());
    return entries;
}

using agent_terminal_test::processes_running;

// Waits for a condition that a loaded machine may take a while to reach.
template <class Condition>
bool eventually(Condition condition)
{
    // The condition is tried at least once, and the deadline is looked at after a failed try. A
    // quick machine therefore pays nothing for the 60 seconds; they are spent when the condition
    // stays false.
    auto until = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class LongCommands : public local_tools_test::LocalToolsTest {
protected:
    LongCommands()
        : LocalToolsTest(all_commands())
    {
    }

    // Picks the output events of one command by its id, in the order they were emitted. It reads
    // the event list anew on each call, so it can be polled while the command runs.
    std::vector<json::Value> streamed(const std::string& id)
    {
        std::vector<json::Value> found;
        for (const json::Value& event : device.events().payloads("zintra://agent-command-output"))
            if (event.at("id") == id)
                found.push_back(event);
        return found;
    }
};

TEST_F(LongCommands, AnApprovedCommandStreamsItsOutputAndTheUserCanStopIt)
{
    const std::vector<std::string> sleeper{"sleep", "301.25"};
    // An unarmed command is not run at once. The reply carries an id, and that id is what
    // approving, cancelling and the output events refer to later.
    json::Value held = device.ok("agent_terminal_execute", {{"streamId", "stream-1"},
                                                            {"folder", "work"},
                                                            {"command", "sh -c 'echo started; sleep 301.25'"},
                                                            {"armed", false}});
    ASSERT_EQ(held.at("kind"), "approval") << held.dump();
    std::string id = held.at("id").get<std::string>();
    EXPECT_EQ(device.ok("agent_terminal_cancel", {{"id", id}}), false);  // held, not running yet

    // Approving does not return until the command has ended, so it gets a thread of its own. This
    // thread stays free to watch the output and to cancel.
    auto approved = std::async(std::launch::async, [&] { return device.ok("agent_terminal_approve", {{"id", id}}); });
    ASSERT_TRUE(eventually([&] { return !streamed(id).empty(); }));
    EXPECT_EQ(streamed(id).front().at("text"), "started\n");
    EXPECT_EQ(approved.wait_for(0s), std::future_status::timeout);  // still running when its output arrived

    EXPECT_EQ(device.ok("agent_terminal_cancel", {{"id", id}}), true);
    json::Value ran = approved.get();
    // The first newline is the command's own from echo; a further two set the note apart from the
    // output. There is no exit code, as the command did not end by itself.
    EXPECT_EQ(ran.at("output"), "started\n\n\n[stopped by the user]");
    EXPECT_TRUE(ran.at("exitCode").is_null());
    // The sleep is started by the shell, so stopping has to reach it as well, not just the shell.
    // Its odd duration keeps unrelated sleeps out of the count.
    EXPECT_TRUE(eventually([&] { return processes_running(sleeper) == 0; }));
    EXPECT_EQ(device.ok("agent_terminal_cancel", {{"id", id}}), false);
    EXPECT_EQ(audit_lines("agent_terminal_audit.jsonl").back().at("decision"), "approved");
}

TEST_F(LongCommands, WaitingCommandsHoldNoWorkerAndOtherCommandsAreAnsweredAtOnce)
{
    // Opening a pipe for reading blocks until somebody opens it for writing, so each cat waits for
    // as long as the test wants.
    ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
    // As few workers as the program has on a small machine, fewer than the commands that wait.
    boost::asio::thread_pool workers(4);
    platform::InlineMainThread main_thread;
    command::AppHandle app{nullptr, nullptr, &device.events(), &main_thread, &device.state()};
    command::Dispatcher dispatcher(all_commands(), app, workers);

    std::mutex mutex;
    std::vector<json::Value> answers;
    // The callback runs after the answer is stored and while the mutex is held, so it must not
    // lock that mutex itself.
    auto dispatch = [&](std::string name, json::Value args, std::function<void()> then = nullptr) {
        platform::Invocation invocation{std::move(name), std::move(args), "main",
                                        [&, then](bool ok, platform::Reply reply) {
                                            EXPECT_TRUE(ok);
                                            std::lock_guard lock(mutex);
                                            answers.push_back(json::Value(std::move(reply)));
                                            if (then)
                                                then();
                                        }};
        ASSERT_TRUE(dispatcher.dispatch(invocation));
    };
    json::Value cat_pipe{{"streamId", "stream-1"}, {"folder", "work"}, {"command", "cat pipe"}, {"armed", false}};
    for (int i = 0; i < 8; ++i)
        dispatch("agent_terminal_execute", cat_pipe);
    // With four workers, commands that each held one would stop at four processes, and the count
    // would not reach eight.
    ASSERT_TRUE(eventually([&] { return processes_running({"cat", "pipe"}) == 8; }));

    std::promise<std::chrono::steady_clock::time_point> answered;
    auto asked = std::chrono::steady_clock::now();
    dispatch("agent_terminal_status", json::Value::object(),
             [&] { answered.set_value(std::chrono::steady_clock::now()); });
    EXPECT_LT(answered.get_future().get() - asked, 100ms);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(answers.size(), 1u);  // the eight still wait
    }

    // A writer that comes and goes ends every reader that has the pipe open.
    ASSERT_TRUE(eventually([&] {
        // Without a reader, a non-blocking open for writing fails instead of waiting, so the
        // attempt is repeated. When it succeeds, closing gives the readers end of file. Nine
        // answers are the eight commands and the status.
        int writer = ::open((work / "pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        std::lock_guard lock(mutex);
        return answers.size() == 9;
    }));
    std::lock_guard lock(mutex);
    // Index 0 is the status reply, which came while the others still waited.
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].at("output"), "(no output)");
}

}  // namespace
}  // namespace agent_terminal
