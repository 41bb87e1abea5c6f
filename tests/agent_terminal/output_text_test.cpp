#include <gtest/gtest.h>

#include <string>

#include "agent_terminal/output_text.hpp"

namespace agent_terminal {
namespace {

std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

TEST(OutputText, RendersEmptyFailedAndTimedOutRuns)
{
    EXPECT_EQ(render_run_result({0, "", false}), "(no output)");
    EXPECT_EQ(render_run_result({3, " \n", false}), "(no output)\n\n[exited with code 3]");
    EXPECT_EQ(render_run_result({-1073741819, "boom", false}), "boom\n\n[exited with code -1073741819]");
    EXPECT_EQ(render_run_result({std::nullopt, "", true}), "(no output)\n\n[timed out after 180s and was stopped]");
    EXPECT_EQ(render_run_result({std::nullopt, "Could not start a shell (/bin/sh): x", false}),
              "Could not start a shell (/bin/sh): x");
}

TEST(OutputText, JoinsStandardErrorAndRemovesEscapeSequences)
{
    EXPECT_EQ(combine_command_output("out", "\n \n"), "out");
    EXPECT_EQ(combine_command_output("out", "err\n"), "out\nerr\n");
    EXPECT_EQ(combine_command_output("out\n", "err"), "out\nerr");
    EXPECT_EQ(combine_command_output("", "err"), "err");
    EXPECT_EQ(combine_command_output("a\x1b[31mred\x1b[0mb", ""), "aredb");
    EXPECT_EQ(combine_command_output("a\x1b]0;title\x07"
                                     "b",
                                     ""),
              "ab");
    EXPECT_EQ(combine_command_output("a\x1b]0;t\x1b\\b\x1b]1;u\x1bxc", ""), "abxc");
    EXPECT_EQ(combine_command_output("a\x1b(Bb\x1b", ""), "aBb");
    EXPECT_EQ(combine_command_output("a\x1b[12", ""), "a");
    EXPECT_EQ(combine_command_output("bad \xff byte", ""), "bad \xef\xbf\xbd byte");
}

TEST(OutputText, CutsLongOutputInTheMiddle)
{
    std::string cut = combine_command_output(numbered_lines(2001), "");
    EXPECT_TRUE(cut.starts_with("1\n2\n"));
    EXPECT_NE(cut.find("800\n\n[… 1 lines truncated …]\n\n802\n"), std::string::npos);
    EXPECT_TRUE(cut.ends_with("\n2001"));
    EXPECT_EQ(combine_command_output(numbered_lines(2000), ""), numbered_lines(2000));

    std::string bytes(60000, 'a');
    std::string cut_bytes = combine_command_output(bytes, "");
    EXPECT_EQ(cut_bytes.size(), 50000u);
    EXPECT_EQ(cut_bytes.substr(19988, 30), "\n\n[… OUTPUT TRUNCATED …]\n\n");

    std::string wide = "a";
    while (wide.size() < 60000)
        wide += "€";  // three bytes each: the head's cut point falls inside one
    std::string cut_wide = combine_command_output(wide, "");
    EXPECT_EQ(cut_wide.size(), 49999u);
    EXPECT_EQ(cut_wide.find("\n\n[…"), 19987u);
    EXPECT_TRUE(cut_wide.ends_with(wide.substr(wide.size() - 29982)));
}

}  // namespace
}  // namespace agent_terminal
