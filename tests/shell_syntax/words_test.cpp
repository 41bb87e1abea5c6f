#include <gtest/gtest.h>

#include <string>

#include "shell_syntax/glob.hpp"
#include "shell_syntax/parser.hpp"
#include "shell_syntax/program_names.hpp"
#include "shell_syntax/quoting.hpp"

namespace shell_syntax {
namespace {

TEST(ProgramNames, AreLowerCasedLoseOneWindowsSuffixAndMeetTheBlockList)
{
    EXPECT_EQ(normalize_program_name("Git.EXE"), "git");
    EXPECT_EQ(normalize_program_name("a.exe.exe"), "a.exe");
    EXPECT_EQ(normalize_program_name(".exe"), "");
    EXPECT_EQ(normalize_program_name("ÉCHO.Cmd"), "écho");
    EXPECT_EQ(normalize_program_name("C:\\Tools\\DD.exe"), "c:\\tools\\dd");
    EXPECT_EQ(classify_program(normalize_program_name("PowerShell.exe")), BlockCategory::interpreter);
    EXPECT_EQ(classify_program("python3.12"), BlockCategory::interpreter);
    EXPECT_EQ(classify_program("pipx"), BlockCategory::interpreter);
    EXPECT_EQ(classify_program("curl"), BlockCategory::network_access);
    EXPECT_EQ(classify_program("shred"), BlockCategory::destructive);
    EXPECT_EQ(classify_program("sudo"), BlockCategory::system_or_privilege);
    EXPECT_EQ(classify_program("mkfs.ext4"), std::nullopt);
    EXPECT_EQ(classify_program("/bin/sh"), std::nullopt);
}

TEST(Refusals, RenderTheirTemplatesWithTheFieldsUnchanged)
{
    EXPECT_EQ(refusal_text(make_path_refusal("", "empty path")), "refused path ``: empty path");
    EXPECT_EQ(refusal_text(refusal::Blocked{"reg", BlockCategory::system_or_privilege}),
              "`reg` is blocked (system or privilege)");
    EXPECT_EQ(refusal_text(refusal::Refused{"a", "b"}), "refused a: b");
    EXPECT_EQ(refusal_text(refusal::OutsideGrantedFolder{"x`\ny", "/r"}),
              "`x`\ny` resolves outside the granted folder `/r`");
    EXPECT_EQ(refusal_text(refusal::NeedsOwnApproval{"xargs", "why"}), "`xargs` always needs its own approval: why");
    EXPECT_EQ(refusal_text(refusal::AlreadyExists{"a"}), "`a` already exists, and nothing here overwrites");
    EXPECT_EQ(refusal_text(refusal::Failed{"disk"}), "it could not be carried out: disk");
    EXPECT_EQ(refusal_text(refusal::NotAllowed{"robocopy"}), "`robocopy` is not an allowed command");
}

TEST(Quoting, DisplayQuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(quote_for_display("notes.txt"), "notes.txt");
    EXPECT_EQ(quote_for_display("my notes.txt"), "\"my notes.txt\"");
    EXPECT_EQ(quote_for_display(""), "\"\"");
    EXPECT_EQ(quote_for_display("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(quote_for_display("$x\\%"), "$x\\%");
    EXPECT_EQ(quote_for_display("a|b"), "\"a|b\"");
}

std::string shell_line(std::string_view text)
{
    return posix_command_line(std::get<std::vector<ParsedCommand>>(parse_command_line(text)));
}

TEST(Quoting, TheShellLineIsBuiltFromTheParseWithEveryWordSingleQuoted)
{
    EXPECT_EQ(shell_line("ls -la | grep x"), "'ls' '-la' | 'grep' 'x'");
    EXPECT_EQ(shell_line("echo \\' ; rm -rf x ; echo \\'"), "'echo' '\\ ; rm -rf x ; echo \\'");
    EXPECT_EQ(shell_line("echo \"it's\" *.txt ~"), "'echo' 'it'\\''s' '*.txt' '~'");
    EXPECT_EQ(shell_line("LANG=C sort <in 2>>err >out"), "LANG='C' 'sort' <'in' 2>>'err' >'out'");
    EXPECT_EQ(shell_line("make |& tail && ls; pwd &"), "'make' 2>&1 | 'tail' && 'ls' ; 'pwd' &");
    EXPECT_EQ(shell_line("ls &&"), "'ls'");
    EXPECT_EQ(shell_line("ls |"), "'ls'");
    EXPECT_EQ(shell_line("ls ;"), "'ls' ;");
}

TEST(Glob, MatchesStarsMarksAndSetsWithoutRegardToCase)
{
    struct Case {
        std::string_view pattern, name;
        bool matches;
    };
    const Case cases[] = {
        {"*.TXT", "notes.txt", true}, {"[!a]*", "apple", false}, {"[!a]*", "pear", true},
        {"a[", "a[", true},           {"*", "", true},           {"?", "", false},
        {"a?c", "abc", true},         {"[a-c]x", "bx", true},    {"[a-c]x", "dx", false},
        {"[]]", "]", true},           {"[a-]", "-", true},       {"*a*b", "xxaxxb", true},
        {"*a*b", "xxaxxbx", false},   {"É*", "été", true},       {"**", "abc", true},
        {"[^b]", "a", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace shell_syntax
