#pragma once
// What the socket tasks need of the signed-in session. A socket is opened
// with a `SocketSession`: the user signed in then and that user's token, read
// together, so that it never carries another user's token; its renewal is
// that user's only.
#include "backend_auth/backend.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace realtime {

struct SocketSession {
    std::optional<std::string> user_id;
    std::string access_token;
};

class SessionAccess {
public:
    virtual ~SessionAccess() = default;
    // A refresh token is stored and readable.
    virtual bool signed_in() = 0;
    // The session of whoever is signed in now.
    virtual std::expected<SocketSession, std::string> begin() = 0;
    // A new token for `session` after the server refused its token
    // (single-flight with every other renewal); the user-changed failure once
    // its user is no longer the one signed in.
    virtual std::expected<void, std::string> renew_rejected(SocketSession& session) = 0;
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
    std::expected<SocketSession, std::string> begin() override;
    std::expected<void, std::string> renew_rejected(SocketSession& session) override;
    std::expected<std::string, std::string> base_url() override;
    std::string client_id() override;
    std::expected<std::optional<std::string>, std::string> user_id() override;

private:
    backend_auth::Backend& backend_;
};

}  // namespace realtime
