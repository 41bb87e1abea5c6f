/*
 * Checks the commands that only report on the folder, along with the two helpers that walk a
 * folder and shorten paths for display. Each test lays out a small tree and compares complete
 * output, so order, folder marks and spacing are part of what is fixed. The limits and the options
 * that are ignored are pinned here too, since a user sees no refusal for them.
 */
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "shell_tools/tool_support.hpp"
#include "tool_runner.hpp"

namespace {

using tool_runner::Lines;
namespace fs = std::filesystem;

class ListingTools : public tool_runner::GrantedFolder { };

TEST_F(ListingTools, LsListsNamesInByteOrderWithFoldersMarked)
{
    write("a.txt", "x");
    write("B.md", "x");
    write("a/inner.txt", "x");
    write(".hidden", "x");
    // The folder mark takes part in the sorting: a.txt comes before a/ because the dot (0x2E) is
    // one below the slash (0x2F), and capitals sort before small letters.
    EXPECT_EQ(lines_of("ls"), (Lines{".hidden", "B.md", "a.txt", "a/"}));
    // A folder operand lists its contents and a file operand its own name. A missing one is echoed
    // instead of refused.
    EXPECT_EQ(lines_of("dir a a.txt missing.txt"), (Lines{"inner.txt", "a.txt", "missing.txt"}));

    ASSERT_TRUE(run("rm a.txt"));
    // The rm creates the staging folder, and ls shows it although commands may not address it.
    EXPECT_EQ(lines_of("ls"), (Lines{".hidden", ".zintra-trash/", "B.md", "a/"}));
}

TEST_F(ListingTools, FindFiltersByNameWithoutRegardToCaseAndByKind)
{
    write("report.txt", "x");
    write("a/notes.TXT", "x");
    write("b/c/data.csv", "x");
    EXPECT_EQ(lines_of("find . -name *.TXT"), (Lines{"a/notes.TXT", "report.txt"}));
    EXPECT_EQ(lines_of("find -iname REPORT*"), (Lines{"report.txt"}));
    EXPECT_EQ(lines_of("find -type d"), (Lines{"a", "b", "b/c"}));
    Lines everything{"a", "a/notes.TXT", "b", "b/c", "b/c/data.csv", "report.txt"};
    // An unknown kind filters nothing. The same goes for -maxdepth 1, which still returns
    // b/c/data.csv, and for -size.
    EXPECT_EQ(lines_of("find -type x"), everything);
    EXPECT_EQ(lines_of("find -maxdepth 1"), everything);
    EXPECT_EQ(lines_of("find . -size +1M"), everything);
    // Results are sorted as a whole, so a precedes b despite the operand order. The starting
    // folders themselves are not listed.
    EXPECT_EQ(lines_of("find b a"), (Lines{"a/notes.TXT", "b/c", "b/c/data.csv"}));
    EXPECT_EQ(lines_of("find report.txt"), Lines{});
    // The option stands where the value of -name belongs and is refused all the same.
    EXPECT_EQ(refusal_of("find . -name -exec"),
              "`find -exec` always needs its own approval: it turns a search into a command launcher, which this tool "
              "never does");
}

TEST_F(ListingTools, AWalkStopsAtFiveThousandPathsAndNeverFollowsLinks)
{
    // Zero-padded numbers make byte order equal to number order, so the first 5000 paths must be
    // exactly f0000 to f4999.
    for (int i = 0; i < 6000; ++i)
        write(fmt::format("many/f{:04}", i), "");
    fs::create_directories(root / "other");
    write("other/secret.txt", "x");
    fs::create_directory_symlink(root / "other", root / "many" / "link");
    std::vector<fs::path> walked;
    shell_tools::walk_folder(root / "many", 0, walked);
    ASSERT_EQ(walked.size(), 5000u);
    EXPECT_EQ(walked.front(), root / "many" / "f0000");
    EXPECT_EQ(walked.back(), root / "many" / "f4999");

    Lines found = lines_of("find other many -name secret.txt");
    // The file can also be reached as many/link/secret.txt; following the link would risk a second
    // hit.
    EXPECT_EQ(found, (Lines{"other/secret.txt"}));
    EXPECT_EQ(lines_of("ls many").size(), 5000u);
}

TEST_F(ListingTools, DuTreePwdAndStatNameEverythingRelativeToTheFolder)
{
    write("a/b/f", "12345");
    write("top.txt", "123");
    // The folder's own relative name is empty, so the line begins with the two separating spaces.
    // The sum is 5 + 3 bytes.
    EXPECT_EQ(lines_of("du"), (Lines{"  8 bytes"}));
    // Only files beneath an operand are summed, so a file given directly counts 0 bytes, unlike in
    // stat below.
    EXPECT_EQ(lines_of("du a top.txt"), (Lines{"a  5 bytes", "top.txt  0 bytes"}));
    EXPECT_EQ(lines_of("tree"), (Lines{"a/", "  b/", "    f", "top.txt"}));
    EXPECT_EQ(lines_of("tree top.txt"), Lines{});
    // Only the folder's last name is shown, not its full path.
    EXPECT_EQ(lines_of("pwd"), (Lines{root.filename().string()}));
    Lines stat = lines_of("stat . top.txt");
    ASSERT_EQ(stat.size(), 2u);
    EXPECT_TRUE(stat[0].starts_with("  folder  ")) << stat[0];
    EXPECT_EQ(stat[1], "top.txt  file  3 bytes");
    EXPECT_EQ(refusal_of("stat top.txt missing"), "it could not be carried out: No such file or directory");
    // The time changes from run to run, so only the shape of the line can be checked.
    EXPECT_TRUE(std::regex_match(lines_of("date").at(0), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

TEST(DisplayRelative, PathsAreNamedFromTheRootDown)
{
    using shell_tools::display_relative;
    EXPECT_EQ(display_relative("/work/Projects", "/work/Projects"), "");
    EXPECT_EQ(display_relative("/work/Projects", "/work/Projects/sub/file.txt"), "sub/file.txt");
    // A shared text prefix is not enough: ProjectsX is a different folder, so the full path is
    // returned.
    EXPECT_EQ(display_relative("/work/Projects", "/work/ProjectsX/file.txt"), "/work/ProjectsX/file.txt");
    // The byte 0xFF can never occur in UTF-8 and is replaced by U+FFFD, whose encoding is EF BF
    // BD.
    EXPECT_EQ(display_relative("/work/Projects", "/work/Projects/bad\xff.txt"), "bad\xEF\xBF\xBD.txt");
}

}  // namespace
