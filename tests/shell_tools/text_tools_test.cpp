/*
 * Checks the commands that read, count and reshape text, fed from files, from a pipe or from their
 * own words. Input is split into lines without their endings before tools pass it on, which
 * explains why counts differ between a file and a pipe. Many cases differ from the usual Unix
 * tools, such as ignored options and fallback counts, and the exact output is pinned so that those
 * differences stay deliberate.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tool_runner.hpp"

namespace {

using tool_runner::Lines;
namespace fs = std::filesystem;

class TextTools : public tool_runner::GrantedFolder {
protected:
    // Writes lines numbered from 1, so line k of the file is at index k - 1 when it is read back
    // without a heading.
    void numbered_file(const char* name, int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += fmt::format("line {}\n", i);
        write(name, text);
    }
};

TEST_F(TextTools, CatHeadsSeveralFilesAndStopsAtFiveThousandLines)
{
    // One file has Windows line endings and the other lacks a final newline; neither may show in
    // the output.
    write("a.txt", "one\r\ntwo\n");
    write("b.txt", "three");
    EXPECT_EQ(lines_of("cat a.txt"), (Lines{"one", "two"}));
    // Headings appear only when several files are given.
    EXPECT_EQ(lines_of("type a.txt b.txt"), (Lines{"== a.txt ==", "one", "two", "== b.txt ==", "three"}));
    EXPECT_EQ(lines_of("cat"), Lines{});

    numbered_file("long.txt", 6000);
    Lines cut = lines_of("cat long.txt a.txt");
    ASSERT_EQ(cut.size(), 5001u);
    EXPECT_EQ(cut[4999], "line 4999");
    EXPECT_EQ(cut.back(), "… truncated");
}

TEST_F(TextTools, PlainFilesAreReadUpToOneMebibyte)
{
    // The two sizes sit on either side of the limit: 1024 * 1024 bytes is still accepted and one
    // byte more is refused.
    write("exact.txt", std::string(1'048'576, 'x'));
    write("over.txt", std::string(1'048'577, 'x'));
    EXPECT_EQ(lines_of("cat exact.txt").at(0).size(), 1'048'576u);
    EXPECT_EQ(refusal_of("cat over.txt"), "it could not be carried out: the file is too large to read here");
    // A pipe never holds the run waiting for a writer.
    ASSERT_EQ(::mkfifo((root / "pipe.pdf").c_str(), 0600), 0);
    EXPECT_EQ(refusal_of("cat pipe.pdf"), "it could not be carried out: it is not a regular file");
    // The lone byte 0xE9 is an é in Latin-1 but incomplete in UTF-8, so it turns into U+FFFD.
    write("bad.txt", "caf\xe9");
    EXPECT_EQ(lines_of("cat bad.txt"), (Lines{"caf\xEF\xBF\xBD"}));
}

TEST_F(TextTools, DocumentsAreReadAsTheirText)
{
    documents::write_word(root / "memo.docx",
                          {"<w:p><w:t>Budget: error in row 3</w:t></w:p>", "<w:p><w:t>fine</w:t></w:p>"});
    EXPECT_EQ(lines_of("cat memo.docx"), (Lines{"Budget: error in row 3", "fine"}));
    // Each paragraph of the document becomes one line, so grep's line number counts paragraphs.
    // With no file named, grep searches the whole folder.
    EXPECT_EQ(lines_of("grep -i ERROR"), (Lines{"memo.docx:1: Budget: error in row 3"}));
}

TEST_F(TextTools, HeadAndTailCountLinesFromEitherEnd)
{
    numbered_file("f.txt", 20);
    write("three.txt", "a\nb\nc\n");
    EXPECT_EQ(lines_of("head -n 0 f.txt"), Lines{});
    // A count that is not a number falls back to 10. So do the joined form -n5 and the option -c,
    // neither of which is understood as a line count.
    EXPECT_EQ(lines_of("head -n abc f.txt").size(), 10u);
    EXPECT_EQ(lines_of("head -n5 f.txt").size(), 10u);
    EXPECT_EQ(lines_of("head -c 5 f.txt").size(), 10u);
    // The plus sign has no special meaning: +2 is just 2. The count applies to each file
    // separately, and no headings are added.
    EXPECT_EQ(lines_of("head -n +2 f.txt three.txt"), (Lines{"line 1", "line 2", "a", "b"}));
    EXPECT_EQ(lines_of("tail three.txt"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(lines_of("tail -n 2 f.txt"), (Lines{"line 19", "line 20"}));
    EXPECT_EQ(lines_of("cat three.txt | tail -n 1"), (Lines{"c"}));
}

TEST_F(TextTools, GrepSearchesPipedLinesFilesAndWholeFolders)
{
    write("notes.txt", "first\nsecond\nError: x   \n");
    write("sub/deep.txt", "no error here\n");
    // One byte over the reading limit. A folder search passes over such a file, where naming it to
    // cat is a refusal.
    write("sub/big.txt", std::string(1'048'577, 'e'));
    // Blanks at the end of the matching line are trimmed.
    EXPECT_EQ(lines_of("grep -i error notes.txt"), (Lines{"notes.txt:3: Error: x"}));
    // Without -i the case matters, so the capital in notes.txt does not match.
    EXPECT_EQ(lines_of("findstr error"), (Lines{"sub/deep.txt:1: no error here"}));
    EXPECT_EQ(lines_of("grep -i error sub"), (Lines{"sub/deep.txt:1: no error here"}));
    EXPECT_EQ(lines_of("ls | grep txt"), (Lines{"notes.txt"}));
    EXPECT_EQ(lines_of("grep \"\" notes.txt").size(), 3u);
    EXPECT_EQ(refusal_of("grep"), "could not read the command: grep needs something to search for");
}

TEST_F(TextTools, WcCountsFilesAndPipedLinesTheirOwnWay)
{
    write("f.txt", "a b\nc");
    // The last line counts although it has no newline, giving 2 lines; the bytes are the file's
    // real size.
    EXPECT_EQ(lines_of("wc f.txt"), (Lines{"f.txt  2 lines  3 words  5 bytes"}));
    // A pipe carries lines without endings, so one byte is added back for each: 3 + 1 and 1 + 1
    // make 6, although the file has 5.
    EXPECT_EQ(lines_of("cat f.txt | wc"), (Lines{"2 lines  3 words  6 bytes"}));
    // With neither file nor pipe, wc ends up on a folder and reports that, unlike the line tools
    // below, which ask for input.
    EXPECT_EQ(refusal_of("wc"), "it could not be carried out: Is a directory");
}

TEST_F(TextTools, LineToolsNumberSortCollapseAndCut)
{
    write("n.txt", "10\n9\nx\n1.5\n");
    write("u.txt", "a\na\nb\na\n");
    write("b.txt", "b\na\nb\n");
    write("csv.txt", "x,y,z\none\ta\n");
    EXPECT_EQ(lines_of("nl u.txt"), (Lines{"     1  a", "     2  a", "     3  b", "     4  a"}));
    // Numbers go by value, and text that is not a number comes last.
    EXPECT_EQ(lines_of("sort -n n.txt"), (Lines{"1.5", "9", "10", "x"}));
    // Compared as bytes, 1.5 precedes 10 because the dot sorts before the digit 0.
    EXPECT_EQ(lines_of("sort n.txt"), (Lines{"1.5", "10", "9", "x"}));
    EXPECT_EQ(lines_of("sort -r -u b.txt"), (Lines{"b", "a"}));
    // Only neighbouring equal lines collapse, so the last a, cut off by b, is counted anew.
    EXPECT_EQ(lines_of("uniq -c u.txt"), (Lines{"      2 a", "      1 b", "      1 a"}));
    EXPECT_EQ(lines_of("uniq u.txt"), (Lines{"a", "b", "a"}));
    // Fields come out in the order asked for. A line without the delimiter is one single field, so
    // field 1 is the whole line and field 2 is left out.
    EXPECT_EQ(lines_of("cut -d , -f 2,1 csv.txt"), (Lines{"y,x", "one\ta"}));
    // The default delimiter is the tab. A line with too few fields still yields an empty line, so
    // line counts are kept.
    EXPECT_EQ(lines_of("cut -f 3 csv.txt"), (Lines{"", ""}));
    EXPECT_EQ(lines_of("cut -f 1 csv.txt"), (Lines{"x,y,z", "one"}));
    EXPECT_EQ(lines_of("cut -d \"\" -f 2,3 csv.txt"), (Lines{"x,", "on"}));
    EXPECT_EQ(refusal_of("cut u.txt"), "could not read the command: cut needs -f to say which fields to keep");
    // The list breaks the rule twice, with 0 and with a range, and is refused as a whole.
    EXPECT_EQ(refusal_of("cut -f 0,2-4 u.txt"),
              "could not read the command: cut -f expects field numbers, counting from 1");
    for (const char* tool : {"nl", "sort", "uniq", "cut -f 1"})
        EXPECT_EQ(refusal_of(tool), "could not read the command: give it a file, or pipe something into it") << tool;
}

TEST_F(TextTools, BasenameDirnameAndEchoWorkOnTheirWords)
{
    // A trailing slash is dropped, a backslash separates like a slash, and a lone slash leaves an
    // empty name.
    EXPECT_EQ(lines_of("basename a/b/ a\\b.txt / plain"), (Lines{"b", "b.txt", "", "plain"}));
    // The path is cut at the last slash only: a//b keeps one slash, and /file has nothing left
    // before it and becomes a dot.
    EXPECT_EQ(lines_of("dirname a/b/ file /file a//b"), (Lines{"a", ".", ".", "a/"}));
    EXPECT_EQ(lines_of("echo"), (Lines{""}));
    // The -n is swallowed, and the star is printed as written because it is never expanded to file
    // names.
    EXPECT_EQ(lines_of("echo -n hello *"), (Lines{"hello *"}));
}

}  // namespace
