/*
 * Checks how the argument list is scanned for the background and automation switches. A switch
 * counts only when a whole argument equals it, at whatever position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/launch_options.hpp"

namespace {

bool background(std::vector<const char*> arguments) { return app::scan_arguments(arguments).start_in_background; }

TEST(LaunchOptions, BackgroundIsAnExactMatchAnywhere)
{
    EXPECT_TRUE(background({"zintra", "--background"}));
    EXPECT_TRUE(background({"zintra", "--other", "x", "--background"}));
    EXPECT_TRUE(background({"--background"}));  // the program path is scanned too
    EXPECT_FALSE(background({"zintra"}));
    // An empty argument list, without even a program path, is valid input.
    EXPECT_FALSE(background({}));
    // Case, surrounding spaces, missing dashes, an appended value, a cut-off word and a leading
    // non-UTF-8 byte must each defeat the match.
    for (const char* near_miss : {"--Background", "--BACKGROUND", "--background ", " --background", "background",
                                  "-background", "--background=1", "--backgroun", "\xFF--background"})
        EXPECT_FALSE(background({"zintra", near_miss})) << near_miss;
}

TEST(LaunchOptions, AutomationOnlyWhenTheDriverAsks)
{
    EXPECT_FALSE(app::scan_arguments(std::vector<const char*>{"zintra", "--background"}).automation);
    EXPECT_TRUE(app::scan_arguments(std::vector<const char*>{"zintra", "--automation"}).automation);
}

}  // namespace
