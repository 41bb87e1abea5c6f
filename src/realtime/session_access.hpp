#pragma once
// What the socket tasks need of the signed-in session. The backend
// implementation reads the credential store afresh on every call.
#include "backend_auth/backend.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace realtime {

class SessionAccess {
public:
    virtual ~SessionAccess() = default;
    // A refresh token is stored and readable.
    virtual bool signed_in() = 0;
    virtual std::expected<std::string, std::string> access_token() = 0;
    // A new token after the server refused `rejected` (single-flight with every other renewal).
    virtual std::expected<std::string, std::string> renew_rejected(std::string_view rejected) = 0;
    virtual std::expected<std::string, std::string> base_url() = 0;
    // The installation's client id, sent as `x-zintra-client` with every request.
    virtual std::string client_id() = 0;
};

class BackendSessionAccess final : public SessionAccess {
public:
    explicit BackendSessionAccess(backend_auth::Backend& backend)
        : backend_(backend)
    {
    }
    bool signed_in() override;
    std::expected<std::string, std::string> access_token() override;
    std::expected<std::string, std::string> renew_rejected(std::string_view rejected) override;
    std::expected<std::string, std::string> base_url() override;
    std::string client_id() override;

private:
    backend_auth::Backend& backend_;
};

}  // namespace realtime
