#pragma once
// What the socket tasks need of the signed-in session. The backend
// implementation reads the credential store afresh on every call.
#include "backend_auth/backend.hpp"

#include <expected>
#include <optional>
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
    // The signed-in user's id; none when nobody is signed in.
    virtual std::expected<std::optional<std::string>, std::string> user_id() = 0;
};

// Whether `owner` is still the signed-in user. A credential store that cannot
// be read counts as a change: a socket opened for one account must not serve
// another on a guess.
bool still_signed_in_as(SessionAccess& session, const std::optional<std::string>& owner);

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
    std::expected<std::optional<std::string>, std::string> user_id() override;

private:
    backend_auth::Backend& backend_;
};

}  // namespace realtime
