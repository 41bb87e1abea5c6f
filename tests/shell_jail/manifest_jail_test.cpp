/*
 * Runs the manifest jail through the case tables of jail_table.hpp and tests how patterns expand
 * to file names. The textual rules need only a path, whereas resolution and expansion work on real
 * folders and links. The helpers `checked`, `resolved` and `expanded` turn a value or a refusal
 * into one string, so an expectation can be the exact text of either. Expansion belongs before
 * resolution, which refuses an operand that is still a pattern.
 */
#include <gtest/gtest.h>

#include "case_table/case_table.hpp"
#include "shell_jail/jail_table.hpp"
#include "shell_jail/manifest_jail.hpp"
#include "shell_jail/pattern_expansion.hpp"

namespace shell_jail {
namespace {

using namespace shell_jail_test;
namespace fs = std::filesystem;

// validate_manifest_path returns a refusal or nothing; "ok" is the word expected_verdict uses for
// a path that passes.
std::string checked(std::string_view path)
{
    auto refusal = validate_manifest_path(path);
    return refusal ? shell_syntax::refusal_text(*refusal) : "ok";
}

TEST(ManifestJail, LetsOnlyPlainRelativePathsThroughTheTextualRules)
{
    // Called without a wording, the validator must answer in manifest_wording; the check after the
    // loop passes another wording and expects its reason instead.
    for (const TextualCase& c : textual_cases())
        EXPECT_EQ(checked(c.path), expected_verdict(c, manifest_wording)) << c.path;
    EXPECT_EQ(shell_syntax::refusal_text(*validate_manifest_path(".zintra-trash", file_tool_wording)),
              "refused path `.zintra-trash`: the staging folder for previous versions is not addressable");
}

std::string resolved(const fs::path& granted, std::string_view path)
{
    ResolvedPath result = resolve_manifest_path(granted, path);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&result))
        return shell_syntax::refusal_text(*refusal);
    // lexically_relative works on the text alone and follows no links, so "inner/x" can come out
    // as "docs/x" only if resolve_manifest_path followed the link itself.
    return std::get<fs::path>(result).lexically_relative(granted).string();
}

TEST(ManifestJail, ResolvesTargetsInsideTheGrantedFolderFollowingLinks)
{
    LinkLayout layout;
    const ScratchFolder& scratch = layout.scratch;
    const fs::path& granted = layout.granted;
    for (const ResolutionCase& c : resolution_cases())
        EXPECT_EQ(resolved(granted, c.path), expected_resolution(c, granted)) << c.path;
    // Resolution applies the textual rules on its own, so these two are refused even though
    // `validate_manifest_path` was not called first.
    EXPECT_EQ(resolved(granted, "*.txt"), "could not read the command: glob patterns must be expanded before "
                                          "validation");
    EXPECT_EQ(resolved(granted, "../x"), "refused path `../x`: `..` is not allowed; address files from the "
                                         "granted folder down");

    auto gone = canonicalize_granted_folder(scratch.path() / "gone");
    EXPECT_EQ(shell_syntax::refusal_text(std::get<shell_syntax::CommandRefusal>(gone)),
              "refused path `" + (scratch.path() / "gone").string() +
                  "`: the granted folder no longer exists or cannot be read");
}

std::string expanded(const fs::path& granted, std::string_view operand)
{
    PatternMatches matches = expand_pattern_operand(granted, operand);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&matches))
        return shell_syntax::refusal_text(*refusal);
    std::string out;
    // Matches are joined in the order they arrive, so the tables also check the order: a.txt comes
    // before b.txt although it was created after it.
    for (const std::string& match : std::get<0>(matches))
        out += (out.empty() ? "" : " ") + match;
    return out;
}

TEST(PatternExpansion, NamesTheExistingFilesAPatternMatchesInsideTheFolder)
{
    ScratchFolder scratch;
    fs::path granted = scratch.folder("g");
    for (const char* name : {"g/b.txt", "g/a.txt", "g/.hidden.txt", "g/notes.md", "g/docs/x/readme.md",
                             "g/docs/y/readme.md", "g/docs/z/other.md", "outside/readme.md"})
        scratch.file(name);
    // The folder behind this link holds a readme.md too, so docs/link/readme.md would turn up in
    // the results if a `*` followed links out of the grant.
    scratch.link("g/docs/link", scratch.path() / "outside");

    // A `*` does not match a leading dot, which the pattern must spell out, and letters match by
    // exact case.
    const case_table::TextCase cases[] = {
        {"*.txt", "a.txt b.txt"},
        {".*.txt", ".hidden.txt"},
        {"*.csv", "could not read the command: the pattern matched no files"},
        {"docs/*/readme.md", "docs/x/readme.md docs/y/readme.md"},
        {"DOCS/[xy]/README.MD", "could not read the command: the pattern matched no files"},
    };
    case_table::expect_each([&](std::string_view operand) { return expanded(granted, operand); }, cases);

    // The first pattern is refused for the number of entries its `*` takes in, though no "none"
    // lies below them. The second succeeds in the same folder with ten matches; f199 is not among
    // them, since `?` needs one character.
    for (int i = 0; i < 2001; ++i)
        scratch.file("g/many/f" + std::to_string(i));
    EXPECT_EQ(expanded(granted, "many/*/none"),
              "could not read the command: the pattern names too many files to review; narrow it");
    EXPECT_EQ(expanded(granted, "many/f199?"), "many/f1990 many/f1991 many/f1992 many/f1993 many/f1994 "
                                               "many/f1995 many/f1996 many/f1997 many/f1998 many/f1999");
}

}  // namespace
}  // namespace shell_jail
