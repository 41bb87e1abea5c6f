#include "backend_auth/tokens.hpp"

#include <fmt/format.h>

#include "backend_auth/session.hpp"
#include "backend_auth/session_writer.hpp"
#include "http/status_text.hpp"
#include "local_store/secrets.hpp"
#include "records/account.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace backend_auth {
namespace {

using namespace local_store;

constexpr std::string_view not_signed_in = "Sign in to cloud sync first";

// Exchanges the stored refresh token for a new session. The caller holds the refresh lock.
std::expected<std::string, std::string> refresh_backend_session(Backend& backend)
{
    auto refresh_token = read_secret(backend.store(), backend_refresh_token_entry);
    if (!refresh_token)
        return std::unexpected(refresh_token.error());
    if (!*refresh_token)
        return std::unexpected(std::string(not_signed_in));
    auto base_url = resolve_backend_base_url(backend);
    if (!base_url)
        return std::unexpected(base_url.error());

    http::Request request{http::Method::Post,
                          fmt::format("{}/v1/auth/refresh", *base_url),
                          {{"Content-Type", "application/json"}},
                          json::write_text(records::BackendRefreshRequestBody{**refresh_token})};
    auto response = backend.shared_client().send(request);
    if (!response)
        return std::unexpected(response.error());
    if (response->status < 200 || response->status > 299) {
        if (auto ended = end_refused_session(backend, **refresh_token); !ended)
            return std::unexpected(ended.error());
        return std::unexpected(
            fmt::format("Session refresh failed with status {}", http::status_text(response->status)));
    }
    auto body = response->complete_body();
    auto session =
        body ? json::read_text<records::BackendAuthResponse>(*body) : std::unexpected(std::string("unreadable body"));
    if (!session)
        return std::unexpected("error decoding response body");
    return store_renewed_session(backend, **refresh_token, *session);
}

}  // namespace

std::expected<std::string, std::string> ensure_access_token(Backend& backend)
{
    auto stored = read_secret(backend.store(), backend_access_token_entry);
    if (!stored)
        return std::unexpected(stored.error());
    if (*stored)
        return **stored;

    std::lock_guard lock(backend.refresh_lock());
    stored = read_secret(backend.store(), backend_access_token_entry);
    if (!stored)
        return std::unexpected(stored.error());
    if (*stored)
        return **stored;
    return refresh_backend_session(backend);
}

std::expected<std::string, std::string> refresh_rejected_access_token(Backend& backend, std::string_view rejected)
{
    std::lock_guard lock(backend.refresh_lock());
    auto stored = read_secret(backend.store(), backend_access_token_entry);
    if (!stored)
        return std::unexpected(stored.error());
    if (*stored && **stored != rejected)
        return **stored;
    return refresh_backend_session(backend);
}

}  // namespace backend_auth
