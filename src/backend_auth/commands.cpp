#include "backend_auth/commands.hpp"

#include "backend_auth/account_commands.hpp"

namespace backend_auth {
namespace {

using command::State;

CommandResult status(State<Backend> backend) { return backend_status(*backend); }
CommandResult set_base_url(State<Backend> backend, records::BackendSetBaseUrlRequest request)
{
    return backend_set_base_url(*backend, request);
}
CommandResult login(State<Backend> backend, records::BackendCredentialsRequest request)
{
    return backend_auth_login(*backend, request);
}
CommandResult register_account(State<Backend> backend, records::BackendCredentialsRequest request)
{
    return backend_auth_register(*backend, request);
}
CommandResult me(State<Backend> backend) { return backend_me(*backend); }
CommandResult clear(State<Backend> backend) { return backend_auth_clear(*backend); }
CommandResult change_password(State<Backend> backend, records::BackendChangePasswordRequest request)
{
    return backend_auth_change_password(*backend, request);
}
CommandResult change_email(State<Backend> backend, records::BackendChangeEmailRequest request)
{
    return backend_auth_change_email(*backend, request);
}
CommandResult change_profile(State<Backend> backend, records::BackendChangeProfileRequest request)
{
    return backend_auth_change_profile(*backend, request);
}
CommandResult delete_account(State<Backend> backend, records::BackendDeleteAccountRequest request)
{
    return backend_auth_delete_account(*backend, request);
}
CommandResult export_account(State<Backend> backend) { return backend_auth_export_account(*backend); }

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("backend_status", Execution::sync, &status),
        command::entry("backend_set_base_url", Execution::sync, &set_base_url, "request"),
        command::entry("backend_auth_login", Execution::async, &login, "request"),
        command::entry("backend_auth_register", Execution::async, &register_account, "request"),
        command::entry("backend_me", Execution::async, &me),
        command::entry("backend_auth_clear", Execution::async, &clear),
        command::entry("backend_auth_change_password", Execution::async, &change_password, "request"),
        command::entry("backend_auth_change_email", Execution::async, &change_email, "request"),
        command::entry("backend_auth_change_profile", Execution::async, &change_profile, "request"),
        command::entry("backend_auth_delete_account", Execution::async, &delete_account, "request"),
        command::entry("backend_auth_export_account", Execution::async, &export_account),
    };
}

}  // namespace backend_auth
