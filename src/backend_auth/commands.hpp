#pragma once
// The account commands' entries for the application's command table. Header
// only, so that this module does not link the application shell; the table
// lists `backend_auth::account_commands()`, and start-up registers one
// `backend_auth::Backend` as managed state.
#include <vector>

#include "app/command.hpp"
#include "backend_auth/account_commands.hpp"

namespace backend_auth {
namespace entries {

using app::CommandResult;
using app::State;

inline CommandResult status(State<Backend> backend) { return backend_status(*backend); }
inline CommandResult set_base_url(State<Backend> backend, records::BackendSetBaseUrlRequest request)
{
    return backend_set_base_url(*backend, request);
}
inline CommandResult login(State<Backend> backend, records::BackendCredentialsRequest request)
{
    return backend_auth_login(*backend, request);
}
inline CommandResult register_account(State<Backend> backend, records::BackendCredentialsRequest request)
{
    return backend_auth_register(*backend, request);
}
inline CommandResult me(State<Backend> backend) { return backend_me(*backend); }
inline CommandResult clear(State<Backend> backend) { return backend_auth_clear(*backend); }
inline CommandResult change_password(State<Backend> backend, records::BackendChangePasswordRequest request)
{
    return backend_auth_change_password(*backend, request);
}
inline CommandResult change_email(State<Backend> backend, records::BackendChangeEmailRequest request)
{
    return backend_auth_change_email(*backend, request);
}
inline CommandResult change_profile(State<Backend> backend, records::BackendChangeProfileRequest request)
{
    return backend_auth_change_profile(*backend, request);
}
inline CommandResult delete_account(State<Backend> backend, records::BackendDeleteAccountRequest request)
{
    return backend_auth_delete_account(*backend, request);
}
inline CommandResult export_account(State<Backend> backend) { return backend_auth_export_account(*backend); }

}  // namespace entries

inline std::vector<app::CommandEntry> account_commands()
{
    using app::command;
    using app::Execution;
    return {
        command("backend_status", Execution::sync, &entries::status),
        command("backend_set_base_url", Execution::sync, &entries::set_base_url, "request"),
        command("backend_auth_login", Execution::async, &entries::login, "request"),
        command("backend_auth_register", Execution::async, &entries::register_account, "request"),
        command("backend_me", Execution::async, &entries::me),
        command("backend_auth_clear", Execution::async, &entries::clear),
        command("backend_auth_change_password", Execution::async, &entries::change_password, "request"),
        command("backend_auth_change_email", Execution::async, &entries::change_email, "request"),
        command("backend_auth_change_profile", Execution::async, &entries::change_profile, "request"),
        command("backend_auth_delete_account", Execution::async, &entries::delete_account, "request"),
        command("backend_auth_export_account", Execution::async, &entries::export_account),
    };
}

}  // namespace backend_auth
