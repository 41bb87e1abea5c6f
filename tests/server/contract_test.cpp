// Under --strict-client, a request that breaks the client's side of the protocol
// is answered 400 with a sentence naming the breach; without it, the same request
// is only logged and answered as usual. The program's own client keeps the
// protocol: the convergence rounds run against a strict server.
#include <gtest/gtest.h>

#include "server_fixture.hpp"

namespace server_tests {
namespace {

// Rows are filled in by position, so the order of the fields matters. The two with defaults come
// last, which lets a row stop after its headers.
struct Breach {
    const char* what;
    http::Method method;
    std::string path;
    // Left empty, the request goes out with neither a body nor a Content-Type.
    std::optional<std::string> body;
    std::vector<http::Header> headers;
    bool signed_in = true;
    std::string content_type = "application/json";
};

// Valid in itself, so a row that sends it is at fault only in its headers.
const std::string task = R"({"id":"t1","title":"Call","createdAt":1,"updatedAt":2})";
const std::string client = "x-zintra-client";

// The strict and the lenient test both walk this list, so a new row has to hold for both: refused
// as a breach by the one server and not by the other.
std::vector<Breach> breaches()
{
    return {
        {"a workspace request without the client's id", http::Method::Get, "/v1/workspace/tasks", {}, {}},
        {"an account request with the client's id", http::Method::Get, "/v1/me", {}, {{client, "desk"}}},
        {"the chat stream with the client's id",
         http::Method::Post,
         "/v1/ai/chat/stream",
         R"({"history":[]})",
         {{client, "desk"}}},
        {"a sync mode other than v2",
         http::Method::Put,
         "/v1/workspace/tasks/t1",
         task,
         {{client, "desk"}, {"x-zintra-sync", "v3"}}},
        {"the sync mode on the feed",
         http::Method::Get,
         "/v1/workspace/tasks/changes?since=0&limit=200",
         {},
         {{client, "desk"}, {"x-zintra-sync", "v2"}}},
        {"the sync mode on a list",
         http::Method::Get,
         "/v1/workspace/tasks",
         {},
         {{client, "desk"}, {"x-zintra-sync", "v2"}}},
        {"a base time on a task",
         http::Method::Put,
         "/v1/workspace/tasks/t1",
         task,
         {{client, "desk"}, {"x-base-updated-at", "2"}}},
        {"a body that is not marked JSON",
         http::Method::Put,
         "/v1/workspace/tasks/t1",
         task,
         {{client, "desk"}},
         true,
         "text/plain"},
        {"a sign-in without its device",
         http::Method::Post,
         "/v1/auth/login",
         R"({"email":"a@example.org","password":"a long enough password"})",
         {},
         false},
        {"a profile change without the displayName key", http::Method::Post, "/v1/auth/change-profile", R"({})", {}},
    };
}

class StrictClient : public ServerTest {
protected:
    void configure(server_main::Config& config) override { config.strict_client = true; }

    // Sends the row's headers as they stand, adding only the token and the content type, so a
    // header missing from the row is missing on the wire. A request that gets no response fails
    // the test here and comes back as a default Reply.
    Reply send(const Breach& breach)
    {
        // A copy, since the row is const and the token must not end up in it.
        auto headers = breach.headers;
        if (breach.signed_in)
            headers.push_back({"Authorization", "Bearer " + account_.access});
        if (breach.body)
            headers.push_back({"Content-Type", breach.content_type});
        auto response = client_->send(http::Request{breach.method, base_url() + breach.path, headers, breach.body});
        EXPECT_TRUE(response) << (response ? "" : response.error());
        return response ? Reply{response->status, response->body, {}} : Reply{};
    }

    // Set at the start of each test, before the first send, which reads its access token.
    Account account_;
};

TEST_P(StrictClient, EachBreachOfTheClientsProtocolIsRefused400WithASentenceNamingIt)
{
    account_ = registered();
    // The checks on status and code do not stop the loop, so one wrong row does not hide the
    // others; the trace says which row failed.
    for (const Breach& breach : breaches()) {
        SCOPED_TRACE(breach.what);
        Reply reply = send(breach);
        EXPECT_EQ(reply.status, 400u) << reply.body;
        auto error = reply.json()["error"];
        EXPECT_EQ(error["code"], "protocol_breach") << reply.body;
        EXPECT_TRUE(error["message"].get<std::string>().starts_with("This request breaks the client protocol: "))
            << reply.body;
    }
}

// The counterpart of the breaches: close neighbours of the refused requests that the same strict
// server must accept. It guards against a check that has grown too wide.
TEST_P(StrictClient, RequestsAsTheClientSendsThemAreServed)
{
    account_ = registered();
    const std::vector<http::Header> ids = {{"Authorization", "Bearer " + account_.access}, {client, "desk"}};
    // Puts the token and the client's id behind whatever headers a single request adds.
    auto with = [&](std::vector<http::Header> more) {
        more.insert(more.end(), ids.begin(), ids.end());
        return more;
    };
    // The sync mode is optional on a task write: it passes without the header and with v2, while
    // v3 is a breach.
    EXPECT_EQ(call(http::Method::Put, "/v1/workspace/tasks/t1", task, with({})).status, 200u);
    EXPECT_EQ(call(http::Method::Put, "/v1/workspace/tasks/t1", task, with({{"x-zintra-sync", "v2"}})).status, 200u);
    // The same address with the sync header is in the list of breaches; the feed must be asked
    // without it.
    EXPECT_EQ(call(http::Method::Get, "/v1/workspace/tasks/changes?since=0&limit=200", {}, with({})).status, 200u);
    // A base time is accepted on a note and on the finance root, though on a task it is a breach.
    EXPECT_EQ(call(http::Method::Put, "/v1/workspace/notes/n1",
                   R"({"id":"n1","title":"Plan","createdAt":1,"updatedAt":2})", with({{"x-base-updated-at", "0"}}))
                  .status,
              200u);
    EXPECT_EQ(call(http::Method::Put, "/v1/workspace/finance/root", R"({"accounts":[],"settings":{}})",
                   with({{"x-base-updated-at", "0"}}))
                  .status,
              200u);
    EXPECT_EQ(call(http::Method::Delete, "/v1/workspace/tasks/t1", {}, with({{"x-zintra-sync", "v2"}})).status, 200u);
    // Account requests go through call_as without the client's id, which would be a breach here.
    EXPECT_EQ(call_as(account_, http::Method::Get, "/v1/me").status, 200u);
    // The key has to be present but may be null; an empty object is the breach.
    EXPECT_EQ(call_as(account_, http::Method::Post, "/v1/auth/change-profile", R"({"displayName":null})").status, 200u);
}

INSTANTIATE_TEST_SUITE_P(Stores, StrictClient, ::testing::Values("sqlite"));

// Reuses send and the account and turns only the setting round. The tests of StrictClient are not
// inherited: googletest ties them to the suite they were declared with.
class LenientClient : public StrictClient {
protected:
    void configure(server_main::Config& config) override { config.strict_client = false; }
};

// Only the absence of the breach code is checked, not the status, because a row may still be
// answered with an error of another kind.
TEST_P(LenientClient, WithoutStrictClientABreachIsOnlyLogged)
{
    account_ = registered();
    for (const Breach& breach : breaches()) {
        SCOPED_TRACE(breach.what);
        Reply reply = send(breach);
        EXPECT_FALSE(reply.body.contains("protocol_breach")) << reply.body;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, LenientClient, ::testing::Values("sqlite"));

}  // namespace
}  // namespace server_tests
