#pragma once
// One running zintra-server: its store, accounts, workspace and realtime hub
// on one router, served by a listener on the given runtime.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "io_runtime/io_runtime.hpp"
#include "server/main/config.hpp"

namespace server_auth {
class Accounts;
}

namespace server_main {

// Stop the server, then the runtime, then destroy the server: the runtime's tasks use the
// server's parts, and the listener must go while the runtime runs.
class Server {
public:
    static std::expected<std::unique_ptr<Server>, std::string> start(const Config& config,
                                                                     io_runtime::IoRuntime& runtime);
    // The same server without a listener, for the operator's commands.
    static std::expected<std::unique_ptr<Server>, std::string> open_offline(const Config& config);
    ~Server();

    std::uint16_t port() const;
    // Stops accepting and closes every realtime and live-editing socket (1012). Idempotent.
    void stop();
    // Tombstone compaction, as of `now` (run hourly by the executable).
    std::expected<void, std::string> compact(std::int64_t now);
    server_auth::Accounts& accounts();
    // After a key rotation began or finished: the key files read again here and, with
    // PostgreSQL, by every server process on the database, each one confirming it.
    std::expected<void, std::string> spread_keys(const std::filesystem::path& key_file);
    // After a key rotation began: everything sealed under the master key, sealed under the new one.
    std::expected<void, std::string> reseal_under_current_key();
    // A consistent copy of a SQLite database into a new file, while serving.
    std::expected<void, std::string> backup(const std::filesystem::path& file);
    // Once a backup is back in place: every sync cursor a client kept expires.
    std::expected<void, std::string> restored();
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
    static std::expected<std::unique_ptr<Parts>, std::string> assemble(const Config& config);
    std::unique_ptr<Parts> parts_;
    std::uint16_t port_;
};

}  // namespace server_main
