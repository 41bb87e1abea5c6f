#include <gtest/gtest.h>

#include "platform/desktop_input/keyboard.hpp"

namespace {

TEST(KeyboardText, KeepsLineFeedAndTabAndDropsEveryOtherControlCharacter)
{
    EXPECT_EQ(platform::keyboard_text("a\r\nb\tc"), U"a\nb\tc");
    EXPECT_EQ(platform::keyboard_text(std::string("x\x1b[2Jy\x7f\x01z", 10)), U"x[2Jyz");
    EXPECT_EQ(platform::keyboard_text("\xc2\x9b"
                                      "31m"),
              U"31m")
        << "C1 controls are control characters too";
    EXPECT_EQ(platform::keyboard_text("Grüße 😀"), U"Grüße 😀");
}

TEST(KeyboardText, InvalidUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(platform::keyboard_text("a\xff"
                                      "b"),
              U"a\uFFFDb");
    EXPECT_EQ(platform::keyboard_text("\xe2\x82"), U"\uFFFD\uFFFD");
    EXPECT_EQ(platform::keyboard_text("\xc0\xaf"), U"\uFFFD") << "an overlong form is not a slash";
}

}  // namespace
