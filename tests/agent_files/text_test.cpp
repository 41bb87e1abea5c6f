/*
 * Checks the text helpers behind reading and editing on strings alone, without touching the disk.
 * Rendering numbers the lines, pages through them and stops at a byte budget. For an edit,
 * find_edit_matches yields the texts in the file's line endings with their positions, and
 * apply_edit_matches then needs that result together with the same content. Hunks are built from a
 * position and a length, then rendered.
 */
#include "agent_files/text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace agent_files;

std::string numbered_file(int lines)
{
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(NumberedLines, PagesThroughAFileWithNotesOnlyWhenLinesAreLeftOut)
{
    // Leaving out offset and limit shows all lines. An offset of 0 counts as 1, and a limit of 0
    // still shows one line. The CR of a CR LF pair is dropped from the output.
    struct Case {
        std::string text;
        std::optional<std::uint32_t> offset, limit;
        std::string shown;
    } cases[] = {
        {"", {}, {}, "(the file is empty)"},
        {"\n", {}, {}, "   1\t\n"},
        {"a\r\nb", {}, {}, "   1\ta\n   2\tb\n"},
        {"a\nb\nc\n", 0, {}, "   1\ta\n   2\tb\n   3\tc\n"},
        {"a\nb\nc\n", 3, {}, "   3\tc\n(showing lines 3-3 of 3)\n"},
        {"a\nb\nc\n", 2, 0, "   2\tb\n(showing lines 2-2 of 3)\n"},
        {"a\nb\nc\n", 1, 2, "   1\ta\n   2\tb\n(showing lines 1-2 of 3)\n"},
        {"a\nb\nc\n", 4, {}, "(offset 4 is past the end of the file; it has 3 lines)"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(render_numbered_lines(each.text, each.offset, each.limit), each.shown) << each.text;

    // From 9995, 16 lines reach exactly 10010. The number column is four wide for small files and
    // five here, so 9995 gets one space of padding.
    std::string wide = render_numbered_lines(numbered_file(10010), 9995, 16);
    EXPECT_TRUE(wide.starts_with(" 9995\tline 9995\n")) << wide.substr(0, 40);
    EXPECT_NE(wide.find("10010\tline 10010\n(showing lines 9995-10010 of 10010)\n"), std::string::npos);
}

TEST(NumberedLines, StopAtTheBudgetAndCutAFirstLineTooLongForIt)
{
    std::string many = render_numbered_lines(numbered_file(20000), {}, {});
    auto note = many.find("… output capped at 50000 bytes: ");
    ASSERT_NE(note, std::string::npos);
    EXPECT_LE(note, read_budget_bytes);
    EXPECT_NE(many.find("more lines not shown. Read again with offset="), std::string::npos);

    std::string long_line(80000, 'y');
    std::string alone = render_numbered_lines(long_line + "\nz\n", 1, 0);
    // The notes come on top of the budget, which the spare 200 bytes allow for.
    EXPECT_LT(alone.size(), read_budget_bytes + 200);
    EXPECT_NE(alone.find(" …(line truncated)\n… output capped at 50000 bytes; that line was cut short.\n"),
              std::string::npos);
    std::string with_more = render_numbered_lines(long_line + "\nz\n", {}, {});
    EXPECT_NE(with_more.find("… output capped at 50000 bytes: 1 more line not shown. Read again with offset=2.\n"
                             "(showing lines 1-1 of 2)\n"),
              std::string::npos);
    // A cut never splits a character.
    std::string wide_chars;
    for (int i = 0; i < 30000; ++i)
        wide_chars += "é";
    std::string cut = render_numbered_lines(wide_chars, {}, {});
    auto marker = cut.find(" …(line truncated)");
    ASSERT_NE(marker, std::string::npos);
    // Each `é` takes two bytes in UTF-8, and the padded number with its tab takes 5. The rest
    // before the marker must be even, or half a character was kept.
    EXPECT_EQ((marker - 5) % 2, 0u);
}

TEST(EditMatching, FindsTheTextWhateverLineEndingsTheFileUsesAndKeepsTheFilesEndings)
{
    std::string crlf_file = "one\r\ntwo\r\nthree\r\n";
    auto match = find_edit_matches(crlf_file, "one\ntwo\n", "uno\ndos\n");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->old_text, "one\r\ntwo\r\n");
    EXPECT_EQ(apply_edit_matches(crlf_file, *match, false), "uno\r\ndos\r\nthree\r\n");

    std::string lf_file = "one\ntwo\n";
    match = find_edit_matches(lf_file, "one\r\ntwo", "1\r\n2");
    ASSERT_TRUE(match);
    EXPECT_EQ(apply_edit_matches(lf_file, *match, false), "1\n2\n");

    EXPECT_FALSE(find_edit_matches(lf_file, "three", "3"));
    match = find_edit_matches("aaaa", "aa", "b");
    ASSERT_TRUE(match);
    // Matches do not overlap: after the one at 0 the search goes on at 2, not at 1.
    EXPECT_EQ(match->positions, (std::vector<std::size_t>{0, 2}));
    match = find_edit_matches("x y x z x", "x", "w");
    EXPECT_EQ(apply_edit_matches("x y x z x", *match, false), "w y x z x");
    EXPECT_EQ(apply_edit_matches("x y x z x", *match, true), "w y w z w");
}

TEST(EditHunks, ShowOnlyTheChangedLinesAndAtMostFortyOfThem)
{
    std::string content = "first\nabc\nlast\n";
    // Just `b` is replaced, but the hunk widens to the whole line it stands on.
    EditHunk hunk = build_edit_hunk(content, content.find('b'), 1, "x");
    EXPECT_EQ(hunk.line, 2u);
    EXPECT_EQ(render_edit_hunk(hunk), "@@ line 2 @@\n-abc\n+axc\n");

    // A CR LF file's line ends are not part of the lines shown.
    content = "first\r\nabc\r\nlast\r\n";
    hunk = build_edit_hunk(content, content.find('b'), 1, "x");
    EXPECT_EQ(render_edit_hunk(hunk), "@@ line 2 @@\n-abc\n+axc\n");

    // Two new lines after an unchanged one: nothing removed, the hunk at the first added line.
    content = "keep\nafter\n";
    hunk = build_edit_hunk(content, 0, 4, "keep\nnew 1\nnew 2");
    EXPECT_TRUE(hunk.removed.empty());
    EXPECT_EQ(hunk.added, (std::vector<std::string>{"new 1", "new 2"}));
    EXPECT_EQ(hunk.line, 2u);

    std::string old_block, new_block;
    for (int i = 0; i < 30; ++i) {
        old_block += "old " + std::to_string(i) + (i < 29 ? "\n" : "");
        new_block += "new " + std::to_string(i) + (i < 29 ? "\n" : "");
    }
    // All 30 old and 30 new lines differ, making 60. The first 40 are shown, the 30 removed and
    // then `new 0` to `new 9`, and the other 20 are counted.
    hunk = build_edit_hunk(old_block, 0, old_block.size(), new_block);
    std::string shown = render_edit_hunk(hunk);
    EXPECT_NE(shown.find("-old 29\n+new 0\n"), std::string::npos);
    EXPECT_NE(shown.find("+new 9\n… 20 more diff lines\n"), std::string::npos);
    EXPECT_EQ(shown.find("+new 10"), std::string::npos);
}

}  // namespace
