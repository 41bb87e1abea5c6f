#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <set>
#include <thread>

#include "clock/now_millis.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using http::Method;

class Realtime : public ServerTest {
protected:
    // A socket of the channel as the account, opened and accepted.
    std::unique_ptr<websocket::stream<asio::ip::tcp::socket>> open_channel(const Account& account)
    {
        auto socket = std::make_unique<websocket::stream<asio::ip::tcp::socket>>(io_);
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server_->port());
        socket->next_layer().connect(endpoint);
        socket->set_option(
            websocket::stream_base::decorator([token = account.access](websocket::request_type& request) {
                request.set(beast::http::field::authorization, "Bearer " + token);
            }));
        socket->handshake("127.0.0.1", "/v1/realtime/ws");
        return socket;
    }

    // Waits until the server holds `count` sockets, so that a change made next reaches them.
    void wait_for_sockets(std::size_t count)
    {
        for (int i = 0; i < 10'000 && open_sockets() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(open_sockets(), count);
    }
    std::size_t open_sockets() { return server_->open_sockets(); }

    asio::io_context io_;
};

TEST_P(Realtime, EachStoredChangeIsOneNoticeToEverySocketOfTheUser)
{
    Account account = registered();
    Account stranger = registered();
    auto first = open_channel(account);
    auto second = open_channel(account);
    auto other = open_channel(stranger);
    wait_for_sockets(3);
    ASSERT_EQ(call_as(account, Method::Put, "/v1/workspace/notes/n1",
                      R"({"id":"n1","title":"x","createdAt":1,"updatedAt":2})", {{"x-zintra-client", "desk-1"}})
                  .status,
              200u);
    ASSERT_EQ(call_as(account, Method::Delete, "/v1/workspace/notes/n1").status, 200u);
    for (auto* socket : {first.get(), second.get()}) {
        beast::flat_buffer buffer;
        socket->read(buffer);
        auto notice = json::Value::parse(beast::buffers_to_string(buffer.data()));
        EXPECT_EQ(notice["collection"], "notes");
        EXPECT_EQ(notice["objectId"], "n1");
        EXPECT_EQ(notice["op"], "upsert");
        EXPECT_EQ(notice["origin"], "desk-1");
        EXPECT_EQ(notice["seq"], 1);
        buffer.clear();
        socket->read(buffer);
        notice = json::Value::parse(beast::buffers_to_string(buffer.data()));
        EXPECT_EQ(notice["op"], "delete");
        EXPECT_TRUE(notice["origin"].is_null());
    }
    // The stranger's socket got nothing: its first frame is the close at shut-down.
    server_->stop();
    beast::flat_buffer buffer;
    beast::error_code error;
    other->read(buffer, error);
    EXPECT_EQ(error, websocket::error::closed);
    EXPECT_EQ(other->reason().code, 1012);
}

TEST_P(Realtime, ACompactionThatRaisesAHorizonTellsTheUsersSocketsToReReadTheCollection)
{
    Account account = registered();
    ASSERT_EQ(call_as(account, Method::Delete, "/v1/workspace/tasks/gone").status, 200u);
    auto socket = open_channel(account);
    wait_for_sockets(1);
    ASSERT_TRUE(server_->compact(clock_time::now_millis() + 91LL * 24 * 3600 * 1000));
    // On PostgreSQL the delete's own notice comes back through the bus, and may reach the
    // socket opened just after it; nothing else may come before the reset.
    json::Value notice;
    do {
        beast::flat_buffer buffer;
        socket->read(buffer);
        notice = json::Value::parse(beast::buffers_to_string(buffer.data()));
    } while (notice["op"] == "delete" && notice["objectId"] == "gone");
    EXPECT_EQ(notice["collection"], "tasks");
    EXPECT_EQ(notice["op"], "reset");
    EXPECT_FALSE(notice.contains("objectId"));
}

TEST_P(Realtime, ARevokedSessionsSocketClosesWith4001)
{
    Account account = registered();
    Account other_device = account;
    adopt(other_device, call(Method::Post, "/v1/auth/login", sign_in_body(account.email, account.password)));
    auto socket = open_channel(other_device);
    wait_for_sockets(1);
    ASSERT_EQ(
        call_as(account, Method::Post, "/v1/auth/change-password",
                json::Value{{"currentPassword", account.password}, {"newPassword", "another good password"}}.dump())
            .status,
        200u);
    beast::flat_buffer buffer;
    beast::error_code error;
    socket->read(buffer, error);
    EXPECT_EQ(error, websocket::error::closed);
    EXPECT_EQ(socket->reason().code, 4001);
}

TEST_P(Realtime, AShareTellsItsRecipientOfTheOwnersEditsAndOfItsRevocation)
{
    Account owner = registered();
    Account recipient = registered();
    ASSERT_EQ(call_as(owner, Method::Put, "/v1/workspace/tasks/t1",
                      R"({"id":"t1","title":"Shared","createdAt":1,"updatedAt":2})")
                  .status,
              200u);
    auto share =
        call_as(owner, Method::Post, "/v1/shares",
                json::Value{{"collection", "tasks"}, {"objectId", "t1"}, {"recipientEmail", recipient.email}}.dump())
            .json();
    const std::string share_id = share["id"];
    // The channel opens before the accept, and the accept's own reset is read first: where notices
    // travel through the database they reach every socket open when they arrive, so a socket opened
    // just after the accept could still be told of it.
    auto socket = open_channel(recipient);
    wait_for_sockets(1);
    auto next_notice = [&socket] {
        json::Value notice;
        do {
            beast::flat_buffer buffer;
            socket->read(buffer);
            notice = json::Value::parse(beast::buffers_to_string(buffer.data()));
        } while (notice["collection"] != "tasks");
        return notice;
    };
    ASSERT_EQ(call_as(recipient, Method::Post, "/v1/shares/" + share_id + "/respond", R"({"action":"accept"})").status,
              200u);
    json::Value accepted = next_notice();
    EXPECT_EQ(accepted["op"], "reset");
    ASSERT_EQ(call_as(owner, Method::Put, "/v1/workspace/tasks/t1",
                      R"({"id":"t1","title":"Shared, edited","createdAt":1,"updatedAt":3})",
                      {{"x-zintra-client", "owner-desk"}})
                  .status,
              200u);
    json::Value edited = next_notice();
    EXPECT_EQ(edited["collection"], "tasks");
    EXPECT_EQ(edited["objectId"], "t1");
    EXPECT_EQ(edited["op"], "upsert");
    EXPECT_EQ(edited["origin"], "owner-desk");
    // The number is the recipient's own, as its feed lists the change.
    json::Value feed = call_as(recipient, Method::Get, "/v1/workspace/tasks/changes?since=0&limit=200").json();
    ASSERT_EQ(feed["changes"].size(), 1u) << feed.dump();
    EXPECT_EQ(edited["seq"], feed["changes"][0]["seq"]);
    ASSERT_EQ(call_as(owner, Method::Delete, "/v1/shares/" + share_id).status, 200u);
    json::Value revoked = next_notice();
    EXPECT_EQ(revoked["collection"], "tasks");
    EXPECT_EQ(revoked["op"], "reset");
    EXPECT_FALSE(revoked.contains("objectId"));
}

TEST_P(Realtime, ACompanysChangesTellItsPeopleByTheNamesTheirPagesListenFor)
{
    Account owner = registered();
    Account member = registered();
    auto owners = open_channel(owner);
    auto members = open_channel(member);
    wait_for_sockets(2);
    auto next = [](auto& socket) {
        beast::flat_buffer buffer;
        socket->read(buffer);
        return json::Value::parse(beast::buffers_to_string(buffer.data()));
    };
    Reply company =
        call_as(owner, Method::Post, "/v1/companies", R"({"name":"Acme","timezone":"UTC","settings":null})");
    ASSERT_EQ(company.status, 201u) << company.body;
    const std::string base = "/v1/companies/" + company.json()["id"].get<std::string>();
    EXPECT_EQ(next(owners)["collection"], "company");
    Reply invited = call_as(owner, Method::Post, base + "/members", json::Value{{"email", member.email}}.dump());
    ASSERT_EQ(invited.status, 201u) << invited.body;
    // The invited person hears of the invitation and of its notification.
    std::set<std::string> heard;
    for (int i = 0; i < 2; ++i)
        heard.insert(next(members)["collection"].get<std::string>());
    EXPECT_EQ(heard, (std::set<std::string>{"companyMembers", "notifications"}));
    EXPECT_EQ(next(owners)["collection"], "companyMembers");
    ASSERT_EQ(call_as(member, Method::Post,
                      "/v1/companies/invites/" + invited.json()["id"].get<std::string>() + "/respond",
                      R"({"action":"accept"})")
                  .status,
              200u);
    EXPECT_EQ(next(owners)["collection"], "companyMembers");
    ASSERT_EQ(call_as(member, Method::Post, base + "/checkins/in", "{}").status, 201u);
    // Past the member's own notices of the answer, the check-in reaches the owner's dashboard.
    json::Value notice = next(owners);
    EXPECT_EQ(notice["collection"], "companyCheckins");
    EXPECT_EQ(notice["objectId"], company.json()["id"]);
}

TEST_P(Realtime, AnUpgradeWithoutAValidTokenIs401)
{
    Account nobody{"", "", "zat_not-a-token", "", ""};
    EXPECT_THROW(open_channel(nobody), beast::system_error);
}

INSTANTIATE_TEST_SUITE_P(Stores, Realtime, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
