#include "backend_auth/session_writer.hpp"

#include "backend_auth/session.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"

namespace backend_auth {

using namespace local_store;

namespace {

// Writes the access token, the refresh token and then the user id, after
// checking that none is blank, so that a half-issued session never replaces a
// working one. A new session first deletes the stored user id: until its own
// id is written last, tokens of one account never sit beside another
// account's id, whichever write fails. Empties the per-user caches when the
// session now belongs to another user than before. Returns the access token
// as stored.
enum class Issue { new_session, renewal };

std::expected<std::string, std::string> write_session(Backend& backend, const records::BackendAuthResponse& session,
                                                      Issue issue)
{
    for (const auto* value : {&session.user.id, &session.accessToken, &session.refreshToken})
        if (trim_unicode_white_space(*value).empty())
            return std::unexpected("Secret value is empty");
    auto previous_user = read_secret(backend.store(), backend_user_id_entry);
    bool user_changes = !previous_user || *previous_user != trim_unicode_white_space(session.user.id);
    if (user_changes)
        backend.user_caches().count_change();
    auto fail = [&](std::string error) -> std::expected<std::string, std::string> {
        if (issue == Issue::new_session)
            (void)clear_backend_session_locked(backend);
        return std::unexpected(std::move(error));
    };
    if (issue == Issue::new_session) {
        if (auto deleted = delete_secret(backend.store(), backend_user_id_entry); !deleted)
            return fail(deleted.error());
    }
    for (auto [entry, value] : {std::pair{backend_access_token_entry, &session.accessToken},
                                {backend_refresh_token_entry, &session.refreshToken},
                                {backend_user_id_entry, &session.user.id}}) {
        if (auto written = write_secret(backend.store(), entry, *value); !written)
            return fail(written.error());
    }
    if (user_changes)
        backend.user_caches().clear_all();
    return std::string(trim_unicode_white_space(session.accessToken));
}

}  // namespace

std::expected<std::string, std::string> store_new_session(Backend& backend, const records::BackendAuthResponse& session)
{
    std::lock_guard lock(backend.session_lock());
    // Part of a new session beside the rest of the last one would put one
    // account's id beside another's tokens: signed out, neither's data can
    // reach the other. The error that caused it is what the user sees.
    return write_session(backend, session, Issue::new_session);
}

std::expected<std::string, std::string> store_renewed_session(Backend& backend, std::string_view sent_refresh_token,
                                                              const records::BackendAuthResponse& session)
{
    std::lock_guard lock(backend.session_lock());
    auto user = read_secret(backend.store(), backend_user_id_entry);
    if (!user)
        return std::unexpected(user.error());
    // A session that changed hands meanwhile is another user's: nothing of it
    // is written or taken for this renewal's user.
    if (*user != trim_unicode_white_space(session.user.id))
        return std::unexpected(std::string(user_changed_text));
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
    return write_session(backend, session, Issue::renewal);
}

std::expected<void, std::string> end_refused_session(Backend& backend, std::string_view sent_refresh_token)
{
    std::lock_guard lock(backend.session_lock());
    auto current = read_secret(backend.store(), backend_refresh_token_entry);
    if (!current)
        return std::unexpected(current.error());
    if (!*current || **current != sent_refresh_token)
        return {};
    return clear_backend_session_locked(backend);
}

}  // namespace backend_auth
