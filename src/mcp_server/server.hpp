#pragma once
// The MCP server's life in the process: `McpServer`, the managed state that
// records whether a server runs, on which port, and why the last start failed;
// the start (bind 127.0.0.1, read the token, serve), the stop (stop accepting,
// finish the requests in progress, wait for the end) and the launch step that
// starts the server when the stored settings have it on.
//
// Connections are served on the process's socket runtime; each request's work
// (the store, the backend) runs on the command pool, never on a socket thread.
#include "command/app_handle.hpp"
#include "io_runtime/io_runtime.hpp"
#include "mcp_server/settings.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mcp_server {

struct Serving;

class McpServer {
public:
    // `work` runs the requests' blocking work (the command pool).
    McpServer(std::shared_ptr<io_runtime::IoRuntime> runtime, boost::asio::any_io_executor work);
    ~McpServer();
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // Stops any running server, then serves on 127.0.0.1 at `port` with the
    // stored token; returns the bound port. A failure leaves no server running
    // and is the caller's to record (set_error).
    std::expected<std::uint16_t, std::string> start(const command::AppHandle& app, std::uint16_t port);
    // Stops the running server, if any, and returns once its last connection
    // has closed. Leaves the last error as it is.
    void stop();

    bool is_running() const;
    std::optional<std::uint16_t> bound_port() const;
    std::optional<std::string> last_error() const;
    void set_error(std::string error);
    RuntimeView view() const;

private:
    struct Running {
        std::shared_ptr<Serving> serving;
        std::uint16_t port = 0;
    };

    std::shared_ptr<io_runtime::IoRuntime> runtime_;
    boost::asio::any_io_executor work_;
    mutable std::mutex mutex_;  // held only to copy or replace a member
    std::optional<Running> running_;
    std::optional<std::string> last_error_;
};

// The launch step: starts the server when the stored settings say on. A
// failure is written to standard error and recorded as the last error.
void start_if_enabled(const command::AppHandle& app);

}  // namespace mcp_server
