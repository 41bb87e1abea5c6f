#pragma once
// The access token of a user's session and its single-flight renewal. Every
// call names the user whose run asks: a token is only ever taken or renewed
// while the stored user is still that user, else the answer is the
// user-changed text. Expiry is never looked at: a token serves until the
// backend answers 401.
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"
#include "local_store/database.hpp"

namespace backend_auth {

// The access token stored for `user` (no refresh lock on this path); with none
// stored, renews the session under the refresh lock unless another task has
// done so meanwhile. "Sign in to cloud sync first" when no refresh token is stored.
std::expected<std::string, std::string> ensure_access_token(Backend& backend, const local_store::UserId& user);

// After a 401 for `rejected`: the stored token when another task has already
// replaced it for the same user, else a renewal. At most one exchange per call.
std::expected<std::string, std::string> refresh_rejected_access_token(Backend& backend, const local_store::UserId& user,
                                                                      std::string_view rejected);

}  // namespace backend_auth
