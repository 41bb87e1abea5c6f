#pragma once
// One installation with the MCP server's parts: a temporary home (signed out,
// or signed in on a fake backend), its managed state, an event recorder for
// what the windows would receive, and, for the socket tests, the socket
// runtime and a work pool with the McpServer state registered.
#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "command/app_handle.hpp"
#include "command/managed_state.hpp"
#include "devices/temporary_home.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "io_runtime/io_runtime.hpp"
#include "mcp_server/server.hpp"
#include "mcp_server/tools.hpp"
#include "records/events.hpp"
#include "json/value.hpp"

namespace mcp_test {

class McpHome : public devices::TemporaryHome {
public:
    McpHome() { manage(); }
    McpHome(fake_backend::FakeBackend& server, const std::string& user_id)
        : devices::TemporaryHome(server, user_id)
    {
        manage();
    }
    ~McpHome()
    {
        if (auto server = state_.find<mcp_server::McpServer>())
            server->stop();
        pool_.join();
        runtime_->stop();
    }

    const command::AppHandle& app() const { return app_; }
    mcp_server::McpServer& server() { return *state_.find<mcp_server::McpServer>(); }
    fake_sockets::EventRecorder& events() { return events_; }

    std::expected<json::Value, std::string> call(std::string_view tool, const json::Value& args = json::Value::object())
    {
        return mcp_server::call_tool(app_, tool, args);
    }
    // The result of a tool call that must succeed.
    json::Value ok(std::string_view tool, const json::Value& args = json::Value::object())
    {
        auto result = call(tool, args);
        EXPECT_TRUE(result) << tool << ": " << result.error();
        return result.value_or(json::Value());
    }
    // The error of a tool call that must fail.
    std::string error(std::string_view tool, const json::Value& args = json::Value::object())
    {
        auto result = call(tool, args);
        EXPECT_FALSE(result) << tool << " succeeded: " << result.value_or(json::Value()).dump();
        return result ? std::string() : result.error();
    }
    std::vector<json::Value> changes() const
    {
        return events_.payloads(std::string(records::event_names::workspace_changed));
    }

private:
    void manage()
    {
        state_.manage(shared_store());
        state_.manage(shared_backend());
        state_.manage(std::make_shared<mcp_server::McpServer>(runtime_, pool_.get_executor()));
        app_.state = &state_;
        app_.events = &events_;
    }

    std::shared_ptr<io_runtime::IoRuntime> runtime_ = std::make_shared<io_runtime::IoRuntime>(2);
    boost::asio::thread_pool pool_{4};
    fake_sockets::EventRecorder events_;
    command::ManagedState state_;
    command::AppHandle app_;
};

}  // namespace mcp_test
