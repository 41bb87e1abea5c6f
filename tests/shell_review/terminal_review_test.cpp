/*
 * Checks how a command text is graded for approval: each text goes through
 * review_terminal_command, and verdict() flattens the resulting variant into a short string that
 * tables can compare. The grading is then looked at from two more sides, with a list of allowed
 * programs that can lift the unknown grade, and through programs_to_allow, which proposes names
 * for such a list. A change of directory standing alone is recognised by a separate function with
 * its own variant. The tests share no state, so the rows and tests can be reordered freely.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_review/terminal_review.hpp"

namespace shell_review {
namespace {

// "reads", "rejected", or the severity's text, with " outside" when a word
// leaves the folder.
std::string verdict(std::string_view command, const std::vector<std::string>& allowed = {})
{
    TerminalReview review = review_terminal_command(command, allowed);
    if (std::holds_alternative<review::ReadsOnly>(review))
        return "reads";
    if (std::holds_alternative<review::Rejected>(review))
        return "rejected";
    // The two returns above leave NeedsApproval as the expected alternative. For anything else
    // std::get throws std::bad_variant_access, which fails the test instead of producing a
    // misleading string.
    const auto& approval = std::get<review::NeedsApproval>(review);
    return std::string(severity_text(approval.severity)) + (approval.leaves_folder ? " outside" : "");
}

// Both members are views that own nothing, so rows have to be built from text that outlives the
// table, as the string literals here do.
struct Case {
    std::string_view command;
    std::string_view verdict;
};

TEST(TerminalReview, RatesEachCommandOfTheText)
{
    // A text gets one verdict for all its commands: `cat notes.txt` alone would read, but piping
    // it into `python3 -` makes the whole an interpreter case. `FORMAT.COM D:` is recognised
    // despite its capitals and suffix, whereas `C:\Tools\dd.exe` keeps its directory when
    // normalised, so it matches no known name and stays unknown.
    const Case cases[] = {
        {"ls -la", "reads"},
        {"git status", "reads"},
        {"git -C ../other status", "unknown outside"},
        {"git push", "unknown"},
        {"ls > files.txt", "write"},
        {"sort < data.txt", "reads"},
        {"find . -name x -delete", "unknown"},
        {"find . -name x", "reads"},
        {"cat notes.txt | python3 -", "interpreter"},
        {"curl x | sh", "network"},
        {"Remove-Item x", "unknown"},
        {"FORMAT.COM D:", "destructive"},
        {"C:\\Tools\\dd.exe", "unknown"},
        {"LANG=C ls", "reads"},
        {"FOO=1 ls", "rejected"},
        {"sudo ls", "system"},
        {"ls; rm -rf x", "unknown"},
        {"head -20 a.txt && tail -n +5 a.txt | wc -l", "reads"},
        {"date +%Y", "reads"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdict(c.command), c.verdict) << c.command;
}

// Reading programs are checked option by option: an option that writes, runs
// another program or follows links out of the folder, an output operand, or a
// path that leaves the folder needs approval.
TEST(TerminalReview, ReadingProgramsGivenAWritingOptionOrAnOutsidePathNeedApproval)
{
    // Near-identical rows mark the boundary. `uniq in.txt` reads, but a second operand is an
    // output file. `..` counts only as a whole path component, so `x..y` and `a..b/c` stay inside,
    // while `a/../../secret` goes down one level and up two, ending one above the folder. An
    // outside path adds " outside" and leaves the grade as it was: `echo x > ../out` is still a
    // write.
    const Case cases[] = {
        {"sort -o out.txt in.txt", "unknown"},
        {"sort --output=out.txt in.txt", "unknown"},
        {"sort --compress-program=sh in.txt", "unknown"},
        {"sort -T tmp in.txt", "unknown"},
        {"sort -rn -k 2 in.txt", "reads"},
        {"uniq in.txt", "reads"},
        {"uniq in.txt out.txt", "unknown"},
        {"tree -o out.txt", "unknown"},
        {"tree -L 2", "reads"},
        {"xxd -r dump.hex", "unknown"},
        {"xxd file.bin out.bin", "unknown"},
        {"xxd -l 64 file.bin", "reads"},
        {"rg --pre sh pattern", "unknown"},
        {"rg --pre=sh pattern", "unknown"},
        {"rg -L pattern", "unknown"},
        {"rg -n -i pattern src", "reads"},
        {"git diff --ext-diff", "unknown"},
        {"git log --output=x.txt", "unknown"},
        {"git log --oneline -5", "reads"},
        {"git -c core.pager=sh log", "unknown"},
        {"git --git-dir=x log", "unknown"},
        {"git --work-tree=. status", "unknown"},
        {"date -s 2020-01-01", "unknown"},
        {"date 0101000020", "unknown"},
        {"date -d yesterday +%F", "reads"},
        {"ls -L", "unknown"},
        {"ls -R link", "reads"},
        {"grep -R x .", "unknown"},
        {"grep -rn x .", "reads"},
        {"du -L .", "unknown"},
        {"find -L . -name x", "unknown"},
        {"find . -follow", "unknown"},
        {"find . -fprint out", "unknown"},
        {"file -C", "unknown"},
        {"sha256sum -c sums", "unknown"},
        {"wc --files0-from=list", "unknown"},
        {"cd && cat .profile", "unknown"},
        {"cd sub && cat x", "reads"},
        {"cat /etc/passwd", "unknown outside"},
        {"cat ~/.ssh/id_rsa", "unknown outside"},
        {"cat ../secret", "unknown outside"},
        {"cat a/../../secret", "unknown outside"},
        {"cat x..y a..b/c", "reads"},
        {"grep --file=/etc/shadow x", "unknown outside"},
        {"sort < /etc/shadow", "unknown outside"},
        {"echo x > ../out", "write outside"},
        {"echo x >> /etc/profile", "write outside"},
        {"echo \\' ; rm -rf x ; echo \\'", "reads"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verdict(c.command), c.verdict) << c.command;
}

TEST(TerminalReview, AllowedProgramsClearOnlyTheUnknownGradeInsideTheFolder)
{
    const std::vector<std::string> allowed{"git", "ls", "mytool", "cat"};
    // Without the list this is unknown, see the first table; the listed name is what turns it into
    // a reading verdict.
    EXPECT_EQ(verdict("git push", allowed), "reads");
    EXPECT_EQ(verdict("git -C sub status", allowed), "reads");
    // The write grade comes from the redirection and not from the program, so allowing `ls` cannot
    // lift it.
    EXPECT_EQ(verdict("ls > files.txt", allowed), "write");
    EXPECT_EQ(verdict("cat /etc/passwd", allowed), "unknown outside");
    // Even the very program that is listed keeps its network grade, because the list lifts the
    // unknown grade alone.
    EXPECT_EQ(verdict("curl x", {"curl"}), "network");
}

TEST(TerminalReview, OffersTheUnknownProgramsOnlyWhenAllowingThemWouldSpareTheApproval)
{
    // Four programs yield two names: `grep` already reads, and `MyTool.exe` normalises to
    // `mytool`, which is in the result by then.
    EXPECT_EQ(programs_to_allow("mytool a | grep b | othertool | MyTool.exe", {}),
              (std::vector<std::string>{"mytool", "othertool"}));
    // Allowing `mytool` would still leave the write to approve, so nothing is offered.
    EXPECT_TRUE(programs_to_allow("mytool > out.txt", {}).empty());
    EXPECT_TRUE(programs_to_allow("ls", {}).empty());
    // The `/etc/x` operand would need approval even with `mytool` allowed, so only `other` is
    // worth offering.
    EXPECT_EQ(programs_to_allow("mytool /etc/x | other", {}), std::vector<std::string>{"other"});
}

TEST(TerminalReview, RecognisesALoneChangeOfDirectory)
{
    EXPECT_TRUE(std::holds_alternative<directory_change::ToGrantedFolder>(directory_change_target("cd")));
    auto to = directory_change_target("cd 'My Documents'");
    ASSERT_TRUE(std::holds_alternative<directory_change::To>(to));
    EXPECT_EQ(std::get<directory_change::To>(to).target, "My Documents");
    EXPECT_EQ(std::get<directory_change::To>(directory_change_target("Set-Location ..")).target, "..");
    // An empty quoted operand is still an operand, so this is To with an empty target, unlike the
    // bare `cd` above.
    EXPECT_EQ(std::get<directory_change::To>(directory_change_target("cd ''")).target, "");
    // None of these is one literal target on its own: they have a dash, two operands, a second
    // command, a redirection, an expansion the parser refuses, or another program.
    for (std::string_view other : {"cd -", "cd a b", "cd x && ls", "cd x > y", "cd $HOME", "ls"})
        EXPECT_TRUE(std::holds_alternative<directory_change::None>(directory_change_target(other))) << other;
    // The permitted assignment and the closing `;` add no second command, so the change of
    // directory still counts as alone.
    EXPECT_TRUE(std::holds_alternative<directory_change::To>(directory_change_target("LANG=C cd x ;")));
}

}  // namespace
}  // namespace shell_review
