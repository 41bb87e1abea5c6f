#pragma once
// The session as the credential store holds it: the base URL in use, the local
// sign-out, and the status shown to the front end.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "backend_auth/backend.hpp"
#include "local_store/database.hpp"
#include "records/account.hpp"

namespace backend_auth {

// Always the default base URL on success. A stored address that is valid but
// not the default is replaced by the default, and the session that belonged to
// it is ended; an invalid stored address fails every call with its check's text.
std::expected<std::string, std::string> resolve_backend_base_url(Backend& backend);

// The local sign-out: empties every per-user cache, then deletes the user id
// first, then the access token and the refresh token. Every deletion is tried
// even after one fails (the first failure's text is the result): with the user
// id gone first, tokens that stay behind are nobody's, never another user's.
// Takes only the session lock, so it never waits for a renewal on the network.
std::expected<void, std::string> clear_backend_session(Backend& backend);

// The same steps for a caller that already holds the session lock.
std::expected<void, std::string> clear_backend_session_locked(Backend& backend);

// The session's entries, read together under the session lock, so that the
// user id and the tokens are those of one session.
struct StoredSession {
    local_store::UserId user_id;
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::uint64_t user_generation = 0;  // the per-user caches' generation then
};
std::expected<StoredSession, std::string> read_stored_session(Backend& backend);

// `signedIn` while a refresh token is stored; `userId` the stored user id.
std::expected<records::BackendStatus, std::string> read_backend_session_status(Backend& backend);

}  // namespace backend_auth
