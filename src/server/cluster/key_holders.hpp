#pragma once
// A key rotation that reaches the server processes while they run: the operator's
// command, having put the new key file in place, asks every process on the database
// to read the key files again, and waits until each says it holds the same keys;
// only then is everything sealed anew, so that nothing a process seals afterwards
// is under the key that goes.
#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "server/cluster/bus.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"

namespace server_cluster {

class KeyHolders {
public:
    KeyHolders(server_store::Database& database, server_store::Vault& vault, std::filesystem::path key_file, Bus& bus);

    // Listens on the bus (before it starts).
    void prepare();

    // Reads the key files again here, asks every other process to, and waits until
    // each one running says it holds these keys; an error names how many do not
    // within `limit` (a process with a key file of its own that was not given the new key).
    std::expected<void, std::string> spread(std::chrono::milliseconds limit);

private:
    void received(const std::string& text);
    std::expected<std::set<std::string>, std::string> running_processes();

    server_store::Database& database_;
    server_store::Vault& vault_;
    const std::filesystem::path key_file_;
    Bus& bus_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::string, std::string> held_;  // process → the keys it said it holds
};

}  // namespace server_cluster
