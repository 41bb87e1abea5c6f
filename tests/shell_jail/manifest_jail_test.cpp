#include <gtest/gtest.h>

#include "shell_jail/manifest_jail.hpp"
#include "shell_jail/pattern_expansion.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace shell_jail {
namespace {

using shell_jail_test::ScratchFolder;
namespace fs = std::filesystem;

std::string checked(std::string_view path)
{
    auto refusal = validate_manifest_path(path);
    return refusal ? shell_syntax::refusal_text(*refusal) : "ok";
}

TEST(ManifestJail, LetsOnlyPlainRelativePathsThroughTheTextualRules)
{
    struct Case {
        std::string_view path;
        std::string_view verdict;
    };
    const Case cases[] = {
        {".", "ok"},
        {"a//b/./c/", "ok"},
        {"console", "ok"},
        {"com10", "ok"},
        {"con-x.txt", "ok"},
        {".zintra-trash.old", "ok"},
        {"", "could not read the command: empty path"},
        {" \t", "could not read the command: empty path"},
        {"/tmp", "refused path `/tmp`: absolute, UNC and device paths are not addressable from a manifest"},
        {"\\\\server\\share", "refused path `\\\\server\\share`: absolute, UNC and device paths are not addressable "
                              "from a manifest"},
        {"C:foo", "refused path `C:foo`: drive-qualified paths are not addressable from a manifest"},
        {"ab:c", "refused path `ab:c`: alternate data streams are not addressable"},
        {"a:b", "refused path `a:b`: drive-qualified paths are not addressable from a manifest"},
        {"a/../b", "refused path `a/../b`: `..` is not allowed; address files from the granted folder down"},
        {"a\\..\\b", "refused path `a\\..\\b`: `..` is not allowed; address files from the granted folder down"},
        {"x/.ZINTRA-TRASH/y", "refused path `x/.ZINTRA-TRASH/y`: the staging folder for deleted items is not "
                              "addressable"},
        {"name.", "refused path `name.`: a path segment may not end with a dot or a space"},
        {"...", "refused path `...`: a path segment may not end with a dot or a space"},
        {"a/ /b", "refused path `a/ /b`: a path segment may not end with a dot or a space"},
        {"con.txt", "refused path `con.txt`: reserved device name"},
        {"Com1", "refused path `Com1`: reserved device name"},
        {"lpt9.log", "refused path `lpt9.log`: reserved device name"},
        {"NUL", "refused path `NUL`: reserved device name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checked(c.path), c.verdict) << c.path;
    const std::string with_null("a\0b", 3);
    EXPECT_EQ(checked(with_null), "refused path `" + with_null + "`: contains a null byte");
    EXPECT_EQ(shell_syntax::refusal_text(*validate_manifest_path(".zintra-trash", file_tool_wording)),
              "refused path `.zintra-trash`: the staging folder for previous versions is not addressable");
}

std::string resolved(const fs::path& granted, std::string_view path)
{
    ResolvedPath result = resolve_manifest_path(granted, path);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&result))
        return shell_syntax::refusal_text(*refusal);
    return std::get<fs::path>(result).lexically_relative(granted).string();
}

TEST(ManifestJail, ResolvesTargetsInsideTheGrantedFolderFollowingLinks)
{
    ScratchFolder scratch;
    fs::path granted = scratch.folder("Proj");
    scratch.folder("proj");
    scratch.folder("Proj/docs");
    scratch.link("Proj/sibling", scratch.path() / "proj");
    scratch.link("Proj/inner", granted / "docs");
    scratch.link("Proj/dangling", scratch.path() / "elsewhere/new.txt");
    std::string outside = "resolves outside the granted folder `" + granted.string() + "`";

    EXPECT_EQ(resolved(granted, "."), ".");
    EXPECT_EQ(resolved(granted, "docs/a/b/c.txt"), "docs/a/b/c.txt");
    EXPECT_EQ(resolved(granted, "inner/x"), "docs/x");
    EXPECT_EQ(resolved(granted, "new/"), "new");
    EXPECT_EQ(resolved(granted, "sibling/x"), "`sibling/x` " + outside);
    EXPECT_EQ(resolved(granted, "sibling/missing/deeper"), "`sibling/missing/deeper` " + outside);
    EXPECT_EQ(resolved(granted, "dangling"), "`dangling` " + outside);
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
    scratch.link("g/docs/link", scratch.path() / "outside");

    EXPECT_EQ(expanded(granted, "*.txt"), "a.txt b.txt");
    EXPECT_EQ(expanded(granted, ".*.txt"), ".hidden.txt");
    EXPECT_EQ(expanded(granted, "*.csv"), "could not read the command: the pattern matched no files");
    EXPECT_EQ(expanded(granted, "docs/*/readme.md"), "docs/x/readme.md docs/y/readme.md");
    EXPECT_EQ(expanded(granted, "DOCS/[xy]/README.MD"), "could not read the command: the pattern matched no files");

    for (int i = 0; i < 2001; ++i)
        scratch.file("g/many/f" + std::to_string(i));
    EXPECT_EQ(expanded(granted, "many/*/none"),
              "could not read the command: the pattern names too many files to review; narrow it");
    EXPECT_EQ(expanded(granted, "many/f199?"), "many/f1990 many/f1991 many/f1992 many/f1993 many/f1994 "
                                               "many/f1995 many/f1996 many/f1997 many/f1998 many/f1999");
}

}  // namespace
}  // namespace shell_jail
