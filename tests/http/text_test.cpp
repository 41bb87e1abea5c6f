/*
 * Checks how a status code is turned into text and that text length is counted in code points.
 */
#include <gtest/gtest.h>

#include "http/status_text.hpp"
#include "http/text.hpp"

namespace {

TEST(StatusText, WritesCodeAndPhraseOrTheUnknownMarker)
{
    struct Case {
        unsigned status;
        const char* text;
    };
    for (auto [status, text] :
         {Case{404, "404 Not Found"}, Case{401, "401 Unauthorized"}, Case{418, "418 I'm a teapot"},
          Case{425, "425 Too Early"}, Case{500, "500 Internal Server Error"}, Case{599, "599 <unknown status code>"},
          Case{306, "306 <unknown status code>"}, Case{509, "509 <unknown status code>"}}) {
        EXPECT_EQ(http::status_text(status), text) << status;
    }
}

TEST(CodePointCount, CountsCharactersNotBytes)
{
    EXPECT_EQ(http::code_point_count("abc"), 3u);
    // Six bytes form two characters, one of two bytes and one of four, so the count is 2.
    EXPECT_EQ(http::code_point_count("\xC3\xA9\xF0\x9F\x98\x80"), 2u);
}

}  // namespace
