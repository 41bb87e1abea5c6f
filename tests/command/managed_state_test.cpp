/*
 * Checks the store of shared objects that is keyed by their type: a lookup gives back the
 * registered pointer or null, and a second object of one type ends the process.
 */
#include <gtest/gtest.h>

#include "command/managed_state.hpp"

namespace {

struct VoiceLike {
    int value = 3;
};
struct OtherState { };

TEST(ManagedState, HoldsOneObjectPerType)
{
    command::ManagedState state;
    EXPECT_EQ(state.find<VoiceLike>(), nullptr);
    auto voice = std::make_shared<VoiceLike>();
    state.manage(voice);
    EXPECT_EQ(state.find<VoiceLike>(), voice);
    EXPECT_EQ(state.find<OtherState>(), nullptr);
}

TEST(ManagedStateDeathTest, RegisteringATypeTwiceStopsTheProcess)
{
    auto twice = [] {
        command::ManagedState state;
        state.manage(std::make_shared<VoiceLike>());
        state.manage(std::make_shared<VoiceLike>());
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern leaves room for whatever namespace is printed before the type name.
    EXPECT_DEATH(twice(), "managed state .*VoiceLike registered twice");
}

}  // namespace
