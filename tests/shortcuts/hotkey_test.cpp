/*
 * Checks that a hotkey text parses to a modifier mask and a key name whatever the order, case or
 * alias of its modifiers, and that incomplete or unknown combinations are refused.
 */
#include <gtest/gtest.h>

#include "platform/shortcuts/hotkey.hpp"

namespace {

using platform::Hotkey;

TEST(Hotkey, ParsesModifiersInAnyOrderAndCase)
{
    struct Case {
        const char* text;
        Hotkey expected;
    };
    const std::uint8_t ctrl_alt = platform::modifier_control | platform::modifier_alt;
    // A bare letter or digit is turned into its key name, so o gives KeyO and 7 gives Digit7. No
    // modifier at all is accepted, as Escape shows.
    const Case cases[] = {
        {"Control+Alt+Space", {ctrl_alt, "Space"}},
        {"alt+ctrl+space", {ctrl_alt, "Space"}},
        {"Control+Alt+KeyD", {ctrl_alt, "KeyD"}},
        {"Ctrl+Alt+o", {ctrl_alt, "KeyO"}},
        {"Shift+Super+F12", {platform::modifier_shift | platform::modifier_super, "F12"}},
        {"CommandOrControl+7", {platform::modifier_control, "Digit7"}},
        {"Escape", {0, "Escape"}},
    };
    for (const auto& c : cases) {
        auto hotkey = platform::parse_hotkey(c.text);
        ASSERT_TRUE(hotkey) << c.text << ": " << hotkey.error();
        EXPECT_EQ(*hotkey, c.expected) << c.text;
    }
    EXPECT_EQ(platform::to_string({ctrl_alt, "KeyO"}), "Control+Alt+KeyO");
}

TEST(Hotkey, RefusesWhatIsNotACombination)
{
    // F12 parses above, while F25 is out of range.
    for (const char* bad : {"", "Control+", "+KeyA", "Hyper+KeyA", "Control+Alt+Banana", "Control+F25", "KeyAB"})
        EXPECT_FALSE(platform::parse_hotkey(bad)) << bad;
}

}  // namespace
