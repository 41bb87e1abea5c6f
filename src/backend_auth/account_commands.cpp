/*
 * Implements the account commands: status, sign-in, profile, password and email changes, account
 * deletion and export. Most begin a session, send one request through account_exchange, which also
 * checks the reply, and turn the body into a JSON value. backend_me sends its request directly
 * because it words its own errors, and deletion keeps its session so that it can sign out exactly
 * that one. Failures come back as error texts.
 */
#include "backend_auth/account_commands.hpp"

#include <fmt/format.h>

#include "backend_auth/account_requests.hpp"
#include "backend_auth/base_url.hpp"
#include "backend_auth/export_file.hpp"
#include "backend_auth/session.hpp"
#include "backend_auth/sign_in.hpp"
#include "http/status_text.hpp"
#include "local_store/secrets.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace backend_auth {
namespace {

using local_store::trim_unicode_white_space;

// Shared by the commands that answer with the session status, so each reports what is stored after
// its own work.
CommandResult status_value(Backend& backend)
{
    auto status = read_backend_session_status(backend);
    if (!status)
        return std::unexpected(status.error());
    return json::to_value(*status);
}

// Runs an account request of `session` to its checked, successful response.
std::expected<http::Response, std::string>
account_exchange(Session& session, http::Method method, std::string_view path, const std::optional<std::string>& body)
{
    // A request that could not be sent returns here; one that was answered still has to pass
    // check_account_reply, so callers see only accepted responses.
    auto response = TRY(send_account_request(session, method, path, body));
    return check_account_reply(session, std::move(response));
}

// The same for a session begun now.
std::expected<http::Response, std::string>
account_exchange(Backend& backend, http::Method method, std::string_view path, const std::optional<std::string>& body)
{
    // The session lives only for this call. A command that needs it afterwards must begin its own
    // and use the other overload.
    auto session = TRY(Session::begin(backend));
    return account_exchange(session, method, path, body);
}

CommandResult user_reply(const http::Response& response)
{
    auto body = response.complete_body();
    // An incomplete body and one that does not parse take the same path and end in the same error
    // text.
    auto user = body ? json::read_text<records::BackendUser>(*body) : std::unexpected(std::string("unreadable body"));
    if (!user)
        return std::unexpected("error decoding response body");
    return json::to_value(*user);
}

// Login and registration differ only in the mode passed on; both answer with the new session as
// JSON.
CommandResult sign_in(Backend& backend, const records::BackendCredentialsRequest& request, AuthMode mode)
{
    auto session = request_backend_auth(backend, request, mode);
    if (!session)
        return std::unexpected(session.error());
    return json::to_value(*session);
}

}  // namespace

CommandResult backend_status(Backend& backend) { return status_value(backend); }

CommandResult backend_set_base_url(Backend& backend, const records::BackendSetBaseUrlRequest& request)
{
    // The address is only checked; the program keeps talking to its own backend.
    if (auto valid = validate_backend_url(request.baseUrl); !valid)
        return std::unexpected(valid.error());
    // The reply is the current status, unchanged by the address that was given.
    return status_value(backend);
}

CommandResult backend_auth_login(Backend& backend, const records::BackendCredentialsRequest& request)
{
    return sign_in(backend, request, AuthMode::login);
}

CommandResult backend_auth_register(Backend& backend, const records::BackendCredentialsRequest& request)
{
    return sign_in(backend, request, AuthMode::register_account);
}

// Handles the status itself in a fixed order: 401 first, because it also ends the session, then
// anything else outside 200 to 299, then the body. A 503, for example, gives an error text but
// does not end the session here.
CommandResult backend_me(Backend& backend)
{
    auto session = TRY(Session::begin(backend));
    auto response = send_account_request(session, http::Method::Get, "/v1/me", std::nullopt);
    if (!response)
        return std::unexpected(response.error());
    // The session is told of the rejection, and the text it returns becomes the command's error.
    if (response->status == 401)
        return std::unexpected(session.end_after_rejection("Backend profile failed with status 401 Unauthorized"));
    if (response->status < 200 || response->status > 299)
        return std::unexpected(
            fmt::format("Backend profile failed with status {}", http::status_text(response->status)));
    auto body = response->complete_body();
    auto profile =
        body ? json::read_text<records::BackendMeResponse>(*body) : std::unexpected(std::string("unreadable body"));
    if (!profile)
        return std::unexpected("error decoding response body");
    return json::to_value(*profile);
}

// Stops the MCP server first, so it is already stopped when the session is cleared, even if the
// clearing then fails.
CommandResult backend_auth_clear(Backend& backend)
{
    backend.hooks().stop_mcp_server();
    if (auto cleared = clear_backend_session(backend); !cleared)
        return std::unexpected(cleared.error());
    return status_value(backend);
}

CommandResult backend_auth_change_password(Backend& backend, const records::BackendChangePasswordRequest& request)
{
    // Both passwords go out exactly as typed; trimming them would change what the user chose.
    auto body =
        json::write_text(records::BackendChangePasswordRequestBody{request.currentPassword, request.newPassword});
    auto response = account_exchange(backend, http::Method::Post, "/v1/auth/change-password", body);
    if (!response)
        return std::unexpected(response.error());
    // The reply body is not read: an accepted status is enough, and the command answers with null.
    return json::Value(nullptr);
}

CommandResult backend_auth_change_email(Backend& backend, const records::BackendChangeEmailRequest& request)
{
    // Only the new address is trimmed, so spaces pasted around it do not become part of it; the
    // password is sent as given.
    auto body = json::write_text(records::BackendChangeEmailRequestBody{
        request.password, std::string(trim_unicode_white_space(request.newEmail))});
    auto response = account_exchange(backend, http::Method::Post, "/v1/auth/change-email", body);
    if (!response)
        return std::unexpected(response.error());
    return user_reply(*response);
}

CommandResult backend_auth_change_profile(Backend& backend, const records::BackendChangeProfileRequest& request)
{
    // An absent name stays empty in the optional, while a name of only white space is trimmed to
    // an empty string, so the request record keeps the two cases apart.
    std::optional<std::string> name;
    if (request.displayName)
        name = std::string(trim_unicode_white_space(*request.displayName));
    auto body = json::write_text(records::BackendChangeProfileRequestBody{name});
    auto response = account_exchange(backend, http::Method::Post, "/v1/auth/change-profile", body);
    if (!response)
        return std::unexpected(response.error());
    return user_reply(*response);
}

CommandResult backend_auth_delete_account(Backend& backend, const records::BackendDeleteAccountRequest& request)
{
    auto body = json::write_text(records::BackendDeleteAccountRequestBody{request.password});
    // Begun here rather than inside account_exchange, because the sign-out below must act on the
    // very session that sent the deletion.
    auto session = TRY(Session::begin(backend));
    auto response = account_exchange(session, http::Method::Post, "/v1/auth/delete-account", body);
    // If the deletion is refused or cannot be sent, the command returns before signing out.
    if (!response)
        return std::unexpected(response.error());
    // Only the deleted account's session ends: one signed in while the
    // deletion was on its way belongs to somebody else and stays.
    auto signed_out = session.sign_out();
    // A changed user counts as success, since the account is already deleted and there is nothing
    // left to sign out. Any other sign-out error is reported, even though the deletion itself went
    // through.
    if (!signed_out && signed_out.error() != local_store::user_changed_text)
        return std::unexpected(signed_out.error());
    return json::Value(nullptr);
}

// Fetches the export, saves it through the backend's hooks and answers with the path of the saved
// file.
CommandResult backend_auth_export_account(Backend& backend)
{
    auto response = account_exchange(backend, http::Method::Get, "/v1/auth/account/export", std::nullopt);
    if (!response)
        return std::unexpected(response.error());
    // Checked before saving, so a reply without a complete body ends the command before
    // save_account_export is called.
    auto body = response->complete_body();
    if (!body)
        return std::unexpected("error decoding response body");
    // The body is made valid UTF-8 first, so the saved text can differ from the received bytes
    // where those were not valid.
    auto saved = save_account_export(backend.hooks(), text::lossy_utf8(*body));
    if (!saved)
        return std::unexpected(saved.error());
    return json::Value(saved->string());
}

}  // namespace backend_auth
