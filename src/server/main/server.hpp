#pragma once
// One running zintra-server: its store, accounts, workspace and realtime hub
// on one router, served by a listener on the given runtime.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "io_runtime/io_runtime.hpp"
#include "server/main/config.hpp"

namespace server_workspace {
class Workspace;
}

namespace server_main {

// Stop the server, then the runtime, then destroy the server: the runtime's tasks use the
// server's parts, and the listener must go while the runtime runs.
class Server {
public:
    static std::expected<std::unique_ptr<Server>, std::string> start(const Config& config,
                                                                     io_runtime::IoRuntime& runtime);
    ~Server();

    std::uint16_t port() const;
    // Stops accepting and closes every realtime and live-editing socket (1012). Idempotent.
    void stop();
    // Tombstone compaction, as of `now` (run hourly by the executable).
    std::expected<void, std::string> compact(std::int64_t now);
    // Realtime sockets open now.
    std::size_t open_sockets() const;
    // Live-editing rooms held in memory now.
    std::size_t open_rooms() const;
    // Requests being handled now.
    std::size_t requests_in_flight() const;
    // After stop(): waits until the requests being handled were answered and the sockets'
    // close frames went out, for `limit` at most; whether they all did.
    bool drain(std::chrono::milliseconds limit) const;

    struct Parts;

private:
    Server(std::unique_ptr<Parts> parts, std::uint16_t port);
    std::unique_ptr<Parts> parts_;
    std::uint16_t port_;
};

}  // namespace server_main
