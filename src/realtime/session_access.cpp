/*
 * Answers the socket tasks' questions about the session from the credential store and the backend.
 * No answer is kept here between calls. A read failure becomes false in signed_in and
 * still_signed_in_as; begin, renew_rejected, base_url and user_id hand the error on.
 */
#include "realtime/session_access.hpp"

#include "backend_auth/run_session.hpp"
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

// The run session of the user stored now, as every backend request takes it.
std::expected<SocketSession, std::string> BackendSessionAccess::begin()
{
    auto session = TRY(backend_auth::Session::begin(backend_));
    // Asked of the same session object as the id below, so that token and user belong together.
    auto token = TRY(session.access_token());
    return SocketSession{session.user_id(), std::move(token)};
}

std::expected<void, std::string> BackendSessionAccess::renew_rejected(SocketSession& session)
{
    // On failure TRY returns before the assignment, so the session keeps the token it came with.
    session.access_token =
        TRY(backend_auth::refresh_rejected_access_token(backend_, session.user_id, session.access_token));
    return {};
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
    // Compares two optionals: an owner of none matches only while no user id is stored.
    return signed_in && *signed_in == owner;
}

}  // namespace realtime
