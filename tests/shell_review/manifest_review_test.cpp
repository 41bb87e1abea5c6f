/*
 * Covers what happens to a command line between being typed and being approved. Rendering expands
 * file patterns against the folder and gives back quoted text; planning takes such expanded text
 * and yields steps with a tool, options, full paths and redirections. The order matters, because
 * planning refuses a pattern that is still unexpanded. Tool lookup and the test for writing
 * commands are checked on their own.
 */
#include "shell_review/manifest_review.hpp"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "devices/temporary_home.hpp"
#include "shell_syntax/parser.hpp"

namespace {

namespace fs = std::filesystem;
using shell_syntax::refusal_text;

class ManifestReview : public testing::Test {
protected:
    // Creates missing parent folders first, because opening a file for output does not. The
    // temporary stream closes at the end of its statement, so the content is on disk at once.
    void touch(const fs::path& relative)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }

    // Turns both outcomes into one string, so that a single table can hold expected text and
    // expected refusals side by side.
    std::string rendered(std::string_view command)
    {
        auto text = shell_review::render_manifest_command(root, command);
        return text ? *text : "refused: " + refusal_text(text.error());
    }

    // Answers a fixed marker when planning succeeds, as the callers only care whether and why it
    // was refused.
    std::string plan_refusal(std::string_view rendered_text)
    {
        auto steps = shell_review::plan_manifest_command(root, rendered_text);
        return steps ? "(planned)" : refusal_text(steps.error());
    }

    // Declared before root on purpose: members are initialised in this order, and root is computed
    // from this folder's path. Resolving links there keeps the path comparisons exact even if the
    // temporary folder lies behind a link.
    devices::TemporaryFolder folder_;
    fs::path root = fs::canonical(folder_.path());
};

TEST_F(ManifestReview, RenderingExpandsPathPatternsAndQuotesEveryWord)
{
    for (const char* name : {"b.txt", "a.txt", ".hidden.txt", "notes.md", "my notes.txt", "docs/x/readme.md",
                             "docs/y/readme.md", "docs/.z/readme.md", "docs/w/other.md"})
        touch(name);
    fs::create_directory_symlink(root / "docs" / "x", root / "docs" / "link");
    const std::pair<const char*, const char*> cases[] = {
        {"cat *.txt", "cat a.txt b.txt \"my notes.txt\""},
        {"cat .*.txt", "cat .hidden.txt"},
        {"cat 'my notes.txt'", "cat \"my notes.txt\""},
        {"cat notes.md", "cat notes.md"},
        {"find . -name *.txt", "find . -name *.txt"},
        {"grep a*b notes.md", "grep a*b notes.md"},
        {"echo *", "echo *"},
        {"cat docs/*/readme.md", "cat docs/x/readme.md docs/y/readme.md"},
        {"LANG=C ls -l missing > out.txt && wc<in", "LANG=C ls -l missing > out.txt && wc < in"},
        {"ls |", "ls |"},
        {"cat *.csv", "refused: could not read the command: the pattern matched no files"},
        {"cat ../x", "refused: refused path `../x`: `..` is not allowed; address files from the granted folder down"},
        {"robocopy a b", "refused: `robocopy` is not an allowed command"},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(rendered(command), expected) << command;
}

TEST_F(ManifestReview, APatternNamingTooManyFilesIsRefusedAtOnce)
{
    // All 2001 files match the pattern. The refusal replaces the whole rendering; no shortened
    // list is returned.
    for (int i = 0; i < 2001; ++i)
        std::ofstream(root / fmt::format("f{}.log", i));
    EXPECT_EQ(rendered("cat *.log"),
              "refused: could not read the command: the pattern names too many files to review; narrow it");
}

TEST_F(ManifestReview, PlanningResolvesEveryPathAndRefusesWhatCannotBeReviewed)
{
    auto steps = shell_review::plan_manifest_command(root, "ls | sort");
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 2u);
    // The flag sits on the command that feeds the pipe, here ls.
    EXPECT_TRUE((*steps)[0].piped);
    EXPECT_EQ((*steps)[1].tool->name(), "sort");

    // The target becomes a full path under the root. out.txt does not exist, so planning does not
    // need it on disk.
    auto redirected = shell_review::plan_manifest_command(root, "ls > out.txt");
    ASSERT_TRUE(redirected);
    ASSERT_EQ((*redirected)[0].redirections.size(), 1u);
    EXPECT_EQ((*redirected)[0].redirections[0].kind, shell_syntax::RedirectKind::out);
    EXPECT_EQ((*redirected)[0].redirections[0].target, root / "out.txt");

    auto sorted = shell_review::plan_manifest_command(root, "head -n 5 -x sub/a.txt");
    ASSERT_TRUE(sorted);
    const auto& step = (*sorted)[0];
    // -n takes the next word as its value while -x stands alone. If -n did not claim the 5, it
    // would be left over and taken for a file name.
    EXPECT_EQ(step.options, (std::vector<shell_tools::StepOption>{{"-n", "5"}, {"-x", std::nullopt}}));
    EXPECT_EQ(step.paths, (std::vector<fs::path>{root / "sub" / "a.txt"}));

    // The first two rows must pass: touch may use a folder that only the step before it will
    // create, and a pipe with nothing after it is accepted. In `ls | grep a notes.txt` the a is
    // the search pattern, so notes.txt is a file and clashes with the piped input. `rm a .` shows
    // that each path is checked, not just the first.
    const std::pair<const char*, const char*> refused[] = {
        {"mkdir a && touch a/b", "(planned)"},
        {"ls |", "(planned)"},
        {"ls | rm x", "refused that pipe: only grep, wc, head and tail can read piped input; the rest take filenames"},
        {"ls | cat", "refused that pipe: only grep, wc, head and tail can read piped input; the rest take filenames"},
        {"ls | grep a notes.txt",
         "refused that pipe: the command after it is also given files, so it is unclear which input applies"},
        {"ls || echo no", "refused `||`: a failing command stops the run, so there is no alternative branch to take"},
        {"ls &", "refused background execution: a run that outlives its approval cannot be audited or stopped"},
        {"sort < in.txt", "refused input redirection: no command here reads from standard input"},
        {"rm .", "could not read the command: the granted folder itself cannot be deleted"},
        {"rm a .", "could not read the command: the granted folder itself cannot be deleted"},
        {"cat *.txt", "could not read the command: glob patterns must be expanded before validation"},
    };
    for (const auto& [text, expected] : refused)
        EXPECT_EQ(plan_refusal(text), expected) << text;
}

TEST_F(ManifestReview, OnlyBuiltInToolsResolveAndNeverAProgramWithAPath)
{
    // Resolves the first command of the line. std::get throws if the text does not parse, so the
    // cases here must be valid command lines.
    auto resolved = [](std::string_view text) -> std::string {
        auto commands = std::get<std::vector<shell_syntax::ParsedCommand>>(shell_syntax::parse_command_line(text));
        auto tool = shell_review::resolve_builtin_command(commands.front());
        return tool ? std::string((*tool)->name()) : refusal_text(tool.error());
    };
    EXPECT_EQ(resolved(R"('C:\Windows\System32\where.exe')"),
              R"(`C:\Windows\System32\where.exe` is blocked (system or privilege))");
    // ls itself is allowed; giving it with a path is what gets it blocked, since a path would pick
    // a program on disk over the built-in tool.
    EXPECT_EQ(resolved("/usr/bin/ls"), "`/usr/bin/ls` is blocked (system or privilege)");
    // Case and a trailing .exe are dropped before the lookup, so Curl.exe is refused as curl, and
    // LS.EXE below resolves to ls.
    EXPECT_EQ(resolved("Curl.exe x"), "`curl` is blocked (network access)");
    EXPECT_EQ(resolved("xargs rm"),
              "`xargs` always needs its own approval: it runs another program, so approving it approves whatever it "
              "is given");
    EXPECT_EQ(resolved("robocopy"), "`robocopy` is not an allowed command");
    // find is an allowed tool, so here the refusal comes from the option and not from the name.
    EXPECT_EQ(resolved("find . -exec"),
              "`find -exec` always needs its own approval: it turns a search into a command launcher, which this tool "
              "never does");
    EXPECT_EQ(resolved("Dir"), "ls");
    EXPECT_EQ(resolved("LS.EXE"), "ls");
}

TEST_F(ManifestReview, AManifestWritesWhenAnyCommandMayChangeTheFolder)
{
    using Commands = std::vector<std::string>;
    // No commands means no writes. Otherwise one writing command among readers is enough.
    EXPECT_FALSE(shell_review::manifest_writes(Commands{}, root));
    EXPECT_FALSE(shell_review::manifest_writes(Commands{"ls", "cat a.txt"}, root));
    EXPECT_TRUE(shell_review::manifest_writes(Commands{"ls", "cat a.txt", "echo hi > b.txt"}, root));
    EXPECT_TRUE(shell_review::manifest_writes(Commands{"ls", "mkdir c"}, root));
    // A command that cannot be resolved counts as writing, so an unknown name is never reported as
    // read-only.
    EXPECT_TRUE(shell_review::manifest_writes(Commands{"ls", "robocopy"}, root));
}

}  // namespace
