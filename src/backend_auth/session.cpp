#include "backend_auth/session.hpp"

#include "backend_auth/base_url.hpp"
#include "local_store/secrets.hpp"

namespace backend_auth {

using namespace local_store;

std::expected<std::string, std::string> resolve_backend_base_url(Backend& backend)
{
    auto stored = read_secret(backend.store(), backend_base_url_entry);
    if (!stored)
        return std::unexpected(stored.error());
    const auto& fallback = backend.default_base_url();
    if (!*stored) {
        if (auto written = write_secret(backend.store(), backend_base_url_entry, fallback); !written)
            return std::unexpected(written.error());
        return fallback;
    }
    auto valid = validate_backend_url(**stored);
    if (!valid)
        return std::unexpected(valid.error());
    if (*valid == fallback)
        return fallback;
    // A session made against another address must not be sent to this one.
    if (auto written = write_secret(backend.store(), backend_base_url_entry, fallback); !written)
        return std::unexpected(written.error());
    if (auto cleared = clear_backend_session(backend); !cleared)
        return std::unexpected(cleared.error());
    return fallback;
}

std::expected<void, std::string> clear_backend_session(Backend& backend)
{
    std::lock_guard lock(backend.session_lock());
    return clear_backend_session_locked(backend);
}

std::expected<void, std::string> clear_backend_session_locked(Backend& backend)
{
    backend.user_caches().count_change();
    std::expected<void, std::string> outcome;
    for (auto entry : {backend_user_id_entry, backend_access_token_entry, backend_refresh_token_entry}) {
        if (auto deleted = delete_secret(backend.store(), entry); !deleted && outcome)
            outcome = deleted;
    }
    backend.user_caches().clear_all();
    return outcome;
}

std::expected<StoredSession, std::string> read_stored_session(Backend& backend)
{
    std::lock_guard lock(backend.session_lock());
    StoredSession stored;
    stored.user_generation = backend.user_caches().generation();
    for (auto [entry, value] : {std::pair{backend_user_id_entry, &stored.user_id},
                                {backend_access_token_entry, &stored.access_token},
                                {backend_refresh_token_entry, &stored.refresh_token}}) {
        auto read = read_secret(backend.store(), entry);
        if (!read)
            return std::unexpected(read.error());
        *value = std::move(*read);
    }
    return stored;
}

std::expected<records::BackendStatus, std::string> read_backend_session_status(Backend& backend)
{
    auto user_id = read_secret(backend.store(), backend_user_id_entry);
    if (!user_id)
        return std::unexpected(user_id.error());
    auto base_url = resolve_backend_base_url(backend);
    if (!base_url)
        return std::unexpected(base_url.error());
    auto refresh_token = read_secret(backend.store(), backend_refresh_token_entry);
    if (!refresh_token)
        return std::unexpected(refresh_token.error());
    return records::BackendStatus{*base_url, refresh_token->has_value(), *user_id};
}

}  // namespace backend_auth
