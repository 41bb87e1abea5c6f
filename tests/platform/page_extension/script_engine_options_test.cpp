#include "platform/gtk/page_extension/script_engine_options.hpp"

#include <gtest/gtest.h>

namespace {

// A version of the engine that renamed or dropped an option would silently run the
// pages with its own value: each one must be known to the engine built against and
// read back as set.
TEST(ScriptEngineOptions, EveryOptionIsKnownToThisEngineAndTakesItsValue)
{
    EXPECT_TRUE(page_extension::set_script_engine_options().empty());
    for (const auto& option : page_extension::script_engine_options) {
        gint value = 0;
        ASSERT_TRUE(jsc_options_get_int(option.name, &value)) << option.name;
        EXPECT_EQ(value, option.value) << option.name;
    }
}

TEST(ScriptEngineOptions, AnOptionTheEngineDoesNotHaveIsNamedAndTheOthersStillSet)
{
    const page_extension::ScriptEngineOption options[] = {
        {"noSuchOptionInAnyEngine", 1},
        {"thresholdForOptimizeSoon", 4321},
    };
    EXPECT_EQ(page_extension::set_script_engine_options(options), std::vector<std::string>{"noSuchOptionInAnyEngine"});
    gint value = 0;
    ASSERT_TRUE(jsc_options_get_int("thresholdForOptimizeSoon", &value));
    EXPECT_EQ(value, 4321);
}

}  // namespace
