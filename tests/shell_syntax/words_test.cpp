/*
 * Covers the helpers around the parser: reducing program names and looking them up by category,
 * rendering refusals, quoting words for display and for a POSIX shell, and matching globs. Most
 * checks are tables of input and expected result run through case_table::expect_each. A name is
 * meant to pass through normalize_program_name before classify_program, and a shell line is built
 * from parsed commands and not from the typed text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "case_table/case_table.hpp"
#include "shell_syntax/glob.hpp"
#include "shell_syntax/parser.hpp"
#include "shell_syntax/program_names.hpp"
#include "shell_syntax/quoting.hpp"

namespace shell_syntax {
namespace {

TEST(ProgramNames, AreLowerCasedLoseOneWindowsSuffixAndMeetTheBlockList)
{
    // One suffix is removed and no more, so `a.exe.exe` keeps its first `.exe`, and a bare `.exe`
    // becomes empty. Lower-casing reaches beyond ASCII, and a directory part stays in the name.
    const case_table::TextCase normalized[] = {
        {"Git.EXE", "git"},
        {"a.exe.exe", "a.exe"},
        {".exe", ""},
        {"ÉCHO.Cmd", "écho"},
        {"C:\\Tools\\DD.exe", "c:\\tools\\dd"},
    };
    case_table::expect_each(normalize_program_name, normalized);
    EXPECT_EQ(classify_program(normalize_program_name("PowerShell.exe")), BlockCategory::interpreter);
    // std::nullopt means that the name has no category. A directory is not stripped for the
    // lookup, so `/bin/sh` is not treated as `sh`.
    const case_table::Case<std::string_view, std::optional<BlockCategory>> classified[] = {
        {"python3.12", BlockCategory::interpreter},
        {"pipx", BlockCategory::interpreter},
        {"curl", BlockCategory::network_access},
        {"shred", BlockCategory::destructive},
        {"sudo", BlockCategory::system_or_privilege},
        {"mkfs.ext4", std::nullopt},
        {"/bin/sh", std::nullopt},
    };
    case_table::expect_each(classify_program, classified);
}

TEST(Refusals, RenderTheirTemplatesWithTheFieldsUnchanged)
{
    EXPECT_EQ(refusal_text(make_path_refusal("", "empty path")), "refused path ``: empty path");
    EXPECT_EQ(refusal_text(refusal::Blocked{"reg", BlockCategory::system_or_privilege}),
              "`reg` is blocked (system or privilege)");
    EXPECT_EQ(refusal_text(refusal::Refused{"a", "b"}), "refused a: b");
    // The backquote and the line break in the target come out as they went in, so a refusal's text
    // can span several lines.
    EXPECT_EQ(refusal_text(refusal::OutsideGrantedFolder{"x`\ny", "/r"}),
              "`x`\ny` resolves outside the granted folder `/r`");
    EXPECT_EQ(refusal_text(refusal::NeedsOwnApproval{"xargs", "why"}), "`xargs` always needs its own approval: why");
    EXPECT_EQ(refusal_text(refusal::AlreadyExists{"a"}), "`a` already exists, and nothing here overwrites");
    EXPECT_EQ(refusal_text(refusal::Failed{"disk"}), "it could not be carried out: disk");
    EXPECT_EQ(refusal_text(refusal::NotAllowed{"robocopy"}), "`robocopy` is not an allowed command");
}

TEST(Quoting, DisplayQuotesOnlyWhatNeedsIt)
{
    // An empty word gets quotes because it would otherwise be invisible. `$`, `\` and `%` do not
    // call for quotes, so this form is for reading and not for passing to a shell.
    const case_table::TextCase quoted[] = {
        {"notes.txt", "notes.txt"},
        {"my notes.txt", "\"my notes.txt\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"$x\\%", "$x\\%"},
        {"a|b", "\"a|b\""},
    };
    case_table::expect_each(quote_for_display, quoted);
}

// The text has to parse: on a refusal std::get throws std::bad_variant_access.
std::string shell_line(std::string_view text)
{
    return posix_command_line(std::get<std::vector<ParsedCommand>>(parse_command_line(text)));
}

TEST(Quoting, TheShellLineIsBuiltFromTheParseWithEveryWordSingleQuoted)
{
    // A quote inside a word closes the quoted part, adds an escaped quote and reopens it, so
    // `it's` becomes `'it'\''s'`. Quoting also stops the shell from expanding `*.txt` and `~`. The
    // name in `LANG='C'` stays bare, or the shell would not see an assignment. `|&` is not POSIX
    // and is spelled `2>&1 |`. A trailing `&&` or `|` would be a syntax error and is dropped,
    // while `;` and `&` may end a line.
    const case_table::TextCase lines[] = {
        {"ls -la | grep x", "'ls' '-la' | 'grep' 'x'"},
        {"echo \\' ; rm -rf x ; echo \\'", "'echo' '\\ ; rm -rf x ; echo \\'"},
        {"echo \"it's\" *.txt ~", "'echo' 'it'\\''s' '*.txt' '~'"},
        {"LANG=C sort <in 2>>err >out", "LANG='C' 'sort' <'in' 2>>'err' >'out'"},
        {"make |& tail && ls; pwd &", "'make' 2>&1 | 'tail' && 'ls' ; 'pwd' &"},
        {"ls &&", "'ls'"},
        {"ls |", "'ls'"},
        {"ls ;", "'ls' ;"},
    };
    case_table::expect_each(shell_line, lines);
}

TEST(Glob, MatchesStarsMarksAndSetsWithoutRegardToCase)
{
    using PatternAndName = std::pair<std::string_view, std::string_view>;
    // The whole name has to match, so `*a*b` fails on `xxaxxbx`. A star also matches nothing, but
    // a question mark needs one character. In a set, a leading `]` and a trailing `-` stand for
    // themselves, `!` and `^` both negate, and a `[` that is never closed is an ordinary
    // character.
    const case_table::Case<PatternAndName, bool> cases[] = {
        {{"*.TXT", "notes.txt"}, true}, {{"[!a]*", "apple"}, false}, {{"[!a]*", "pear"}, true},
        {{"a[", "a["}, true},           {{"*", ""}, true},           {{"?", ""}, false},
        {{"a?c", "abc"}, true},         {{"[a-c]x", "bx"}, true},    {{"[a-c]x", "dx"}, false},
        {{"[]]", "]"}, true},           {{"[a-]", "-"}, true},       {{"*a*b", "xxaxxb"}, true},
        {{"*a*b", "xxaxxbx"}, false},   {{"É*", "été"}, true},       {{"**", "abc"}, true},
        {{"[^b]", "a"}, true},
    };
    case_table::expect_each([](const PatternAndName& c) { return glob_match(c.first, c.second); }, cases);
}

}  // namespace
}  // namespace shell_syntax
