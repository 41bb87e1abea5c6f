/*
 * Drives the HTTP client against a fake backend in the same process and checks both ends of each
 * exchange: what the caller gets back and what the server recorded. A test first sets a route or
 * arms a fault for a path, then sends, then looks at the result. Transport failures and refused
 * requests come back as an error text, while a response whose head arrived is a success even if
 * its body was cut short. Timeouts are kept short so that the failing cases end quickly.
 */
#include <gtest/gtest.h>

#include "fake_backend/fake_backend.hpp"
#include "http/client.hpp"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture object for each test, so recorded requests, routes and armed
// faults do not carry over from one test to the next.
class HttpClientTest : public ::testing::Test {
protected:
    // The read timeout is below the total one, so a silent server can trip it first. Tests that
    // measure the read timeout or move large bodies clear the total timeout on their own copy.
    http::Settings quick_settings()
    {
        http::Settings settings;
        settings.connect_timeout = 2s;
        settings.read_timeout = 1s;
        settings.total_timeout = 1500ms;
        return settings;
    }

    // Each call builds a new client. A test that relies on connections being reused must call this
    // once and keep the pointer, as those with a `shared` variable do.
    std::shared_ptr<http::Client> client() { return *http::Client::build(quick_settings()); }

    std::string url(std::string_view path) { return backend.base_url() + std::string(path); }

    fake_backend::FakeBackend backend;
};

TEST_F(HttpClientTest, SendsMethodHeadersInOrderAndBody)
{
    backend.route("PUT", "/echo", [](const fake_backend::RecordedRequest&, const auto&) {
        return fake_backend::Reply{201, R"({"ok":true})"};
    });
    auto response = client()->send(
        http::Request{http::Method::Put,
                      url("/echo?x=1"),
                      {{"Authorization", "Bearer t"}, {"x-zintra-client", "c"}, {"Content-Type", "application/json"}},
                      R"({"a":1})"});
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 201u);
    EXPECT_EQ(response->body, R"({"ok":true})");
    EXPECT_EQ(response->header("content-type"), "application/json");

    auto sent = backend.requests().back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.target, "/echo?x=1");
    EXPECT_EQ(sent.body, R"({"a":1})");
    // The recorded list may also hold headers the client adds itself, such as Host, so only the
    // three given by the caller are picked out before their order is compared.
    std::vector<std::string> names;
    for (const auto& header : sent.headers)
        if (header.name == "Authorization" || header.name == "x-zintra-client" || header.name == "Content-Type")
            names.push_back(header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "x-zintra-client", "Content-Type"}));
    // An Expect header would ask the server for an interim 100 answer before the body is sent,
    // which can delay a request.
    EXPECT_FALSE(sent.header("expect"));
}

TEST_F(HttpClientTest, RequestWithoutBodyCarriesNoContentType)
{
    backend.route("DELETE", "/thing", [](const auto&, const auto&) { return fake_backend::Reply{204, ""}; });
    // `std::nullopt` means no body at all, and then no default content type may be filled in.
    auto response = client()->send(http::Request{http::Method::Delete, url("/thing"), {}, std::nullopt});
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 204u);
    auto sent = backend.requests().back();
    EXPECT_FALSE(sent.header("content-type"));
    EXPECT_TRUE(sent.body.empty());
}

TEST_F(HttpClientTest, RedirectIsReturnedNotFollowed)
{
    backend.route("GET", "/moved", [](const auto&, const auto&) { return fake_backend::Reply{302, "", "text/plain"}; });
    auto response =
        client()->send(http::Request{http::Method::Get, url("/moved"), {{"Authorization", "Bearer secret"}}});
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 302u);
    // A single recorded request shows that the bearer header was not sent on to a second address.
    EXPECT_EQ(backend.requests().size(), 1u);
}

TEST_F(HttpClientTest, TransportFailuresNameTheUrl)
{
    backend.drop_next("/dropped");
    auto dropped = client()->send(http::Request{http::Method::Get, url("/dropped")});
    ASSERT_FALSE(dropped);
    // A dropped connection, a timeout and a refused connection share this one text, so callers
    // cannot tell the causes apart by the message.
    EXPECT_EQ(dropped.error(), "error sending request for url (" + url("/dropped") + ")");

    // Three seconds exceeds both the read timeout of 1s and the total of 1.5s, so the request
    // fails whichever fires first.
    backend.delay_next("/slow", 3s);
    auto slow = client()->send(http::Request{http::Method::Get, url("/slow")});
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error(), "error sending request for url (" + url("/slow") + ")");

    // Nothing is expected to listen on port 1 of the loopback address, so the connection itself
    // fails.
    auto refused = client()->send(http::Request{http::Method::Get, "http://127.0.0.1:1/x"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "error sending request for url (http://127.0.0.1:1/x)");
}

TEST_F(HttpClientTest, RequestsThatMustNotRepeatReachTheServerOnceWhenTheConnectionDrops)
{
    auto shared = client();
    for (auto method : {http::Method::Post, http::Method::Patch, http::Method::Put, http::Method::Delete}) {
        std::string name(http::method_name(method));
        // An earlier exchange leaves a connection in the pool that the next request could ride on.
        ASSERT_TRUE(shared->send(http::Request{http::Method::Get, url("/v1/unknown")}));
        // The fault is armed after the warm-up request, so it hits the exchange that may use the
        // pooled connection. HTTP libraries often resend when a reused connection dies, and that
        // is the case provoked here.
        backend.drop_next("/once");
        auto sent = shared->send(http::Request{method, url("/once"), {{"Content-Type", "application/json"}}, "{}"});
        EXPECT_FALSE(sent) << name;
        // The backend counts the request although it drops the connection, so a silent resend
        // would show up as 2.
        EXPECT_EQ(backend.count(name, "/once"), 1u) << name;
        // The same path is used in the next round, so a leftover fault must not spill into it.
        backend.clear_faults();
    }
}

TEST_F(HttpClientTest, ReadTimeoutIsTheSameWithAndWithoutABody)
{
    http::Settings settings = quick_settings();
    // With the total timeout gone, only the read timeout can end the wait; otherwise the 1.5s
    // limit would hide a read timeout that fires late.
    settings.total_timeout = std::nullopt;
    auto shared = *http::Client::build(settings);
    std::string body(64 * 1024, 'x');
    for (auto method : {http::Method::Get, http::Method::Put}) {
        backend.delay_next("/slow", 20s);
        auto started = std::chrono::steady_clock::now();
        auto response = shared->send(
            http::Request{method, url("/slow"), {}, method == http::Method::Get ? std::nullopt : std::optional(body)});
        auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(response) << http::method_name(method);
        // With a read timeout of 1s the wait must last at least 1s and less than 4.5s. The
        // server's 20s delay lies far outside that window, so its answer cannot end the wait.
        EXPECT_GE(waited, settings.read_timeout) << http::method_name(method);
        // Before, a body held the wait open some six seconds longer.
        EXPECT_LT(waited, settings.read_timeout + 3500ms) << http::method_name(method);
    }
}

TEST_F(HttpClientTest, BodyCutShortIsReportedOnTheResponse)
{
    backend.truncate_body_next("/partial");
    auto response = client()->send(http::Request{http::Method::Get, url("/partial")});
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200u);
    // The status line and headers arrived, so `send` succeeds and the damage shows only here. A
    // caller that needs the whole body has to check this or `complete_body()`.
    EXPECT_TRUE(response->body_error);
    EXPECT_FALSE(response->complete_body());
}

// A server that sends 100 MiB is cut off once the limit is passed; a body of
// exactly the limit is still read.
TEST_F(HttpClientTest, BodyOverTheLimitFailsTheRequestWithOneText)
{
    http::Settings settings = quick_settings();
    // Large bodies could run into the 1.5s total timeout, and the failure would then not come from
    // the size limit.
    settings.total_timeout = std::nullopt;
    auto limited = *http::Client::build(settings);
    // 16 * 1024 * 1024 is the 16777216 quoted in the error text below, so a changed default stops
    // the test here first.
    ASSERT_EQ(settings.max_body_bytes, 16u * 1024 * 1024);

    backend.flood_body_next("/flood", 100ull * 1024 * 1024);
    auto flooded = limited->send(http::Request{http::Method::Get, url("/flood")});
    ASSERT_FALSE(flooded);
    EXPECT_EQ(flooded.error(), "response body over the size limit (16777216 bytes) for url (" + url("/flood") + ")");

    backend.flood_body_next("/exact", settings.max_body_bytes);
    auto exact = limited->send(http::Request{http::Method::Get, url("/exact")});
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(exact->body.size(), settings.max_body_bytes);

    // A request may bound its own answer, above the client's limit or below it.
    http::Request longer{http::Method::Get, url("/longer")};
    // The request's own limit replaces the client's: 20 MiB is read in full although the client
    // stops at 16 MiB.
    longer.max_body_bytes = 20u * 1024 * 1024;
    backend.flood_body_next("/longer", *longer.max_body_bytes);
    auto read_longer = limited->send(longer);
    ASSERT_TRUE(read_longer) << read_longer.error();
    EXPECT_EQ(read_longer->body.size(), *longer.max_body_bytes);

    http::Request shorter{http::Method::Get, url("/shorter")};
    shorter.max_body_bytes = 1024;
    // One byte over the limit of 1024 is enough to fail, just as a body of exactly the limit is
    // accepted above.
    backend.flood_body_next("/shorter", 1025);
    auto refused = limited->send(shorter);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "response body over the size limit (1024 bytes) for url (" + url("/shorter") + ")");
}

TEST_F(HttpClientTest, UnsafeRequestsAreRefusedBeforeSending)
{
    // A line break inside a header value would end that header and start another one on the wire.
    auto bad_header =
        client()->send(http::Request{http::Method::Get, url("/x"), {{"Authorization", "Bearer a\r\nX: y"}}});
    ASSERT_FALSE(bad_header);
    EXPECT_EQ(bad_header.error(), "builder error for url (" + url("/x") + ")");

    // The first target does not parse as a URL and the other two use schemes other than HTTP. The
    // message then leaves the URL out, unlike the header case above.
    for (const char* target : {"not a url", "ftp://127.0.0.1/file", "file:///etc/passwd"}) {
        auto refused = client()->send(http::Request{http::Method::Get, target});
        ASSERT_FALSE(refused) << target;
        EXPECT_EQ(refused.error(), "builder error") << target;
    }
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(HttpClientTest, StreamsBodyPiecesAndCanStopEarly)
{
    backend.route("POST", "/stream", [](const auto&, const auto&) {
        return fake_backend::Reply{200, std::string(100'000, 'x'), "text/event-stream"};
    });
    std::size_t received = 0;
    unsigned head_status = 0;
    // The head callback receives the status, the second one the body in pieces of unspecified
    // size, so the test adds up lengths instead of counting calls. Returning true from either
    // keeps the transfer going.
    auto response = client()->stream(
        http::Request{http::Method::Post, url("/stream"), {{"Content-Type", "application/json"}}, "{}"},
        [&](unsigned status, const auto&) {
            head_status = status;
            return true;
        },
        [&](std::string_view piece) {
            received += piece.size();
            return true;
        });
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(head_status, 200u);
    EXPECT_EQ(received, 100'000u);
    // The pieces went to the callback and are not collected a second time in the response.
    EXPECT_TRUE(response->body.empty());

    // The head callback may be null. Stopping from the piece callback is the caller's choice, so
    // it yields a success without `body_error`, unlike a body cut short by the server.
    auto stopped = client()->stream(http::Request{http::Method::Post, url("/stream"), {}, "{}"}, nullptr,
                                    [](std::string_view) { return false; });
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_FALSE(stopped->body_error);
}

TEST_F(HttpClientTest, ConcurrentRequestsShareOneClient)
{
    auto shared = client();
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                auto response = shared->send(http::Request{http::Method::Get, url("/v1/unknown")});
                // The backend answers this unrouted path with 401, so that status proves a full
                // round trip. 16 threads with 5 requests each give the 80 expected below.
                if (response && response->status == 401)
                    ++ok;
            }
        });
    }
    // The threads use `shared` and `ok` by reference, so they must end before the total is read
    // and the locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ok.load(), 80);
}

}  // namespace
