#include "backend_auth/account_commands.hpp"
#include "backend_auth/backend_fixture.hpp"
#include "backend_auth/base_url.hpp"
#include "backend_auth/session.hpp"

namespace {

using namespace local_store;
using backend_test::BackendFixture;

TEST(ValidateBackendUrl, NormalisesOrRefuses)
{
    struct Case {
        const char* input;
        std::expected<std::string, std::string> result;
    };
    const std::string scheme_error = "Backend URL must start with http:// or https://";
    for (const auto& [input, result] : std::vector<Case>{
             {"  https://api.example.com//  ", "https://api.example.com"},
             {"http://localhost:8080", "http://localhost:8080"},
             {"///", std::unexpected("Backend URL is required")},
             {" \t ", std::unexpected("Backend URL is required")},
             {"http://", std::unexpected(scheme_error)},
             {"https:///", std::unexpected(scheme_error)},
             {"HTTPS://api.example.com", std::unexpected(scheme_error)},
             {"ftp://files.example.com", std::unexpected(scheme_error)},
         }) {
        EXPECT_EQ(backend_auth::validate_backend_url(input), result) << input;
    }
}

TEST(ValidateEndpointOverride, PlainHttpOnlyReachesThisMachine)
{
    const std::string clear_text_error = "Backend URL must start with https:// unless its host is this machine";
    for (auto [input, accepted] : std::initializer_list<std::pair<std::string_view, bool>>{
             {"https://api.example.com", true},
             {"http://127.0.0.1:8080", true},
             {"http://127.3.4.5/", true},
             {"http://localhost:9", true},
             {"http://LOCALHOST", true},
             {"http://[::1]:8080", true},
             {"http://api.example.com", false},
             {"http://localhost.example.com", false},
             {"http://127.0.0.1.example.com", false},
             {"http://127.0.0.1@api.example.com/", false},
             {"http://10.0.0.1:8080", false},
             {"http://[::ffff:127.0.0.1]", false},
             {"http://0.0.0.0", false},
         }) {
        auto result = backend_auth::validate_endpoint_override(input);
        EXPECT_EQ(result.has_value(), accepted) << input;
        if (!accepted) {
            EXPECT_EQ(result.error(), clear_text_error) << input;
        }
    }
    EXPECT_EQ(backend_auth::validate_endpoint_override("ftp://x").error(),
              "Backend URL must start with http:// or https://");
}

// The variable is read once per process; CTest runs each test in a process of its own.
TEST(DefaultBackendBaseUrl, TestsCanPointTheProgramAtALocalBackend)
{
    ::setenv("ZINTRA_BACKEND_URL", " http://127.0.0.1:9/ ", 1);
    EXPECT_EQ(backend_auth::default_backend_base_url(), "http://127.0.0.1:9");
    ::unsetenv("ZINTRA_BACKEND_URL");
}

class SessionTest : public BackendFixture { };

TEST_F(SessionTest, MissingBaseUrlIsStoredAsTheDefault)
{
    auto url = backend_auth::resolve_backend_base_url(*backend);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, server.base_url());
    EXPECT_EQ(secret(backend_base_url_entry), server.base_url());
}

TEST_F(SessionTest, DefaultWrittenLooselyIsAcceptedWithoutTouchingTheSession)
{
    auto session = signed_in();
    set_secret(backend_base_url_entry, "  " + server.base_url() + "//\n");
    ASSERT_EQ(backend_auth::resolve_backend_base_url(*backend), server.base_url());
    EXPECT_EQ(secret(backend_refresh_token_entry), session.refresh_token);
    EXPECT_EQ(cache_clears, 0);
}

TEST_F(SessionTest, ForeignBaseUrlIsResetAndEndsTheSession)
{
    auto session = signed_in();
    set_secret(backend_base_url_entry, "https://elsewhere.example.com");
    auto status = backend_auth::read_backend_session_status(*backend);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->baseUrl, server.base_url());
    EXPECT_FALSE(status->signedIn);
    EXPECT_EQ(status->userId, session.user_id);  // read before the reset
    EXPECT_TRUE(session_entries_gone());
    EXPECT_EQ(secret(backend_base_url_entry), server.base_url());
    EXPECT_EQ(cache_clears, 1);
}

TEST_F(SessionTest, InvalidStoredBaseUrlFailsAndKeepsTheSession)
{
    auto session = signed_in();
    set_secret(backend_base_url_entry, "ftp://elsewhere");
    EXPECT_EQ(backend_auth::resolve_backend_base_url(*backend),
              std::unexpected(std::string("Backend URL must start with http:// or https://")));
    EXPECT_EQ(secret(backend_access_token_entry), session.access_token);
}

TEST_F(SessionTest, StatusFollowsTheRefreshTokenOnly)
{
    set_secret(backend_user_id_entry, "u1");
    auto status = backend_auth::backend_status(*backend);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (json::Value{{"baseUrl", server.base_url()}, {"signedIn", false}, {"userId", "u1"}}));

    ASSERT_TRUE(delete_secret(*store, backend_user_id_entry));
    set_secret(backend_refresh_token_entry, "r");
    status = backend_auth::backend_status(*backend);
    EXPECT_EQ(*status, (json::Value{{"baseUrl", server.base_url()}, {"signedIn", true}, {"userId", nullptr}}));
}

TEST_F(SessionTest, SetBaseUrlOnlyChecksTheAddress)
{
    auto result = backend_auth::backend_set_base_url(*backend, {"https://other.example.com/"});
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["baseUrl"], server.base_url());
    EXPECT_EQ(secret(backend_base_url_entry), server.base_url());
    EXPECT_EQ(backend_auth::backend_set_base_url(*backend, {"//"}),
              std::unexpected(std::string("Backend URL is required")));
}

TEST_F(SessionTest, ClearDeletesTheUserIdFirstAndTriesEveryDeletion)
{
    signed_in();
    store->refused_deletions = {std::string(backend_user_id_entry), std::string(backend_access_token_entry)};
    EXPECT_EQ(backend_auth::clear_backend_session(*backend),
              std::unexpected(std::string("credential store is locked")));
    EXPECT_FALSE(secret(backend_refresh_token_entry)) << "a failed deletion does not stop the others";

    store->refused_deletions = {std::string(backend_refresh_token_entry)};
    signed_in("grace@example.com");
    EXPECT_EQ(backend_auth::clear_backend_session(*backend),
              std::unexpected(std::string("credential store is locked")));
    EXPECT_FALSE(secret(backend_user_id_entry));
    EXPECT_FALSE(secret(backend_access_token_entry));
    EXPECT_TRUE(secret(backend_refresh_token_entry));

    store->refused_deletions.clear();
    EXPECT_TRUE(backend_auth::clear_backend_session(*backend));
    EXPECT_TRUE(backend_auth::clear_backend_session(*backend));
    EXPECT_TRUE(session_entries_gone());
}

TEST_F(SessionTest, ClientIdIsMadeOnceAndKept)
{
    set_secret(backend_client_id_entry, "x");
    ASSERT_TRUE(store->inner.set(platform::credentials::app_service, backend_client_id_entry, "   "));
    const auto& id = backend->client_id();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(secret(backend_client_id_entry), id);
    EXPECT_EQ(backend->client_id(), id);

    backend_auth::Backend other(store, {}, config());
    ASSERT_TRUE(store->inner.set(platform::credentials::app_service, backend_client_id_entry, " kept as stored "));
    EXPECT_EQ(other.client_id(), " kept as stored ");
}

}  // namespace
