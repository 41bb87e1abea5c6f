#pragma once
// Storing a newly issued session in the credential store.
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"
#include "records/account.hpp"

namespace backend_auth {

// Writes the session a sign-in issued: deletes the stored user id, then writes
// the access token, the refresh token and the user id, in that order. A reply with a blank token or user id writes
// nothing ("Secret value is empty"), so that a half-issued session never
// replaces a working one; a write that fails signs out locally before its
// text is returned. Every per-user cache is emptied when the user changes.
// Returns the access token as stored.
std::expected<std::string, std::string> store_new_session(Backend& backend,
                                                          const records::BackendAuthResponse& session);

// The same for a renewal, which writes only while the stored refresh token is
// still the one it sent and the stored user is the renewed session's; when the
// stored user is another, nothing is written and the user-changed text is the
// answer; when only the tokens changed, another task renewed meanwhile and the
// stored access token (or "Sign in to cloud sync first") is the answer. A
// failed write leaves the entries written before it.
std::expected<std::string, std::string> store_renewed_session(Backend& backend, std::string_view sent_refresh_token,
                                                              const records::BackendAuthResponse& session);

// The local sign-out after the backend refused a renewal, made only while the
// stored refresh token is still the one the renewal sent: a session signed in
// meanwhile is another's, and stays.
std::expected<void, std::string> end_refused_session(Backend& backend, std::string_view sent_refresh_token);

}  // namespace backend_auth
