// Real bash shells on real ptys: what the page sends reaches the program inside, what
// the program writes reaches the page, and a pane's processes never outlive it.
#include "terminal/commands.hpp"
#include "terminal/pane.hpp"
#include "terminal/session.hpp"

#include "base64/base64.hpp"
#include "devices/temporary_home.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "fake_sockets/fake_sockets.hpp"
#include "platform/file_dialog/fake_file_dialogs.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fake_sockets::wait_for;
using terminal::Terminals;

// The one event name all panes share. Payloads are told apart by their paneId and kind.
const std::string terminal_event = "zintra://terminal";

// Skips bash's startup files, so the machine's own configuration cannot change prompts or output.
// The interval is short enough for a command of 0.6 seconds to span several activity checks.
terminal::TerminalSettings bash_settings(std::vector<std::string> shells = {"/bin/bash"})
{
    terminal::TerminalSettings settings;
    settings.shells = [shells] { return shells; };
    settings.shell_arguments = {"--norc", "--noprofile"};
    settings.activity_interval = 100ms;
    settings.hang_up_grace = 300ms;
    return settings;
}

// Signal 0 delivers nothing and only asks whether the id exists. A process that has ended but was
// not yet waited for by its parent still counts as existing.
bool process_exists(pid_t pid) { return kill(pid, 0) == 0; }

// Reads a number the shell wrote to a file once it is complete (ends with a line).
std::optional<pid_t> read_pid(const std::filesystem::path& file)
{
    // A file that does not exist yet leaves the text empty, which gives nullopt just as a
    // half-written one does, so callers can poll from the start.
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The shell's redirection creates the file before echo writes to it, so an empty file is a
    // normal state. Without the final newline the number might still be cut short.
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    return static_cast<pid_t>(std::stol(text));
}

// Gives each test its own runtime, registry of panes and temporary folder. Tests act on the panes
// directly or through run(), and read the results back from the events recorded in events_. Since
// shells answer in their own time, most expectations on output are polled with wait_for.
class TerminalTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The panes go first, while the runtime that serves them is still running.
        terminals_.reset();
        runtime_->stop();
    }

    Terminals& terminals() { return *terminals_; }

    // A failed ASSERT here returns from this helper only, so the calling test carries on after it.
    void open(const std::string& pane, platform::PtySize size = {80, 24}, const std::string& folder = "")
    {
        auto opened = terminals_->open_pane(events_, "main", pane, folder, size);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(*opened, "/bin/bash");
    }

    // Sends the text as keystrokes: a command runs only if the text ends with its own newline.
    void type(const std::string& pane, const std::string& text)
    {
        auto written = terminals_->write_pane(pane, text);
        ASSERT_TRUE(written) << written.error();
    }

    // Keeps the order in which the events were recorded, which output_of and the checks on the
    // last event rely on.
    std::vector<json::Value> events_of(const std::string& pane) const
    {
        std::vector<json::Value> found;
        for (auto& payload : events_.payloads(terminal_event))
            if (payload["paneId"] == pane)
                found.push_back(std::move(payload));
        return found;
    }

    // Everything the pane's shell wrote, as the page would put it together.
    std::string output_of(const std::string& pane) const
    {
        // Each event carries a complete padded base64 text, so each is decoded by itself and the
        // bytes are joined afterwards. Joining the encoded texts first would leave padding in the
        // middle.
        std::string output;
        for (const auto& event : events_of(pane))
            if (event["kind"] == "output")
                output += base64::decode(event["data"].get<std::string>(), base64::standard_padded).value();
        return output;
    }

    bool output_contains(const std::string& pane, const std::string& text) const
    {
        return output_of(pane).find(text) != std::string::npos;
    }

    // Runs one of the module's commands as the page of `window` calls it.
    std::expected<json::Value, std::string> run(const std::string& name, json::Value args,
                                                const std::string& window = "main")
    {
        command::ManagedState state;
        // The fixture keeps ownership of the registry. The empty deleter lets the state hold it as
        // a shared pointer without destroying it when this call's state goes away.
        state.manage(std::shared_ptr<Terminals>(terminals_.get(), [](Terminals*) {}));
        command::AppHandle app{.events = &events_, .state = &state};
        for (const auto& entry : terminal::commands())
            if (entry.name == name) {
                // Turns the command's reply into a plain value or its error text, so that tests
                // can compare it directly.
                auto reply = entry.run({name, args, window, app});
                return reply ? std::expected<json::Value, std::string>(json::Value(std::move(*reply)))
                             : std::unexpected(reply.error());
            }
        return std::unexpected("no such command " + name);
    }

    // Answers nullopt until the shell's exit has been reported, which makes it usable as a wait
    // condition.
    std::optional<json::Value> exit_of(const std::string& pane) const
    {
        for (const auto& event : events_of(pane))
            if (event["kind"] == "exit")
                return event;
        return std::nullopt;
    }

    fake_sockets::EventRecorder events_;  // outlives the runtime's tasks
    std::shared_ptr<io_runtime::IoRuntime> runtime_ = std::make_shared<io_runtime::IoRuntime>();
    std::unique_ptr<Terminals> terminals_ = std::make_unique<Terminals>(runtime_, bash_settings());
    devices::TemporaryFolder folder_;
};

TEST_F(TerminalTest, WhatThePageTypesReachesTheShellAndItsOutputReachesThePage)
{
    open("p1");
    type("p1", "echo \"sum=$((6 * 7))\"\n");
    // The pty echoes the typed line too, but that echo holds the formula and not 42, so only the
    // shell's result can match. The pty also turns the newline into CR LF.
    EXPECT_TRUE(wait_for([&] { return output_contains("p1", "sum=42\r\n"); })) << output_of("p1");
    EXPECT_EQ(output_of("p1").find("TERM"), std::string::npos);
    type("p1", "echo \"term=$TERM\"\n");
    EXPECT_TRUE(wait_for([&] { return output_contains("p1", "term=xterm-256color\r\n"); })) << output_of("p1");
    // Nothing is written as null: an output event has exactly its three keys.
    for (const auto& text : events_.texts(terminal_event)) {
        if (text.find("\"output\"") != std::string::npos) {
            EXPECT_TRUE(text.starts_with("{\"paneId\":\"p1\",\"kind\":\"output\",\"data\":\"")) << text;
        }
    }
}

TEST_F(TerminalTest, TheProgramInsideSeesTheSizeTheTerminalWasOpenedAndResizedTo)
{
    // Zero columns and rows are raised to one each, so the shell sees 1 by 1.
    open("sized", {0, 0});
    type("sized", "stty size\n");
    EXPECT_TRUE(wait_for([&] { return output_contains("sized", "1 1\r\n"); })) << output_of("sized");
    auto resized = terminals().resize_pane("sized", {132, 43});
    ASSERT_TRUE(resized) << resized.error() << "\n" << output_of("sized");
    type("sized", "stty size\n");
    // The size is given as columns then rows, while stty prints rows first: {132, 43} reads back
    // as "43 132".
    EXPECT_TRUE(wait_for([&] { return output_contains("sized", "43 132\r\n"); })) << output_of("sized");
    // Each side is raised by itself: no columns become 1 and the 7 rows stay, hence "7 1".
    resized = terminals().resize_pane("sized", {0, 7});
    ASSERT_TRUE(resized) << resized.error() << "\n" << output_of("sized");
    type("sized", "stty size\n");
    EXPECT_TRUE(wait_for([&] { return output_contains("sized", "7 1\r\n"); })) << output_of("sized");
    EXPECT_EQ(terminals().resize_pane("never", {80, 24}).error(), "that terminal is not running");
}

TEST_F(TerminalTest, AShellThatEndsSendsItsLastOutputThenItsExitStatusAndThePaneIsGone)
{
    open("ending");
    type("ending", "echo last words; exit 3\n");
    ASSERT_TRUE(wait_for([&] { return exit_of("ending").has_value(); }));
    EXPECT_EQ(*exit_of("ending"), (json::Value{{"paneId", "ending"}, {"kind", "exit"}, {"code", 3}}));
    EXPECT_TRUE(output_contains("ending", "last words\r\n"));
    // Nothing may follow the exit event, so a page that sees it already has all the output.
    EXPECT_EQ(events_of("ending").back()["kind"], "exit");
    // No waiting here: by the time the exit event is out, the pane has left the registry and its
    // id is free.
    EXPECT_EQ(terminals().write_pane("ending", "x").error(), "that terminal is not running");
    EXPECT_EQ(terminals().open_count(), 0u);

    // Killed by a signal: the shells' 128 plus its number.
    open("killed");
    type("killed", "kill -KILL $$\n");
    ASSERT_TRUE(wait_for([&] { return exit_of("killed").has_value(); }));
    // $$ is the shell's own id, so it kills itself. SIGKILL is 9, which gives 137.
    EXPECT_EQ((*exit_of("killed"))["code"], 128 + SIGKILL);
    // The id can be opened again at once.
    open("killed");
    EXPECT_EQ(terminals().open_count(), 1u);
}

TEST_F(TerminalTest, ClosingAPaneEndsEverythingItsShellRunsAndSendsNoExit)
{
    open("closing");
    auto pids = folder_.path() / "pids";
    // A job that ignores the hang-up, and one stopped: both end with the pane.
    type("closing", "trap '' HUP; sleep 1000 & echo $! > " + pids.string() + "; (sleep 1000 &) ; sleep 1000\n");
    ASSERT_TRUE(wait_for([&] { return read_pid(pids).has_value(); }));
    // This sleep was started after the trap, and an ignored signal stays ignored in child
    // programs. The hang-up therefore cannot end it, and closing the pane has to go further.
    pid_t job = *read_pid(pids);
    ASSERT_TRUE(process_exists(job));
    type("closing", "\x1a");  // stops the foreground sleep
    auto started = std::chrono::steady_clock::now();
    terminals().close_pane("closing");
    // The close may take the grace period of 300 ms, but it must not wait for the sleeps of 1000
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(wait_for([&] { return !process_exists(job); }));
    // Leaves time for a late exit event to arrive, as its absence would prove little straight
    // after the close.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(exit_of("closing"));
    EXPECT_EQ(terminals().open_count(), 0u);
    terminals().close_pane("closing");  // closing again, or an id never opened, is no error
}

TEST_F(TerminalTest, SixteenPanesRunAtOnceAndTheSeventeenthWaitsForOneToClose)
{
    for (int i = 0; i < 16; ++i)
        open("pane" + std::to_string(i));
    auto refused = terminals().open_pane(events_, "main", "pane16", "", {80, 24});
    EXPECT_EQ(refused.error(), "only 16 terminals can run at once");
    // A pane already open is refused as such, even when the registry is full.
    EXPECT_EQ(terminals().open_pane(events_, "main", "pane3", "", {80, 24}).error(), "that pane is already open");
    // Closing frees the place before it returns, so the next open succeeds without polling.
    terminals().close_pane("pane0");
    open("pane16");
    EXPECT_EQ(terminals().open_count(), 16u);
    terminals().close_all_panes();
    EXPECT_EQ(terminals().open_count(), 0u);
}

// The limit has to hold when the opens race: checking the count and taking a place must act as one
// step, or several threads could pass the check on the same last place.
TEST_F(TerminalTest, FortyOpensAtOnceStartNoMoreThanSixteenPanes)
{
    std::vector<std::thread> openers;
    // The threads only count their results in atomics. The totals are compared after all of them
    // have been joined.
    std::atomic<int> opened{0};
    std::atomic<int> refused_as_full{0};
    for (int i = 0; i < 40; ++i)
        openers.emplace_back([&, i] {
            auto result = terminals().open_pane(events_, "main", "at-once" + std::to_string(i), "", {80, 24});
            if (result)
                ++opened;
            else if (result.error() == "only 16 terminals can run at once")
                ++refused_as_full;
        });
    for (auto& opener : openers)
        opener.join();
    EXPECT_EQ(opened.load(), 16);
    // 16 opened and 24 refused make up all 40, so no open failed for another reason.
    EXPECT_EQ(refused_as_full.load(), 24);
    EXPECT_EQ(terminals().open_count(), 16u);

    // Two opens of one id at once: one pane, the other told it is open.
    terminals().close_all_panes();
    std::vector<std::thread> twins;
    std::atomic<int> twin_opened{0};
    for (int i = 0; i < 2; ++i)
        twins.emplace_back([&] {
            twin_opened += terminals().open_pane(events_, "main", "twin", "", {80, 24}) ? 1 : 0;
        });
    for (auto& twin : twins)
        twin.join();
    // Which thread wins is left open. What counts is that one succeeds and the registry holds a
    // single pane for the id.
    EXPECT_EQ(twin_opened.load(), 1);
    EXPECT_EQ(terminals().open_count(), 1u);
}

// A program that reads nothing: its input waits up to the bound, and more is refused.
TEST_F(TerminalTest, InputForAShellThatDoesNotReadIsBounded)
{
    open("deaf");
    type("deaf", "sleep 600\n");
    const std::string mebibyte(1024 * 1024, 'k');
    std::size_t accepted = 0;
    std::optional<std::string> refusal;
    // Stops at the first refusal. The limit of 16 writes makes an unbounded queue fail the test
    // below and not fill the memory.
    for (int i = 0; i < 16 && !refusal; ++i) {
        auto written = terminals().write_pane("deaf", mebibyte);
        if (written)
            accepted += mebibyte.size();
        else
            refusal = written.error();
    }
    ASSERT_TRUE(refusal) << "16 MiB were queued";
    EXPECT_EQ(*refusal, "that terminal stopped accepting input: the shell has not read the 4 MiB it was sent before");
    // The last accepted write may carry the total past the bound, so one write of 1 MiB is allowed
    // on top of it.
    EXPECT_LE(accepted, terminal::input_bound + mebibyte.size());
    terminals().close_pane("deaf");
}

TEST_F(TerminalTest, AtTheEndOfTheProcessEveryShellEndsAndNoPaneOpensAfter)
{
    open("a");
    open("b");
    auto pids = folder_.path() / "pid";
    type("b", "echo $$ > " + pids.string() + "\n");
    ASSERT_TRUE(wait_for([&] { return read_pid(pids).has_value(); }));
    terminals().shut_down();
    // Checked once, without wait_for: the shells must be gone when shut_down returns. They must
    // have been waited for as well, since kill would still find a process that ended but was not
    // collected.
    EXPECT_FALSE(process_exists(*read_pid(pids)));
    EXPECT_EQ(terminals().open_count(), 0u);
    // The refusal comes although the registry is empty, so it is the shutdown that counts here and
    // not the number of panes.
    EXPECT_EQ(terminals().open_pane(events_, "main", "c", "", {80, 24}).error(), "the program is quitting");
}

TEST_F(TerminalTest, TheShellStartsInTheFolderGivenAndItsCurrentFolderCanBeAsked)
{
    auto start = folder_.path() / "start here";
    std::filesystem::create_directory(start);
    open("folder", {80, 24}, start.string());
    // The folder is asked of the running shell and not remembered from the open, which the cd
    // below shows. Both checks poll because the shell needs time to get there.
    EXPECT_TRUE(wait_for([&] { return terminals().pane_cwd("folder") == start; }));
    type("folder", "cd /\n");
    EXPECT_TRUE(wait_for([&] { return terminals().pane_cwd("folder") == std::filesystem::path("/"); }));
    EXPECT_FALSE(terminals().pane_cwd("not open"));

    auto gone = folder_.path() / "gone";
    EXPECT_EQ(terminals().open_pane(events_, "main", "gone", gone.string(), {80, 24}).error(),
              gone.string() + " is not a folder any more");
    auto file = folder_.path() / "a file";
    std::ofstream(file) << "x";
    // A path that exists but is a regular file gets the same answer as a missing one.
    EXPECT_EQ(terminals().open_pane(events_, "main", "file", file.string(), {80, 24}).error(),
              file.string() + " is not a folder any more");
}

TEST(TerminalShells, TheFirstShellThatStartsIsUsedAndWhenNoneDoesTheLastFailureIsSaid)
{
    fake_sockets::EventRecorder events;
    auto runtime = std::make_shared<io_runtime::IoRuntime>();
    {
        Terminals fallback(runtime, bash_settings({"/nonexistent/zsh", "/bin/bash"}));
        // The first shell cannot be started, so the second is tried, and the answer names the one
        // that runs.
        EXPECT_EQ(fallback.open_pane(events, "main", "p", "", {80, 24}), "/bin/bash");
        Terminals none(runtime, bash_settings({"/nonexistent/zsh", "/nonexistent/fish"}));
        // Both shells fail, and the message carries the last one, fish, and not zsh.
        EXPECT_EQ(none.open_pane(events, "main", "p", "", {80, 24}).error(),
                  "no shell could be started: /nonexistent/fish: No such file or directory");
        EXPECT_EQ(none.open_count(), 0u);
        // A shell that is there but not a program.
        Terminals folder(runtime, bash_settings({"/tmp"}));
        // The path exists, but executing a directory fails with a permission error and not with a
        // missing file.
        EXPECT_EQ(folder.open_pane(events, "main", "p", "", {80, 24}).error(),
                  "no shell could be started: /tmp: Permission denied");
    }
    runtime->stop();
}

TEST_F(TerminalTest, AFloodOfOutputArrivesWholeInBatchesOfAtMostTheBound)
{
    open("flood");
    constexpr std::size_t size = 1'500'000;
    // stty raw: the bytes reach the page exactly as written, no CR added.
    type("flood", "stty raw; printf '[%s]' go; head -c " + std::to_string(size) +
                      " /dev/zero | tr '\\0' x; printf '[%s]' end\n");
    // The echoed command line contains "[%s]" and never "[end]", so the marker can only come from
    // printf, after the whole flood.
    ASSERT_TRUE(wait_for([&] { return output_contains("flood", "[end]"); }, 30s));
    std::string output = output_of("flood");
    auto first = output.find("[go]");
    ASSERT_NE(first, std::string::npos);
    // The 4 is the length of "[go]". What lies between the markers must be exactly 1,500,000
    // bytes, so nothing was lost or sent twice.
    EXPECT_EQ(output.find("[end]") - first - 4, size);
    // The first byte after the start marker that is not an x must be the end marker, so nothing
    // foreign got in between.
    EXPECT_EQ(output.find_first_not_of('x', first + 4), output.find("[end]"));
    std::size_t events = 0;
    for (const auto& event : events_of("flood")) {
        if (event["kind"] != "output")
            continue;
        ++events;
        auto bytes = base64::decode(event["data"].get<std::string>(), base64::standard_padded);
        EXPECT_LE(bytes->size(), terminal::output_bound);
    }
    // Batched, not an event per read (a pty read gives at most a few KiB).
    EXPECT_LT(events, size / 16384);
}

TEST_F(TerminalTest, OutputHeldByThePageWaitsForItsReleaseAndThenArrivesWhole)
{
    open("held");
    // Waits until the shell is up and has printed its prompt, so that the hold falls on a quiet
    // pane.
    ASSERT_TRUE(wait_for([&] { return !output_of("held").empty(); }, 10s));  // the prompt
    ASSERT_TRUE(terminals().hold_pane_output("held", true));
    constexpr std::size_t size = 3'000'000;
    type("held", "stty raw; printf '[%s]' go; head -c " + std::to_string(size) +
                     " /dev/zero | tr '\\0' x; printf '[%s]' end\n");
    // Gives the command time to run into the hold. Without one, output would keep arriving during
    // this pause.
    std::this_thread::sleep_for(500ms);
    std::size_t while_held = output_of("held").size();
    EXPECT_FALSE(output_contains("held", "[end]"));
    // A batch read before the hold came in may still go out.
    EXPECT_LT(while_held, terminal::output_bound + 4096);

    ASSERT_TRUE(terminals().hold_pane_output("held", false));
    ASSERT_TRUE(wait_for([&] { return output_contains("held", "[end]"); }, 30s));
    std::string output = output_of("held");
    auto first = output.find("[go]");
    ASSERT_NE(first, std::string::npos);
    // The output held back must come out complete and in one piece, with all 3,000,000 bytes
    // between the markers.
    EXPECT_EQ(output.find("[end]") - first - 4, size);
    EXPECT_EQ(terminals().hold_pane_output("gone", true).error(), "that terminal is not running");
}

TEST_F(TerminalTest, AProgramRunningForSeveralChecksMakesThePaneBusyThenFinished)
{
    open("busy");
    // At one check every 100 ms, 0.6 seconds gives about six busy checks, comfortably more than
    // the three a finished stretch needs.
    type("busy", "sleep 0.6\n");
    // Lists the pane's events other than output in order, with + or - for the busy flag where
    // there is one, so the whole sequence can be compared at once.
    auto kinds = [&] {
        std::vector<std::string> seen;
        for (const auto& event : events_of("busy"))
            if (event["kind"] != "output")
                seen.push_back(event["kind"].get<std::string>() +
                               (event.contains("busy") ? (event["busy"].get<bool>() ? "+" : "-") : ""));
        return seen;
    };
    ASSERT_TRUE(wait_for([&] { return kinds().size() >= 3; }, 5s));
    // The order matters: the pane is first reported idle, and then the stretch is reported as
    // finished.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"activity+", "activity-", "finished"}));
}

TEST_F(TerminalTest, EveryEventOfAPaneGoesOnlyToThePageOfTheWindowThatOpenedIt)
{
    const std::vector<std::string> windows = {"main", "quick"};
    auto has_kind = [&](const std::string& pane, const std::string& kind) {
        auto events = events_of(pane);
        return std::ranges::any_of(events, [&](const json::Value& event) { return event["kind"] == kind; });
    };
    for (const auto& window : windows) {
        // The pane takes its window's name as its id, so each recorded target can be compared with
        // the paneId in its own payload.
        auto opened = run("terminal_open", {{"paneId", window}, {"cwd", ""}, {"cols", 80}, {"rows", 24}}, window);
        ASSERT_TRUE(opened) << opened.error();
        // Without a window argument run() calls as "main", for the pane of "quick" too. Events
        // must still go to the window that opened the pane, not to the one that wrote to it.
        ASSERT_TRUE(run("terminal_write", {{"paneId", window}, {"data", "sleep 0.6\n"}}));
    }
    for (const auto& window : windows) {
        ASSERT_TRUE(wait_for([&] { return has_kind(window, "finished"); }, 10s));
        // The exit is sent only after the finished event was seen, so that both kinds occur for
        // each window.
        ASSERT_TRUE(run("terminal_write", {{"paneId", window}, {"data", "exit 4\n"}}));
    }
    for (const auto& window : windows)
        ASSERT_TRUE(wait_for([&] { return has_kind(window, "exit"); }, 10s));

    auto payloads = events_.payloads(terminal_event);
    auto targets = events_.targets(terminal_event);
    // The two lists are matched by index below, which needs them to be equally long.
    ASSERT_EQ(payloads.size(), targets.size());
    std::set<std::string> kinds;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(targets[i], payloads[i]["paneId"].get<std::string>()) << json::write_text(payloads[i]);
        kinds.insert(payloads[i]["kind"].get<std::string>());
    }
    // Makes sure that all four kinds really occurred. Otherwise the loop could pass without having
    // checked one of them.
    EXPECT_EQ(kinds, (std::set<std::string>{"activity", "exit", "finished", "output"}));
}

TEST_F(TerminalTest, TheCommandsOpenWithTheHomeFolderAndRefuseSizesOutOfRange)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // An empty cwd stands for the home folder, and the reply names the folder really used. Sizes
    // of zero are accepted here too.
    auto opened = run("terminal_open", {{"paneId", "c"}, {"cwd", ""}, {"cols", 0}, {"rows", 0}});
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, (json::Value{{"program", "/bin/bash"}, {"cwd", home}}));
    EXPECT_TRUE(wait_for([&] { return run("terminal_cwd", {{"paneId", "c"}}) == json::Value(home); }));
    // Writing nothing to an open pane succeeds, and success without a result is answered as null.
    EXPECT_EQ(run("terminal_write", {{"paneId", "c"}, {"data", ""}}), json::Value(nullptr));
    EXPECT_EQ(run("terminal_write", {{"paneId", "x"}, {"data", "ls"}}).error(), "that terminal is not running");
    // A negative number, one too large for the 16-bit fields of a pty's size, and a number given
    // as text are each refused and not converted.
    for (json::Value bad : {json::Value(-1), json::Value(70000), json::Value("80")})
        EXPECT_FALSE(run("terminal_resize", {{"paneId", "c"}, {"cols", bad}, {"rows", 24}}));
    EXPECT_EQ(run("terminal_close", {{"paneId", "c"}}), json::Value(nullptr));
    EXPECT_EQ(run("terminal_close", {{"paneId", "never"}}), json::Value(nullptr));
    // For a pane that is closed the folder is null and no error, unlike a write, which is refused.
    EXPECT_EQ(run("terminal_cwd", {{"paneId", "c"}}), json::Value(nullptr));
}

TEST(TerminalFolderPicker, AnswersThePickedFolderNullWhenCancelledAndAnErrorWhenTheDialogVanishes)
{
    auto dialogs = std::make_shared<platform::FakeFileDialogs>();
    command::ManagedState state;
    // The fake is registered under the interface type, so the command is given it in place of real
    // dialogs.
    state.manage<platform::FileDialogs>(dialogs);
    command::AppHandle app{.state = &state};
    // Runs the picker command on its own state, with no terminals or event sink in the handle.
    auto pick = [&] {
        for (const auto& entry : terminal::commands())
            if (entry.name == "terminal_pick_directory") {
                auto reply = entry.run({entry.name, json::Value::object(), "main", app});
                return reply ? std::expected<json::Value, std::string>(json::Value(std::move(*reply)))
                             : std::unexpected(reply.error());
            }
        return std::expected<json::Value, std::string>(std::unexpected("no such command"));
    };
    dialogs->next_path = "/home/ada/projects";
    EXPECT_EQ(pick(), json::Value("/home/ada/projects"));
    // No path means that the user cancelled, which is a normal answer and not an error.
    dialogs->next_path.reset();
    EXPECT_EQ(pick(), json::Value(nullptr));
    // A dialog that goes away without answering must be told apart from a cancel, so it gives an
    // error.
    dialogs->drop_answer = true;
    EXPECT_EQ(pick().error(), "the folder picker closed unexpectedly");
}

}  // namespace
