#pragma once
// The access token of the signed-in session and its single-flight renewal.
// Expiry is never looked at: a token serves until the backend answers 401.
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"

namespace backend_auth {

// The stored access token (no lock on this path); with none stored, renews the
// session under the refresh lock unless another task has done so meanwhile.
// "Sign in to cloud sync first" when no refresh token is stored.
std::expected<std::string, std::string> ensure_access_token(Backend& backend);

// After a 401 for `rejected`: the stored token when another task has already
// replaced it, else a renewal. At most one exchange per call.
std::expected<std::string, std::string> refresh_rejected_access_token(Backend& backend, std::string_view rejected);

}  // namespace backend_auth
