#pragma once
// The bodies of the front end's account commands. Each answers with its JSON
// result or with one error text meant for the user.
#include <expected>
#include <string>

#include "backend_auth/backend.hpp"
#include "records/account.hpp"
#include "json/value.hpp"

namespace backend_auth {

using CommandResult = std::expected<json::Value, std::string>;

// Synchronous commands.
CommandResult backend_status(Backend& backend);
CommandResult backend_set_base_url(Backend& backend, const records::BackendSetBaseUrlRequest& request);

// Commands for the worker pool.
CommandResult backend_auth_login(Backend& backend, const records::BackendCredentialsRequest& request);
CommandResult backend_auth_register(Backend& backend, const records::BackendCredentialsRequest& request);
CommandResult backend_me(Backend& backend);
CommandResult backend_auth_clear(Backend& backend);
CommandResult backend_auth_change_password(Backend& backend, const records::BackendChangePasswordRequest& request);
CommandResult backend_auth_change_email(Backend& backend, const records::BackendChangeEmailRequest& request);
CommandResult backend_auth_change_profile(Backend& backend, const records::BackendChangeProfileRequest& request);
CommandResult backend_auth_delete_account(Backend& backend, const records::BackendDeleteAccountRequest& request);
CommandResult backend_auth_export_account(Backend& backend);

}  // namespace backend_auth
