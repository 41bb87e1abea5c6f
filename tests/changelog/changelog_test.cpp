/*
 * Runs the changelog fetch against a fake HTTP server inside the test process and checks what
 * comes back. Tests that need a reply first register a route or a one-off fault on the backend,
 * then fetch through settings that point at it. A fetch yields either the body text or an error
 * string whose prefix tells a failed fetch from an oversized body. The last two tests need no
 * server and check only how the address is chosen.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "changelog/changelog.hpp"
#include "fake_backend/fake_backend.hpp"

namespace {

using fake_backend::FakeBackend;
using fake_backend::Reply;

class ChangelogTest : public ::testing::Test {
protected:
    // Only the address is given, so the size cap and the timeout keep their defaults until a test
    // changes them on its own copy.
    changelog::FetchSettings settings() { return {backend.base_url() + "/changelog.json"}; }
    FakeBackend backend;
};

TEST_F(ChangelogTest, AnswersTheWholeBodyAsText)
{
    backend.route("GET", "/changelog.json", [](const auto&, const auto&) {
        return Reply{200, R"([{"version":"0.31.0","notes":["Faster sync"]}])"};
    });
    auto text = changelog::fetch_changelog_text(settings());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, R"([{"version":"0.31.0","notes":["Faster sync"]}])");
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].method, "GET");
}

TEST_F(ChangelogTest, InvalidUtf8IsReplacedNotRefused)
{
    // The byte FF never occurs in valid UTF-8. It comes back as U+FFFD, which is the three bytes
    // EF BF BD, and the text around it is kept.
    backend.route("GET", "/changelog.json", [](const auto&, const auto&) { return Reply{200, "caf\xff!"}; });
    auto text = changelog::fetch_changelog_text(settings());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "caf\xEF\xBF\xBD!");
}

TEST_F(ChangelogTest, StatusOutsideTwoHundredsIsAnError)
{
    struct Case {
        unsigned status;
        const char* expected;
    };
    const Case cases[] = {
        {404, "changelog fetch: 404 Not Found"},
        {503, "changelog fetch: 503 Service Unavailable"},
        {599, "changelog fetch: 599 <unknown status code>"},
    };
    for (const auto& c : cases) {
        backend.fail_next("/changelog.json", c.status);
        auto text = changelog::fetch_changelog_text(settings());
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error(), c.expected);
    }
}

TEST_F(ChangelogTest, BodyLargerThanTheCapIsRefused)
{
    backend.route("GET", "/changelog.json", [](const auto&, const auto&) {
        return Reply{200, std::string(5000, 'x')};
    });
    auto capped = settings();
    capped.max_body_bytes = 4096;
    auto text = changelog::fetch_changelog_text(capped);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "changelog body: larger than 4096 bytes");

    // The cap is inclusive: 5000 bytes pass a cap of 5000, while the same body failed at 4096.
    capped.max_body_bytes = 5000;
    EXPECT_TRUE(changelog::fetch_changelog_text(capped));
}

TEST_F(ChangelogTest, UnreachableOrSlowServerIsAFetchError)
{
    // The answer is held for 3000 ms against a total limit of 300 ms, so the timeout ends the
    // fetch first.
    backend.delay_next("/changelog.json", std::chrono::milliseconds(3000));
    auto slow = settings();
    slow.total_timeout = std::chrono::milliseconds(300);
    auto text = changelog::fetch_changelog_text(slow);
    ASSERT_FALSE(text);
    EXPECT_TRUE(text.error().starts_with("changelog fetch: ")) << text.error();

    auto refused = changelog::fetch_changelog_text({"http://127.0.0.1:1/changelog.json"});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("changelog fetch: ")) << refused.error();
}

TEST(ChangelogLocation, IsAnHttpsAddressOfTheReleaseLocation)
{
    EXPECT_TRUE(changelog::release_location().starts_with("https://"));
    EXPECT_TRUE(changelog::default_fetch_settings().url.ends_with("/changelog.json"));
}

// The variable belongs to the whole process, so it is removed at the end. The checks are EXPECT,
// not ASSERT, so that a mismatch still reaches that cleanup.
TEST(ChangelogLocation, TheEnvironmentCanNameAnotherLocation)
{
    ::setenv("ZINTRA_RELEASE_LOCATION", "http://127.0.0.1:9/releases", 1);
    EXPECT_EQ(changelog::release_location(), "http://127.0.0.1:9/releases");
    EXPECT_EQ(changelog::default_fetch_settings().url, "http://127.0.0.1:9/releases/changelog.json");
    ::setenv("ZINTRA_RELEASE_LOCATION", "", 1);
    EXPECT_TRUE(changelog::release_location().starts_with("https://"));
    ::unsetenv("ZINTRA_RELEASE_LOCATION");
}

}  // namespace
