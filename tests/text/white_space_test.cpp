/*
 * Checks trimming and blank tests by Unicode's White_Space property, and the decoder that reads
 * one UTF-8 sequence at a byte offset. Trimming has to work on whole characters, so the cases
 * include broken and cut-off sequences whose bytes must survive.
 */
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtTheEndsOnly)
{
    struct Case {
        std::string input;
        std::string trimmed;
    };
    const std::vector<Case> cases{
        {"\xE2\x80\x83 a b \xE2\x80\xA8", "a b"},
        {"\u00a0\u2000\u200a\u3000a\tb\u2028\u2029\u202f\u205f\u1680\u0085", "a\tb"},
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a"},  // zero-width space is not White_Space
        {"\xFF ", "\xFF"},  // a broken byte is never white space
        {" \xE2\x80", "\xE2\x80"},  // nor is a sequence cut short
        {"\x80\xA0 x", "\x80\xA0 x"},  // nor stray continuation bytes
        {"x \xC2", "x \xC2"},
        {"", ""},
        {" \t\r\n ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::trim_white_space(c.input), c.trimmed) << c.input;
    // The ideographic space counts as blank just as the ASCII space and tab do.
    EXPECT_TRUE(text::is_blank("\u3000 \t"));
    EXPECT_FALSE(text::is_blank(" a "));
}

TEST(WhiteSpace, DecodesOneSequenceAtAnOffset)
{
    // The characters take 1, 2, 3 and 4 bytes, so they start at offsets 0, 1, 3 and 6.
    const std::string sample = "a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(text::decode_utf8_at(sample, 0)->value, U'a');
    EXPECT_EQ(text::decode_utf8_at(sample, 1)->value, U'\u00e9');
    EXPECT_EQ(text::decode_utf8_at(sample, 3)->value, U'\u20ac');
    EXPECT_EQ(text::decode_utf8_at(sample, 6)->length, 4u);
    EXPECT_EQ(text::decode_utf8_at(sample, 6)->value, U'\U0001F600');
    EXPECT_FALSE(text::decode_utf8_at(sample, 2));  // continuation byte
    // An offset equal to the size gives no result, so a loop can end on it.
    EXPECT_FALSE(text::decode_utf8_at(sample, sample.size()));
    EXPECT_FALSE(text::decode_utf8_at("\xE2\x82", 0));  // truncated
}

}  // namespace
