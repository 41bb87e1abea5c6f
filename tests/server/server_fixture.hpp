#pragma once
// A zintra-server of its own for each test, on a port the system picks, with
// a fresh data folder; its store is SQLite, or PostgreSQL for the tests
// instantiated over ZINTRA_TEST_POSTGRES_URL. Requests go through the
// program's own HTTP client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "http/client.hpp"
#include "io_runtime/io_runtime.hpp"
#include "server/main/server.hpp"
#include "server/store/database.hpp"
#include "temporary_folder/temporary_folder.hpp"
#include "json/value.hpp"

namespace server_tests {

// The stores every storage test runs on; PostgreSQL's are skipped unless
// ZINTRA_TEST_POSTGRES_URL names a database (scripts/with_postgres.sh makes one).
inline std::vector<std::string> stores() { return {"sqlite", "postgresql"}; }

struct Reply {
    unsigned status = 0;
    std::string body;
    std::string content_type;
    std::vector<http::Header> headers = {};
    json::Value json() const { return json::Value::parse(body, nullptr, false); }
    std::optional<std::string> header(std::string_view name) const
    {
        const http::Response response{status, headers, {}, {}};
        auto found = response.header(name);
        return found ? std::optional<std::string>(*found) : std::nullopt;
    }
};

// A database of this test's own on the shared cluster, so that what one test
// does to the whole store (a compaction raising every horizon, say) never
// reaches another test running beside it.
inline std::string own_postgres_database(const std::string& url)
{
    static int counter = 0;
    const std::string name = "zt_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    auto admin = server_store::open_postgres(url);
    EXPECT_TRUE(admin) << (admin ? "" : admin.error());
    if (!admin)
        return url;
    auto made = (*admin)->execute("CREATE DATABASE " + name, {});
    EXPECT_TRUE(made) << (made ? "" : made.error());
    // postgresql://user@host/database?options: the database is the path after the authority.
    const auto path = url.find('/', url.find("://") + 3);
    const auto options = url.find('?', path);
    return url.substr(0, path + 1) + name + (options == std::string::npos ? "" : url.substr(options));
}

struct Account {
    std::string email;
    std::string password;
    std::string access;
    std::string refresh;
    std::string user_id;
};

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    explicit ServerTest(std::string_view folder_name = "zintra-server-test")
        : temporary_(folder_name)
    {
    }

    void SetUp() override
    {
        config_.data = folder_;
        config_.listen = "127.0.0.1:0";
        if (GetParam() == "postgresql") {
            const char* url = std::getenv("ZINTRA_TEST_POSTGRES_URL");
            if (!url)
                GTEST_SKIP() << "ZINTRA_TEST_POSTGRES_URL names no PostgreSQL database";
            config_.database = own_postgres_database(url);
            if (HasFailure())
                return;
        }
        configure(config_);
        start();
        auto client = http::Client::build(http::shared_client_settings());
        ASSERT_TRUE(client) << client.error();
        client_ = *client;
    }
    void TearDown() override { stop_server(); }

    // Settings a test's fixture changes before the server first starts.
    virtual void configure(server_main::Config&) { }

    // As the executable does: the server stops, then the runtime, then the server goes.
    void stop_server()
    {
        if (server_)
            server_->stop();
        if (runtime_)
            runtime_->stop();
        server_.reset();
        runtime_.reset();
    }

    void start()
    {
        runtime_ = std::make_unique<io_runtime::IoRuntime>(2);
        auto server = server_main::Server::start(config_, *runtime_);
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(server_->port()); }

    Reply call(http::Method method, const std::string& path, std::optional<std::string> body = std::nullopt,
               std::vector<http::Header> headers = {})
    {
        if (body)
            headers.push_back({"Content-Type", "application/json"});
        auto response = client_->send(http::Request{method, base_url() + path, headers, body});
        EXPECT_TRUE(response) << (response ? "" : response.error());
        if (!response)
            return {};
        return Reply{response->status, response->body, std::string(response->header("Content-Type").value_or("")),
                     response->headers};
    }

    Reply call_as(const Account& account, http::Method method, const std::string& path,
                  std::optional<std::string> body = std::nullopt, std::vector<http::Header> headers = {})
    {
        headers.push_back({"Authorization", "Bearer " + account.access});
        return call(method, path, std::move(body), std::move(headers));
    }

    static std::string unique_email()
    {
        static int counter = 0;
        return "person" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
               std::to_string(std::rand()) + "@example.org";
    }

    static std::string sign_in_body(const std::string& email, const std::string& password)
    {
        return json::Value{
            {"email", email}, {"password", password}, {"deviceName", "Test desk"}, {"devicePlatform", "windows"}}
            .dump();
    }

    Account registered(std::string password = "a long enough password")
    {
        Account account{unique_email(), password, {}, {}, {}};
        Reply reply = call(http::Method::Post, "/v1/auth/register", sign_in_body(account.email, password));
        EXPECT_EQ(reply.status, 201u) << reply.body;
        adopt(account, reply);
        return account;
    }

    static void adopt(Account& account, const Reply& reply)
    {
        auto body = reply.json();
        if (!body.is_object() || !body.contains("accessToken"))
            return;
        account.access = body["accessToken"];
        account.refresh = body["refreshToken"];
        account.user_id = body["user"]["id"];
    }

    temporary_folder::TemporaryFolder temporary_;  // removed after the teardown
    std::filesystem::path folder_ = temporary_.path();
    server_main::Config config_;
    std::unique_ptr<io_runtime::IoRuntime> runtime_;
    std::unique_ptr<server_main::Server> server_;
    std::shared_ptr<http::Client> client_;
};

}  // namespace server_tests
