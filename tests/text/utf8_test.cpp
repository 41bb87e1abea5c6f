#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.hpp"

namespace {

TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce)
{
    EXPECT_EQ(text::lossy_utf8("plain \xC3\xA9t\xC3\xA9"), "plain \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text::lossy_utf8("a\xFF"
                               "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated three-byte sequence is one replacement, not two.
    EXPECT_EQ(text::lossy_utf8("x\xE2\x82y"), "x\xEF\xBF\xBDy");
    // Surrogates and overlong forms are not UTF-8.
    EXPECT_EQ(text::lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(text::lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(text::lossy_utf8("end\xF0\x9F\x98"), "end\xEF\xBF\xBD");
}

TEST(Utf8, OneStrictDecoderForEveryCheck)
{
    // Well formed, at the edges of each length and range.
    for (std::string_view good : {"", "abc", "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                  "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(text::is_valid_utf8(good)) << good;
        EXPECT_EQ(text::lossy_utf8(good), good);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, stray and missing continuations.
    for (std::string_view bad :
         {"\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF",
          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xC2", "\xE2\x82", "abcdefgh\xFF"}) {
        EXPECT_FALSE(text::is_valid_utf8(bad)) << bad;
        EXPECT_FALSE(text::decode_utf8_at(bad, 0) && text::decode_utf8_at(bad, 0)->length == bad.size()) << bad;
    }
    EXPECT_FALSE(text::decode_utf8_at("\xC0\xA0", 0));  // an overlong space is no code point at all
    EXPECT_FALSE(text::decode_utf8_at("\xED\xA0\x80", 0));
}

TEST(Utf8, AsciiIsTextWithoutAByteAboveSeventySeven)
{
    EXPECT_TRUE(text::is_ascii(""));
    EXPECT_TRUE(text::is_ascii(std::string(200, '\x7F')));
    // A byte above 0x7F anywhere, inside a whole block or in the tail after the last.
    for (std::size_t length : {1, 63, 64, 65, 130}) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\x80';
            EXPECT_FALSE(text::is_ascii(text)) << length << " " << at;
            EXPECT_EQ(text::ascii_prefix_length(text), at) << length << " " << at;
        }
    }
}

TEST(Utf8, APrefixNeverEndsInsideACharacter)
{
    // "a", then two, three and four byte characters: every cut point.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::vector<std::string> expected = {"",
                                               "a",
                                               "a",
                                               "a\xC3\xA9",
                                               "a\xC3\xA9",
                                               "a\xC3\xA9",
                                               "a\xC3\xA9\xE2\x82\xAC",
                                               "a\xC3\xA9\xE2\x82\xAC",
                                               "a\xC3\xA9\xE2\x82\xAC",
                                               "a\xC3\xA9\xE2\x82\xAC",
                                               text};
    for (std::size_t bytes = 0; bytes < expected.size(); ++bytes)
        EXPECT_EQ(text::utf8_prefix(text, bytes), expected[bytes]) << bytes;
    EXPECT_EQ(text::utf8_prefix(text, 100), text);
}

}  // namespace

// The X11 STRING type is Latin-1: each byte one character of U+0000..U+00FF.
TEST(Latin1, EachByteIsOneCharacterAndWhatLatin1CannotHoldBecomesAQuestionMark)
{
    EXPECT_EQ(text::utf8_from_latin1("caf\xe9 \xff\x80 a"), "caf\u00e9 \u00ff\u0080 a");
    EXPECT_EQ(text::latin1_from_utf8("caf\u00e9 \u00ff\u0080 a"), "caf\xe9 \xff\x80 a");
    EXPECT_EQ(text::latin1_from_utf8("\u2713 \U0001F600 \xc3"), "? ? ?");
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte)
        every_byte += static_cast<char>(byte);
    EXPECT_EQ(text::latin1_from_utf8(text::utf8_from_latin1(every_byte)), every_byte);
}
