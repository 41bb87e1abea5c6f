/*
 * Pins down which links may be handed to the system to open. The checked function returns either
 * the trimmed URL or a refusal message, and the two tables list inputs for each outcome. Only web
 * and mail schemes pass, in upper or lower case.
 */
#include <gtest/gtest.h>

#include "shell_windows/external_url.hpp"

namespace {

TEST(ExternalUrl, WebAndMailLinksAreLaunchedTrimmed)
{
    struct Case {
        std::string url;
        std::string launched;
    };
    const std::vector<Case> allowed{
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"HTTPS://Example.com/Path", "HTTPS://Example.com/Path"},
        {"Http://example.com", "Http://example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"MAILTO:x@y.z", "MAILTO:x@y.z"},
        {"  https://example.com  ", "https://example.com"},
        {"\t\nhttps://example.com\r\n", "https://example.com"},
        {"\xC2\xA0https://example.com\xE3\x80\x80", "https://example.com"},  // no-break and ideographic spaces
        {"http://", "http://"},
    };
    for (const Case& c : allowed) {
        auto result = shell_windows::external_url_to_open(c.url);
        ASSERT_TRUE(result.has_value()) << c.url;
        EXPECT_EQ(*result, c.launched);
    }
}

TEST(ExternalUrl, EverythingElseIsRefusedWithTheTextAsReceived)
{
    // Both slashes are needed after a web scheme. A control character inside the text refuses it
    // even behind a valid prefix, although tabs and newlines at the ends are merely trimmed.
    const std::vector<std::string> refused{
        "",
        "   ",
        "file:///etc/passwd",
        "ftp://example.com",
        "https:/",
        "https:/x",
        "http:/",
        "javascript:alert(1)",
        "zintra://localhost/index.html",
        "example.com",
        "https://example.com/\nfile:///etc/passwd",
        "https://exa\tmple.com",
        "https://example.com/\x1b[31m",
        "https://example.com/\xC2\x85x",  // C1 next-line control inside
        "mailto",
    };
    for (const std::string& url : refused) {
        auto result = shell_windows::external_url_to_open(url);
        ASSERT_FALSE(result.has_value()) << url;
        // The message repeats the input untrimmed, so an input of three spaces leaves three extra
        // spaces at its end.
        EXPECT_EQ(result.error(), "refused to open non-web URL: " + url);
    }
}

}  // namespace
