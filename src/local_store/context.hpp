#pragma once
// What every store operation needs from the application: the application data
// folder (where the per-user database files lie) and the credential store.
// One context lives for the process; copies share the key cache.
#include "platform/credentials/credential_store.hpp"

#include <filesystem>
#include <memory>

namespace local_store {

class VaultKeyCache;

struct StoreContext {
    StoreContext(std::filesystem::path data_folder,
                 std::shared_ptr<platform::credentials::CredentialStore> credentials);

    std::filesystem::path data_folder;
    std::shared_ptr<platform::credentials::CredentialStore> credentials;
    // The vault keys loaded so far, by entry name (see vault.hpp).
    std::shared_ptr<VaultKeyCache> vault_keys;
};

}  // namespace local_store
