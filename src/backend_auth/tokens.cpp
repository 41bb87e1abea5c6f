#include "backend_auth/tokens.hpp"

#include <fmt/format.h>

#include "backend_auth/session.hpp"
#include "backend_auth/session_writer.hpp"
#include "http/status_text.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "records/account.hpp"
#include "result/try.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace backend_auth {
namespace {

using namespace local_store;

constexpr std::string_view not_signed_in = "Sign in to cloud sync first";

// The stored session while it is still `user`'s.
std::expected<StoredSession, std::string> stored_session_of(Backend& backend, const UserId& user)
{
    auto stored = TRY(read_stored_session(backend));
    if (stored.user_id != user)
        return std::unexpected(std::string(user_changed_text));
    return stored;
}

// Exchanges `user`'s stored refresh token for a new session. The caller holds the refresh lock.
std::expected<std::string, std::string> refresh_backend_session(Backend& backend, const UserId& user)
{
    auto stored = TRY(stored_session_of(backend, user));
    if (!stored.refresh_token)
        return std::unexpected(std::string(not_signed_in));
    const auto& refresh_token = *stored.refresh_token;
    auto base_url = TRY(resolve_backend_base_url(backend));

    http::Request request{http::Method::Post,
                          fmt::format("{}/v1/auth/refresh", base_url),
                          {{"Content-Type", "application/json"}},
                          json::write_text(records::BackendRefreshRequestBody{refresh_token})};
    auto response = TRY(backend.shared_client().send(request));
    if (response.status < 200 || response.status > 299) {
        TRY(end_refused_session(backend, refresh_token));
        return std::unexpected(
            fmt::format("Session refresh failed with status {}", http::status_text(response.status)));
    }
    auto body = response.complete_body();
    auto session =
        body ? json::read_text<records::BackendAuthResponse>(*body) : std::unexpected(std::string("unreadable body"));
    if (!session)
        return std::unexpected("error decoding response body");
    // A renewal answered for somebody else renews nothing of this run's.
    if (user != std::string(trim_unicode_white_space(session->user.id)))
        return std::unexpected(std::string(user_changed_text));
    return store_renewed_session(backend, refresh_token, *session);
}

}  // namespace

std::expected<std::string, std::string> ensure_access_token(Backend& backend, const UserId& user)
{
    if (auto stored = TRY(stored_session_of(backend, user)); stored.access_token)
        return *stored.access_token;

    std::lock_guard lock(backend.refresh_lock());
    if (auto stored = TRY(stored_session_of(backend, user)); stored.access_token)
        return *stored.access_token;
    return refresh_backend_session(backend, user);
}

std::expected<std::string, std::string> refresh_rejected_access_token(Backend& backend, const UserId& user,
                                                                      std::string_view rejected)
{
    std::lock_guard lock(backend.refresh_lock());
    // A token that differs from the refused one was renewed by another task,
    // and serves only while it is still this user's.
    if (auto stored = TRY(stored_session_of(backend, user)); stored.access_token && *stored.access_token != rejected)
        return *stored.access_token;
    return refresh_backend_session(backend, user);
}

}  // namespace backend_auth
