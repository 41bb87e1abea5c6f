#pragma once
// The session as the credential store holds it: the base URL in use, the local
// sign-out, and the status shown to the front end.
#include <expected>
#include <string>

#include "backend_auth/backend.hpp"
#include "records/account.hpp"

namespace backend_auth {

// Always the default base URL on success. A stored address that is valid but
// not the default is replaced by the default, and the session that belonged to
// it is ended; an invalid stored address fails every call with its check's text.
std::expected<std::string, std::string> resolve_backend_base_url(Backend& backend);

// The local sign-out: empties every per-user cache, then deletes the access
// token, the refresh token and the user id, stopping at the first deletion that
// fails (its text is the result). Takes only the session lock, so it never
// waits for a renewal on the network.
std::expected<void, std::string> clear_backend_session(Backend& backend);

// The same steps for a caller that already holds the session lock.
std::expected<void, std::string> clear_backend_session_locked(Backend& backend);

// `signedIn` while a refresh token is stored; `userId` the stored user id.
std::expected<records::BackendStatus, std::string> read_backend_session_status(Backend& backend);

}  // namespace backend_auth
