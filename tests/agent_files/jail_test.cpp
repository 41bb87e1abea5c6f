/*
 * Checks agent_files::resolve_agent_path against shared tables of cases: first the verdicts on
 * path texts, then paths resolved through links on disk.
 */
#include "agent_files/jail.hpp"

#include <gtest/gtest.h>

#include "shell_jail/jail_table.hpp"

namespace {

using namespace shell_jail_test;
namespace fs = std::filesystem;

// A refusal comes back as its text, so a test can compare refusals and paths alike as strings. An
// accepted path is given relative to the granted folder, or as "ok" when the case looks only at
// the verdict.
std::string resolved(const fs::path& granted, std::string_view path, bool only_the_verdict = false)
{
    shell_jail::ResolvedPath result = agent_files::resolve_agent_path(granted, path);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&result))
        return shell_syntax::refusal_text(*refusal);
    return only_the_verdict ? "ok" : std::get<fs::path>(result).lexically_relative(granted).string();
}

TEST(AgentFileJail, TheAgentShellsPathRulesHoldInTheFileToolsWords)
{
    ScratchFolder scratch;
    fs::path granted = scratch.folder("g");
    for (const TextualCase& c : textual_cases())
        EXPECT_EQ(resolved(granted, c.path, true), expected_verdict(c, shell_jail::file_tool_wording)) << c.path;
    EXPECT_EQ(resolved(granted, ".zintra-trash/1765000000000-a.txt"),
              "refused path `.zintra-trash/1765000000000-a.txt`: the staging folder for previous versions is not "
              "addressable");
}

TEST(AgentFileJail, FollowsLinksOfThePartThatExistsAndAppendsTheRestAsWritten)
{
    LinkLayout layout;
    const fs::path& granted = layout.granted;
    for (const ResolutionCase& c : resolution_cases())
        EXPECT_EQ(resolved(granted, c.path), expected_resolution(c, granted)) << c.path;
    // Pattern characters are a name's own here: nothing expands them.
    EXPECT_EQ(resolved(granted, "docs/*.txt"), "docs/*.txt");
    EXPECT_EQ(resolved(granted, "new/deeper/[draft]?.md"), "new/deeper/[draft]?.md");
    // The blank is part of the name, so the path is not trimmed.
    EXPECT_EQ(resolved(granted, " leading blank"), " leading blank");
}

}  // namespace
