// Integrations over real HTTP: the catalogue in the program's record form, a
// mailbox's credentials kept sealed and never echoed, and a sign-in through an
// OAuth service (a token endpoint of the test's own) bound to the user who
// started it and usable once.
#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>

#include "loopback_http/server.hpp"
#include "records/integration.hpp"
#include "server_fixture.hpp"
#include "json/read.hpp"

namespace server_tests {
namespace {

using http::Method;

// Distinctive enough that finding it in a reply or a file means the password itself got there.
constexpr const char* app_password = "hunter2-app-password-0042";

class Integrations : public ServerTest {
protected:
    // The order is fixed: the token endpoint must be listening before the settings are written,
    // because its port goes into tokenUrl, and the settings must be complete before
    // ServerTest::SetUp runs.
    void SetUp() override
    {
        token_runtime_ = std::make_unique<io_runtime::IoRuntime>(1);
        token_server_ = std::make_unique<loopback_http::Server>(
            token_runtime_->new_strand(),
            [this](loopback_http::Request request) -> boost::asio::awaitable<loopback_http::Answer> {
                {
                    // The lock ends with this block, before the coroutine can suspend; held across
                    // the wait it would block the test as it looks at exchanges_. Recording first
                    // also lets the test see an exchange that is still being held.
                    std::lock_guard lock(mutex_);
                    exchanges_.push_back(request.body);
                }
                // A slow token endpoint, while a test holds it: it answers once let go.
                boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
                // Waiting on a timer gives the strand back between looks, so several exchanges can
                // be held at the same time.
                while (holding_) {
                    timer.expires_after(std::chrono::milliseconds(5));
                    co_await timer.async_wait(boost::asio::use_awaitable);
                }
                co_return loopback_http::Answer::respond({200, R"({"access_token":"gho_secret_token"})"});
            });
        char pattern[] = "/tmp/zintra-oauth-secret-XXXXXX";
        // mkstemp creates the file and returns it open; only the name is needed, so the descriptor
        // is closed and the file written by name.
        const int file = mkstemp(pattern);
        ASSERT_GE(file, 0);
        ::close(file);
        secret_file_ = pattern;
        std::ofstream(secret_file_) << "client-secret-7\n";
        // Only github gets an OAuth client. The space in the client id and the slash at the end of
        // publicUrl are there for the sign-in test, which expects the one escaped and the other
        // not doubled.
        config_.integrations = {
            {"publicUrl", "https://zintra.example.org/"},
            {"oauth",
             {{"github",
               {{"clientId", "client 1"},
                {"clientSecretFile", secret_file_},
                {"authorizeUrl", "https://github.example.com/login/oauth/authorize"},
                {"tokenUrl", "http://127.0.0.1:" + std::to_string(token_server_->port()) + "/token"},
                {"scopes", "repo read:user"}}}}}};
        ServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be looked for here before registering.
        if (IsSkipped() || HasFatalFailure())
            return;
        user_ = registered();
    }
    void TearDown() override
    {
        // The zintra server goes first, while the endpoint it calls still exists; then the
        // endpoint, and last the runtime it runs on.
        ServerTest::TearDown();
        token_server_.reset();
        token_runtime_->stop();
        std::filesystem::remove(secret_file_);
    }

    // Each look at the catalogue also checks that it parses as the program's records and does not
    // contain the mailbox password.
    json::Value catalogue(const Account& who)
    {
        Reply reply = call_as(who, Method::Get, "/v1/integrations");
        EXPECT_EQ(reply.status, 200u) << reply.body;
        // The program reads the whole list with its own reader: one bad entry would fail it.
        auto read = json::read_text<std::vector<records::Integration>>(reply.body);
        EXPECT_TRUE(read) << (read ? "" : read.error());
        EXPECT_EQ(reply.body.find(app_password), std::string::npos) << "a password came back in the list";
        return reply.json();
    }
    // Returns a reference into the list, so the list must outlive it. Given a temporary, the
    // result has to be used in the same expression or copied, as the tests do.
    static const json::Value& entry(const json::Value& list, const std::string& id)
    {
        for (const auto& integration : list)
            if (integration["id"] == id)
                return integration;
        // Static, so a reference can still be returned for an id that is not found; the failure is
        // recorded first.
        static const json::Value none;
        ADD_FAILURE() << "no " << id;
        return none;
    }
    Reply submit(const Account& who, json::Value fields)
    {
        return call_as(who, Method::Post, "/v1/integrations/email/credentials",
                       json::Value{{"fields", std::move(fields)}}.dump());
    }

    std::unique_ptr<io_runtime::IoRuntime> token_runtime_;
    std::unique_ptr<loopback_http::Server> token_server_;
    // Guards exchanges_, which the token endpoint appends to on its own runtime while the test
    // reads it.
    std::mutex mutex_;
    std::vector<std::string> exchanges_;
    // Set by the test and read by the endpoint's coroutine on another thread, hence atomic.
    std::atomic<bool> holding_{false};
    std::string secret_file_;
    Account user_;
};

TEST_P(Integrations, AMailboxIsKeptSealedAndItsPasswordNeverComesBack)
{
    json::Value list = catalogue(user_);
    EXPECT_TRUE(entry(list, "email")["available"]);
    EXPECT_TRUE(entry(list, "email")["allowsMultiple"]);
    EXPECT_EQ(entry(list, "email")["credentialFields"].size(), 4u);
    EXPECT_TRUE(entry(list, "github")["available"]);
    // The settings name an OAuth client for github alone.
    EXPECT_FALSE(entry(list, "google_calendar")["available"]) << "offered without an OAuth client";
    EXPECT_FALSE(entry(list, "weather")["available"]);

    // The second row puts the password in the username field, so a refusal that quoted the bad
    // value would be caught by the search below.
    struct Bad {
        json::Value fields;
        const char* sentence;
    } bads[] = {
        {{{"username", "ada@example.org"}}, "The app password is required."},
        {{{"username", app_password}, {"password", app_password}}, "The email address of the mailbox is not valid."},
        {{{"username", "ada@example.org"}, {"password", app_password}, {"imap_port", "99999"}},
         "The port is a number from 1 to 65535."},
        {{{"username", "ada@example.org"}, {"password", app_password}, {"imap_host", "imap.example.org/evil"}},
         "The IMAP server is a host name, such as imap.example.com."},
    };
    for (const Bad& bad : bads) {
        Reply refused = submit(user_, bad.fields);
        EXPECT_EQ(refused.status, 400u) << refused.body;
        EXPECT_EQ(refused.json()["error"]["message"], bad.sentence);
        EXPECT_EQ(refused.body.find(app_password), std::string::npos) << "a refusal echoed the password";
    }

    ASSERT_EQ(
        submit(user_, {{"username", "ada@example.org"}, {"password", app_password}, {"imap_host", "imap.example.org"}})
            .status,
        200u);
    // The same mailbox again replaces its credentials; another one is a second connection.
    ASSERT_EQ(submit(user_, {{"username", "ADA@example.org "}, {"password", app_password}}).status, 200u);
    ASSERT_EQ(submit(user_, {{"username", "work@example.org"}, {"password", app_password}}).status, 200u);
    // Copied out of a temporary list, and still used after the server has been stopped and started
    // again.
    json::Value email = entry(catalogue(user_), "email");
    EXPECT_TRUE(email["connected"]);
    ASSERT_EQ(email["connections"].size(), 2u) << email.dump();
    EXPECT_EQ(email["connections"][1]["accountLabel"], "work@example.org");

    // Nowhere on disk in the clear.
    stop_server();
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!file.is_regular_file())
            continue;
        // Binary mode keeps the bytes as stored, so the search sees what is really on disk.
        std::ifstream in(file.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(app_password), std::string::npos) << file.path();
    }
    // The rest needs a running server again, and the account registered before the stop goes on
    // being used.
    start();

    // A connection is removed by its own user only.
    Account other = registered();
    const std::string connection = email["connections"][0]["id"];
    // Another user's connection is answered like one that does not exist, and the delete by its
    // owner just below shows it was left in place.
    EXPECT_EQ(call_as(other, Method::Delete, "/v1/integrations/connections/" + connection).status, 404u);
    EXPECT_FALSE(entry(catalogue(other), "email")["connected"]);
    EXPECT_EQ(call_as(user_, Method::Delete, "/v1/integrations/connections/" + connection).status, 200u);
    EXPECT_EQ(entry(catalogue(user_), "email")["connections"].size(), 1u);
    // Three different refusals: github does not take typed credentials (400), an unknown name is
    // not found (404), and spotify, which has no OAuth client in the settings, conflicts (409).
    EXPECT_EQ(call_as(user_, Method::Post, "/v1/integrations/github/credentials", R"({"fields":{}})").status, 400u);
    EXPECT_EQ(call_as(user_, Method::Post, "/v1/integrations/nothing/connect", "{}").status, 404u);
    EXPECT_EQ(call_as(user_, Method::Post, "/v1/integrations/spotify/connect", "{}").status, 409u);
}

// The test plays the browser: it takes the state out of the address it was given and calls the
// callback without a token, so the state alone ties the return to the user.
TEST_P(Integrations, AnOAuthSignInReturnsOnceToTheUserWhoStartedIt)
{
    Reply started = call_as(user_, Method::Post, "/v1/integrations/github/connect", "{}");
    ASSERT_EQ(started.status, 200u) << started.body;
    auto outcome = json::read_text<records::ConnectOutcome>(started.body);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->status, "pending");
    ASSERT_TRUE(outcome->authorizeUrl);
    const std::string& address = *outcome->authorizeUrl;
    EXPECT_TRUE(address.starts_with("https://github.example.com/login/oauth/authorize?response_type=code&client_id="
                                    "client%201&redirect_uri=https%3A%2F%2Fzintra.example.org%2Fv1%2Fintegrations%"
                                    "2Fgithub%2Fcallback&state="))
        << address;
    // The 6 skips "state=" itself. The value runs to the next ampersand; if there is none, the
    // count becomes very large and substr stops at the end of the address.
    const auto state_at = address.find("state=") + 6;
    const std::string state = address.substr(state_at, address.find('&', state_at) - state_at);

    // A state this server never gave, then the right one, then the right one again.
    Reply forged = call(Method::Get, "/v1/integrations/github/callback?state=made-up&code=c1");
    EXPECT_EQ(forged.status, 400u);
    // The code arrives escaped as c%2F1 and must reach the token endpoint escaped the same way,
    // neither doubled nor left as a bare slash.
    Reply back = call(Method::Get, "/v1/integrations/github/callback?state=" + state + "&code=c%2F1");
    EXPECT_EQ(back.status, 200u) << back.body;
    EXPECT_EQ(back.content_type, "text/html; charset=utf-8");
    Reply again = call(Method::Get, "/v1/integrations/github/callback?state=" + state + "&code=c%2F1");
    EXPECT_EQ(again.status, 400u);
    {
        std::lock_guard lock(mutex_);
        // One exchange for three callbacks: the forged state and the repeated one were refused
        // without asking the token endpoint.
        ASSERT_EQ(exchanges_.size(), 1u);
        EXPECT_NE(exchanges_[0].find("code=c%2F1"), std::string::npos) << exchanges_[0];
        EXPECT_NE(exchanges_[0].find("client_secret=client-secret-7"), std::string::npos) << exchanges_[0];
    }
    json::Value github = entry(catalogue(user_), "github");
    EXPECT_TRUE(github["connected"]);
    EXPECT_EQ(catalogue(user_).dump().find("gho_secret_token"), std::string::npos);
    Account other = registered();
    EXPECT_FALSE(entry(catalogue(other), "github")["connected"]);
}

// If a return kept its thread while waiting for the token, two held exchanges would use up both
// request threads and the health check would get no answer.
TEST_P(Integrations, ASlowTokenEndpointHoldsNoRequestThreadOfTheServer)
{
    // Sign-ins for more returns than the server has request threads (the fixture's runtime has two).
    constexpr int returns = 3;
    std::vector<std::string> states;
    for (int i = 0; i < returns; ++i) {
        // A state works once, so each return needs a sign-in of its own.
        auto outcome = json::read_text<records::ConnectOutcome>(
            call_as(user_, Method::Post, "/v1/integrations/github/connect", "{}").body);
        ASSERT_TRUE(outcome && outcome->authorizeUrl);
        const std::string& address = *outcome->authorizeUrl;
        const auto at = address.find("state=") + 6;
        states.push_back(address.substr(at, address.find('&', at) - at));
    }
    // Set before the callbacks start, or the first exchanges could be answered before the test
    // sees them waiting.
    holding_ = true;
    std::vector<std::future<Reply>> backs;
    // The state is captured by value, so each task has its own string.
    for (const std::string& state : states)
        backs.push_back(std::async(std::launch::async, [this, state] {
            return call(Method::Get, "/v1/integrations/github/callback?state=" + state + "&code=c1");
        }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Two are enough, as that is the number of request threads. The deadline only keeps a
            // failing run from looping for ever.
            if (exchanges_.size() >= 2 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        // Slept outside the lock, so the endpoint can record an exchange in the meantime.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Two exchanges waiting at the token endpoint; the server still answers everyone else.
    auto health = std::async(std::launch::async, [this] { return call(Method::Get, "/healthz").status; });
    const bool answered = health.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Let go before waiting on any future: the returns cannot finish while held, and a future from
    // std::async blocks in its destructor until its task is done.
    holding_ = false;
    EXPECT_TRUE(answered) << "the server stopped answering while a token endpoint was slow";
    EXPECT_EQ(health.get(), 200u);
    // All the returns must succeed, including the one beyond the two waited for.
    for (auto& back : backs)
        EXPECT_EQ(back.get().status, 200u);
    EXPECT_TRUE(entry(catalogue(user_), "github")["connected"]);
}

INSTANTIATE_TEST_SUITE_P(Stores, Integrations, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
