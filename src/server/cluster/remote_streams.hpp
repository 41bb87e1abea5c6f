#pragma once
// The chat streams of every server process on the database: each one recorded
// while it runs, so that a stop or a tool result that reaches another process
// finds it, and sent on to the process that runs it over the bus; the record is
// also the user's claim to their one running stream, whichever process runs it. A tool result
// may be longer than a bus message, so it waits, sealed under its user's key, in
// a table the owning process reads it from.
#include <expected>
#include <functional>
#include <string>

#include "server/ai/streams.hpp"
#include "server/cluster/bus.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"

namespace server_cluster {

// How a stop or result found here reaches this process's own stream.
struct StreamsHere {
    std::function<void(const std::string& user_id, const std::string& id)> stop;
    std::function<void(const std::string& user_id, const std::string& id, server_ai::ToolResult result)> result;
};

class RemoteStreams final : public server_ai::RemoteStreams {
public:
    RemoteStreams(server_store::Database& database, const server_store::Vault& vault, Bus& bus, StreamsHere here);

    // Makes the tables, and listens on the bus (before it starts).
    std::expected<void, std::string> prepare();

    std::expected<bool, std::string> claim(const std::string& id, const std::string& user_id) override;
    void ended(const std::string& id) override;
    // With the account: its streams' rows and the tool results that wait.
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);
    server_ai::ChatStreams::Lookup stop(const std::string& user_id, const std::string& id) override;
    server_ai::ChatStreams::Lookup post_result(const std::string& user_id, const std::string& id,
                                               const server_ai::ToolResult& result) override;

private:
    server_ai::ChatStreams::Lookup lookup(const std::string& user_id, const std::string& id);
    void received(const std::string& text);
    void deliver_result(const std::string& result_id);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    Bus& bus_;
    StreamsHere here_;
};

}  // namespace server_cluster
