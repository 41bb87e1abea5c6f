/*
 * Checks how a requested name is cut down to a plain file name for the dialog, and how its
 * extension becomes a single filter.
 */
#include <gtest/gtest.h>

#include "save_file/suggested_name.hpp"

namespace {

TEST(SuggestedName, TakesTheLastComponentOfAWindowsPath)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Both slashes separate, trailing ones and "." are skipped, and a path ending in ".." or a
    // bare drive has no name left. The invalid byte 0xFF becomes the three UTF-8 bytes of the
    // replacement character.
    const Case cases[] = {
        {"notes.md", "notes.md"},
        {"exports/2024/a.csv", "a.csv"},
        {"exports\\2024\\a.csv", "a.csv"},
        {"folder/report/", "report"},
        {"README", "README"},
        {"", "download"},
        {"/", "download"},
        {"\\", "download"},
        {"C:\\", "download"},
        {"a/..", "download"},
        {"a/./b.txt/.", "b.txt"},
        {"bad\xff.txt", "bad\xEF\xBF\xBD.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(save_file::suggested_file_name(c.name), c.expected) << c.name;
}

TEST(SuggestedName, OneFilterForTheExtension)
{
    auto md = save_file::extension_filter("notes.md");
    ASSERT_TRUE(md);
    EXPECT_EQ(md->label, "MD");
    EXPECT_EQ(md->extensions, std::vector<std::string>{"md"});

    auto pdf = save_file::extension_filter("exports/Report.Final.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->label, "PDF");
    EXPECT_EQ(pdf->extensions, std::vector<std::string>{"pdf"});

    // No filter for a leading dot alone, a dot in a folder name, an empty extension or one that is
    // not valid UTF-8.
    for (const char* none : {"README", ".bashrc", "", "dir.d/file", "report.", "a.\xff"})
        EXPECT_FALSE(save_file::extension_filter(none)) << none;
}

}  // namespace
