/*
 * Checks that text can be packed into a single URL path segment and read back unchanged. The
 * encoder runs under two rules that differ in which bytes pass as they are, and the decoder undoes
 * either one or refuses a malformed escape.
 */
#include "text/percent_encoding.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using text::SegmentBytes;

// One input with the result expected under each rule.
struct Case {
    std::string_view input;
    std::string_view path_characters;
    std::string_view unreserved;
};

TEST(PercentEncoding, OneSegmentUnderEitherRule)
{
    // A colon and an at sign pass only under the wider rule. A segment of one or two dots is
    // escaped whole, because URL paths give it a special meaning, while three dots are ordinary
    // text.
    const Case cases[] = {
        {"task-1_a.b~", "task-1_a.b~", "task-1_a.b~"},
        {"user:ada@home", "user:ada@home", "user%3Aada%40home"},
        {"a/b?c d#e%", "a%2Fb%3Fc%20d%23e%25", "a%2Fb%3Fc%20d%23e%25"},
        {"..", "%2E%2E", "%2E%2E"},
        {".", "%2E", "%2E"},
        {"...", "...", "..."},
        {"\xC3\xA9\x01", "%C3%A9%01", "%C3%A9%01"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::percent_encode_segment(c.input, SegmentBytes::path_characters), c.path_characters) << c.input;
        EXPECT_EQ(text::percent_encode_segment(c.input, SegmentBytes::unreserved), c.unreserved) << c.input;
    }
}

TEST(PercentEncoding, ADecodedSegmentIsWhatWasEncodedAndABrokenEscapeIsRefused)
{
    for (std::string_view segment : {"a/b?c d", "..", "caf\xc3\xa9", "%", "fi:a:b:c", ""})
        for (auto passing : {SegmentBytes::path_characters, SegmentBytes::unreserved})
            EXPECT_EQ(text::percent_decode_segment(text::percent_encode_segment(segment, passing)), segment);
    EXPECT_EQ(text::percent_decode_segment("%2f%2F"), "//") << "either case of hex";
    // %25 becomes a percent sign, and the 2F after it must not be read as a new escape.
    EXPECT_EQ(text::percent_decode_segment("%252F"), "%2F") << "decoded once";
    for (std::string_view broken : {"%", "%4", "a%zz", "%4g"})
        EXPECT_FALSE(text::percent_decode_segment(broken)) << broken;
}

}  // namespace
