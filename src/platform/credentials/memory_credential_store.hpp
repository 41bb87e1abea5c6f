#pragma once
// An in-memory credential store for tests. It can be told to fail, which is
// how tests show that a locked store is reported as an error.
#include "platform/credentials/credential_store.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace platform::credentials {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override;
    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override;
    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override;

    // While set, every operation fails with this message (as a locked store would).
    void fail_with(std::optional<std::string> message);
    // How many get/set/remove calls reached the store, failed ones included.
    int calls() const;

private:
    using Key = std::pair<std::string, std::string>;
    mutable std::mutex mutex_;
    std::map<Key, std::string> entries_;
    std::optional<std::string> failure_;
    int calls_ = 0;
};

}  // namespace platform::credentials
