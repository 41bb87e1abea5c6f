#pragma once
// Several zintra-server processes of a test's own on one PostgreSQL database and
// one data folder (so one master key); skipped unless ZINTRA_TEST_POSTGRES_URL
// names a cluster (scripts/with_postgres.sh makes one).
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "server_fixture.hpp"
#include "server_process.hpp"

namespace server_tests {

// A socket of the realtime channel, opened with an access token.
class ChannelSocket {
public:
    ChannelSocket(std::uint16_t port, const std::string& token)
        : socket_(io_)
    {
        namespace beast = boost::beast;
        socket_.next_layer().connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
        socket_.set_option(beast::websocket::stream_base::decorator([token](beast::websocket::request_type& request) {
            request.set(beast::http::field::authorization, "Bearer " + token);
        }));
        socket_.handshake("127.0.0.1", "/v1/realtime/ws");
    }

    // The first notice, for which `probe` (given 0, 1, ...) is called until one comes:
    // the socket is not known to its server the moment its handshake ends. Null if none came.
    json::Value first_notice(const std::function<void(int)>& probe)
    {
        boost::beast::flat_buffer buffer;
        std::optional<boost::system::error_code> read;
        socket_.async_read(buffer, [&](boost::system::error_code error, std::size_t) { read = error; });
        for (int attempt = 0; attempt < 240 && !read; ++attempt) {
            probe(attempt);
            io_.restart();
            io_.run_for(std::chrono::milliseconds(250));
        }
        if (!read) {
            boost::system::error_code ignored;
            socket_.next_layer().close(ignored);
            io_.restart();
            io_.run();
            return {};
        }
        return *read ? json::Value() : json::Value::parse(boost::beast::buffers_to_string(buffer.data()));
    }

    // The next notice; null once the socket closed.
    json::Value read()
    {
        boost::beast::flat_buffer buffer;
        boost::system::error_code error;
        socket_.read(buffer, error);
        return error ? json::Value() : json::Value::parse(boost::beast::buffers_to_string(buffer.data()));
    }

    // Reads past any notices to the close frame: its code, or 0 if the socket broke instead.
    int close_code()
    {
        boost::beast::flat_buffer buffer;
        for (;;) {
            boost::system::error_code error;
            socket_.read(buffer, error);
            buffer.clear();
            if (error == boost::beast::websocket::error::closed)
                return socket_.reason().code;
            if (error)
                return 0;
        }
    }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
};

// On the one store that serves several processes (instantiated with "postgresql");
// the fixture's own in-process server is not started.
class ClusterTest : public ServerTest {
protected:
    using Method = http::Method;

    ClusterTest()
        : ServerTest("zintra-cluster-test")
    {
    }

    void SetUp() override
    {
        const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL");
        if (!url)
            GTEST_SKIP() << "ZINTRA_TEST_POSTGRES_URL names no PostgreSQL database";
        database_ = own_postgres_database(url);
        auto client = http::Client::build(http::shared_client_settings());
        ASSERT_TRUE(client) << client.error();
        client_ = *client;
    }
    void TearDown() override
    {
        processes_.clear();
        ServerTest::TearDown();
    }

    // `count` more processes, all spawned before any is waited for.
    void start_processes(std::size_t count, const std::vector<std::string>& extra = {})
    {
        const std::size_t first = processes_.size();
        for (std::size_t i = 0; i < count; ++i)
            processes_.push_back(std::make_unique<ServerProcess>(folder_, database_, extra));
        for (std::size_t i = first; i < processes_.size(); ++i)
            ASSERT_TRUE(processes_[i]->started()) << "process " << i << " did not start: " << processes_[i]->said();
    }
    ServerProcess& process(std::size_t index) { return *processes_.at(index); }

    Reply send_to(const std::string& base, Method method, const std::string& path,
                  std::optional<std::string> body = std::nullopt, std::vector<http::Header> headers = {})
    {
        if (body)
            headers.push_back({"Content-Type", "application/json"});
        auto response = client_->send(http::Request{method, base + path, headers, body});
        if (!response)
            return Reply{0, response.error(), {}};
        return Reply{response->status, response->body, std::string(response->header("Content-Type").value_or(""))};
    }
    Reply send(std::size_t index, const Account& account, Method method, const std::string& path,
               std::optional<std::string> body = std::nullopt, std::vector<http::Header> headers = {})
    {
        headers.push_back({"Authorization", "Bearer " + account.access});
        return send_to(process(index).base_url(), method, path, std::move(body), std::move(headers));
    }

    Account register_on(std::size_t index)
    {
        Account account{unique_email(), "a long enough password", {}, {}, {}};
        Reply reply = send_to(process(index).base_url(), Method::Post, "/v1/auth/register",
                              sign_in_body(account.email, account.password));
        EXPECT_EQ(reply.status, 201u) << reply.body;
        adopt(account, reply);
        return account;
    }

    static std::string task(const std::string& id, const std::string& title, std::int64_t updated_at)
    {
        return json::Value{{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}}.dump();
    }

    std::string database_;
    std::vector<std::unique_ptr<ServerProcess>> processes_;
};

}  // namespace server_tests
