/*
 * Guards the table that maps command names to built-in tools and the properties each tool
 * declares. One test walks the table and looks every name up again, one compares the full set of
 * tools behind each property, and one checks the options that find refuses. Because whole sets and
 * totals are compared, adding a tool, a name or a property means updating the expectations here.
 */
#include "shell_tools/builtin.hpp"

#include <gtest/gtest.h>

#include <set>

#include "shell_syntax/program_names.hpp"

namespace {

using shell_tools::find_builtin;

TEST(ToolTable, TwentyFourToolsAnswerToThirtyOneNamesAndNoOthers)
{
    std::set<std::string_view> names;
    for (const auto& tool : shell_tools::builtin_tools())
        for (std::string_view name : tool.names) {
            // The insert reports false when another tool already claimed the name, which would
            // make the lookup ambiguous.
            EXPECT_TRUE(names.insert(name).second) << name;
            // Comparing addresses requires that the lookup return the table's own entry and not a
            // copy.
            EXPECT_EQ(find_builtin(name), &tool) << name;
        }
    EXPECT_EQ(shell_tools::builtin_tools().size(), 24u);
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(find_builtin("dir")->name(), "ls");
    // The lookup itself is exact, as the capital LS below shows; case and the .EXE ending have to
    // be removed by normalising first.
    EXPECT_EQ(find_builtin(shell_syntax::normalize_program_name("LS.EXE"))->name(), "ls");
    for (const char* other : {"copy", "move", "md", "rd", "LS", "sh", ""})
        EXPECT_EQ(find_builtin(other), nullptr) << other;
}

TEST(ToolTable, EachToolDeclaresWhatTheReviewAndTheRunRelyOn)
{
    // Collects the main name of every tool with the property, so aliases such as dir do not
    // appear. Comparing the set fails both for a missing tool and for one too many.
    auto names_where = [](auto property) {
        std::set<std::string_view> names;
        for (const auto& tool : shell_tools::builtin_tools())
            if (property(tool))
                names.insert(tool.name());
        return names;
    };
    using Names = std::set<std::string_view>;
    EXPECT_EQ(names_where([](auto& t) { return t.changes_files; }), (Names{"mkdir", "touch", "mv", "cp", "rm"}));
    EXPECT_EQ(names_where([](auto& t) { return t.deletes; }), (Names{"rm"}));
    EXPECT_EQ(names_where([](auto& t) { return t.reads_piped_input; }),
              (Names{"head", "tail", "grep", "wc", "nl", "sort", "uniq", "cut"}));
    EXPECT_EQ(names_where([](auto& t) { return t.operands_are_text; }), (Names{"basename", "dirname", "echo"}));
    EXPECT_EQ(names_where([](auto& t) { return t.first_operand_is_pattern; }), (Names{"grep"}));
    // Asked in the negative: these two are the exceptions, and the output of every other tool is
    // marked as untrusted.
    EXPECT_EQ(names_where([](auto& t) { return !t.output_is_untrusted; }), (Names{"date", "echo"}));
    EXPECT_TRUE(find_builtin("find")->option_takes_value("-maxdepth"));
    EXPECT_FALSE(find_builtin("find")->option_takes_value("-size"));
    EXPECT_TRUE(find_builtin("cut")->option_takes_value("-d"));
    // For sort the -n is a plain flag, so in a command such as sort -n n.txt the next word is
    // still the file.
    EXPECT_FALSE(find_builtin("sort")->option_takes_value("-n"));
}

TEST(ToolTable, FindRefusesTheOptionsThatLaunchCommandsWhereverTheyStand)
{
    const auto* find = find_builtin("find");
    for (const char* option : {"-exec", "-execdir", "-ok", "-delete"}) {
        // Placing the option right after -name checks that it is refused even where a pattern is
        // expected.
        std::vector<std::string> args{".", "-name", option};
        // The result is a refusal or nothing, so here a value means refused, the reverse of the
        // tools' run results.
        auto refusal = find->check_args(args);
        ASSERT_TRUE(refusal) << option;
        EXPECT_EQ(shell_syntax::refusal_text(*refusal), std::string("`find ") + option +
                                                            "` always needs its own approval: it turns a search into a "
                                                            "command launcher, which this tool never does");
    }
    std::vector<std::string> plain{".", "-name", "*.txt", "-type", "f"};
    EXPECT_FALSE(find->check_args(plain));
}

}  // namespace
