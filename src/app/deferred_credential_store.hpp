#pragma once
// The user's credential store, opened on first use rather than at start-up: asking
// the session bus for a Secret Service can take a while, and a process that ends
// before it needs a credential (no display, a hand-over to a running instance)
// should neither wait for it nor print the store's fallback warning.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/credentials/credential_store.hpp"

namespace app {

class DeferredCredentialStore final : public platform::credentials::CredentialStore {
public:
    using Opener = std::function<std::shared_ptr<platform::credentials::CredentialStore>()>;

    explicit DeferredCredentialStore(Opener open)
        : open_(std::move(open))
    {
    }

    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        return store().get(service, account);
    }
    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        return store().set(service, account, secret);
    }
    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        return store().remove(service, account);
    }

private:
    platform::credentials::CredentialStore& store()
    {
        std::call_once(opened_, [this] { store_ = open_(); });
        return *store_;
    }

    Opener open_;
    std::once_flag opened_;
    std::shared_ptr<platform::credentials::CredentialStore> store_;
};

}  // namespace app
