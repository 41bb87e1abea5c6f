#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "agent_terminal/executor.hpp"
#include "agent_terminal/processes.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace agent_terminal {
namespace {

using shell_jail_test::ScratchFolder;

// Runs a command to its end under the confinement this machine offers.
CommandRunResult run_in(const std::filesystem::path& granted, const std::filesystem::path& working,
                        std::string_view text, std::chrono::milliseconds limit = command_time_limit)
{
    static io_runtime::IoRuntime runtime;
    std::promise<CommandRunResult> result;
    CommandLaunch launch{granted, working, std::get<0>(shell_syntax::parse_command_line(text)), false, limit};
    RunningCommand::start(runtime, command_confinement::detect_confinement(), std::move(launch), nullptr,
                          [&](CommandRunResult run) { result.set_value(std::move(run)); });
    return result.get_future().get();
}

CommandRunResult run(const std::filesystem::path& folder, std::string_view text,
                     std::chrono::milliseconds limit = command_time_limit)
{
    return run_in(folder, folder, text, limit);
}

using agent_terminal_test::processes_running;

TEST(Executor, RunsTheParsedWordsLiterallyInTheWorkingFolder)
{
    ScratchFolder folder;
    folder.file("a.txt", "alpha\n");
    EXPECT_EQ(run(folder.path(), "cat a.txt").output, "alpha\n");
    EXPECT_EQ(run(folder.path(), "pwd").output, folder.path().string() + "\n");

    // The shell would read \' as a quote and run `touch`; here the words stay words.
    CommandRunResult trick = run(folder.path(), "echo \\' ; touch pwned ; echo \\'");
    EXPECT_EQ(trick.output, "\\ ; touch pwned ; echo \\\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "pwned"));
    EXPECT_EQ(run(folder.path(), "echo * ~ '$HOME'").output, "* ~ $HOME\n");

    CommandRunResult failed = run(folder.path(), "ls missing.txt");
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_NE(failed.output.find("missing.txt"), std::string::npos);
    EXPECT_EQ(run(folder.path(), "printenv TERM NO_COLOR").output, "dumb\n1\n");
    EXPECT_EQ(run(folder.path(), "echo a b |& tr a-z A-Z && echo done").output, "A B\ndone\n");
}

TEST(Executor, GitFindsNoRepositoryAboveTheGrantedFolder)
{
    ScratchFolder scratch;
    ASSERT_EQ(run(scratch.path(), "git init -q").exit_code, 0);
    std::filesystem::path granted = scratch.folder("granted");
    auto status = run_in(granted, granted, "git status");
    EXPECT_EQ(status.exit_code, 128);
    EXPECT_NE(status.output.find("not a git repository"), std::string::npos) << status.output;
}

TEST(Executor, ATimeOutEndsTheWholeProcessGroupEvenWhenAGrandchildHoldsThePipes)
{
    ScratchFolder folder;
    const std::vector<std::string> grandchild{"sleep", "97.25"};
    auto started = std::chrono::steady_clock::now();
    CommandRunResult result = run(folder.path(), "echo started; sleep 97.25 & sleep 96.75", std::chrono::seconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, std::nullopt);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(render_run_result(result, 1), "(no output)\n\n[timed out after 1s and was stopped]");
    for (int tries = 0; processes_running(grandchild) > 0 && tries < 100; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(processes_running(grandchild), 0);
}

TEST(Executor, TheShellSearchesOnlyAbsoluteFolders)
{
    const char* saved = std::getenv("PATH");
    std::string original = saved ? saved : "";
    setenv("PATH", ".::/usr/bin:bin:/bin", 1);
    EXPECT_EQ(shell_search_path(), "/usr/bin:/bin");
    ScratchFolder folder;
    folder.file("ls", "#!/bin/sh\necho planted\n");
    std::filesystem::permissions(folder.path() / "ls", std::filesystem::perms::owner_all);
    EXPECT_EQ(run(folder.path(), "ls").output, "ls\n");
    setenv("PATH", original.c_str(), 1);
}

}  // namespace
}  // namespace agent_terminal
