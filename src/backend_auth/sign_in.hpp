#pragma once
// Sign-in and registration: the credentials go to the backend, the issued
// session goes into the credential store and back to the front end.
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"
#include "records/account.hpp"

namespace backend_auth {

enum class AuthMode { login, register_account };

std::expected<records::BackendAuthResponse, std::string>
request_backend_auth(Backend& backend, const records::BackendCredentialsRequest& credentials, AuthMode mode);

}  // namespace backend_auth
