#pragma once
// What every store operation needs from the application: the application data
// folder (where the per-user database files lie) and the credential store.
// One context lives for the process; copies share its locks.
#include "platform/credentials/credential_store.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace local_store {

class ConnectionPool;

// The locks of the process's store users.
class StoreLocks {
public:
    // Serialises vault key creation among the threads of this process.
    std::mutex& key_creation() { return key_creation_; }
    // One lock per store file and collection, taken by a push or a pull of it.
    std::mutex& sync_of(const std::filesystem::path& file, std::string_view collection);

private:
    std::mutex key_creation_;
    std::mutex registry_;
    std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> sync_;
};

struct StoreContext {
    StoreContext(std::filesystem::path data_folder,
                 std::shared_ptr<platform::credentials::CredentialStore> credentials);

    std::filesystem::path data_folder;
    std::shared_ptr<platform::credentials::CredentialStore> credentials;
    std::shared_ptr<StoreLocks> locks;
    // Store connections kept open between runs.
    std::shared_ptr<ConnectionPool> connections;
};

}  // namespace local_store
