#include "realtime/session_access.hpp"

#include "backend_auth/session.hpp"
#include "backend_auth/tokens.hpp"
#include "local_store/secrets.hpp"
#include "result/try.hpp"

namespace realtime {

bool BackendSessionAccess::signed_in()
{
    // A credential store that cannot be read counts as signed out.
    auto token = local_store::read_secret(backend_.store(), local_store::backend_refresh_token_entry);
    return token && token->has_value();
}

// The sockets check their owner against the stored user around every wait;
// the token and its renewal are those of the user stored now.
std::expected<std::string, std::string> BackendSessionAccess::access_token()
{
    auto user = TRY(user_id());
    return backend_auth::ensure_access_token(backend_, user);
}

std::expected<std::string, std::string> BackendSessionAccess::renew_rejected(std::string_view rejected)
{
    auto user = TRY(user_id());
    return backend_auth::refresh_rejected_access_token(backend_, user, rejected);
}

std::expected<std::string, std::string> BackendSessionAccess::base_url()
{
    return backend_auth::resolve_backend_base_url(backend_);
}

std::string BackendSessionAccess::client_id() { return backend_.client_id(); }

std::expected<std::optional<std::string>, std::string> BackendSessionAccess::user_id()
{
    return local_store::read_secret(backend_.store(), local_store::backend_user_id_entry);
}

bool still_signed_in_as(SessionAccess& session, const std::optional<std::string>& owner)
{
    auto signed_in = session.user_id();
    return signed_in && *signed_in == owner;
}

}  // namespace realtime
