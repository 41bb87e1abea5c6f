#include "backend_auth/session_writer.hpp"

#include "local_store/secrets.hpp"

namespace backend_auth {

using namespace local_store;

namespace {

std::expected<std::string, std::string> write_session(Backend& backend, const records::BackendAuthResponse& session)
{
    for (const auto* value : {&session.user.id, &session.accessToken, &session.refreshToken})
        if (trim_unicode_white_space(*value).empty())
            return std::unexpected("Secret value is empty");
    if (auto written = write_secret(backend.store(), backend_user_id_entry, session.user.id); !written)
        return std::unexpected(written.error());
    if (auto written = write_secret(backend.store(), backend_access_token_entry, session.accessToken); !written)
        return std::unexpected(written.error());
    if (auto written = write_secret(backend.store(), backend_refresh_token_entry, session.refreshToken); !written)
        return std::unexpected(written.error());
    return std::string(trim_unicode_white_space(session.accessToken));
}

}  // namespace

std::expected<std::string, std::string> store_new_session(Backend& backend, const records::BackendAuthResponse& session)
{
    std::lock_guard lock(backend.session_lock());
    return write_session(backend, session);
}

std::expected<std::string, std::string> store_renewed_session(Backend& backend, std::string_view sent_refresh_token,
                                                              const records::BackendAuthResponse& session)
{
    std::lock_guard lock(backend.session_lock());
    auto current = read_secret(backend.store(), backend_refresh_token_entry);
    if (!current)
        return std::unexpected(current.error());
    if (!*current || **current != sent_refresh_token) {
        auto access = read_secret(backend.store(), backend_access_token_entry);
        if (!access)
            return std::unexpected(access.error());
        if (*current && *access)
            return **access;
        return std::unexpected("Sign in to cloud sync first");
    }
    return write_session(backend, session);
}

}  // namespace backend_auth
