#include "backend_auth/sign_in.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

#include "backend_auth/base_url.hpp"
#include "backend_auth/session.hpp"
#include "backend_auth/session_writer.hpp"
#include "http/status_text.hpp"
#include "http/text.hpp"
#include "local_store/secrets.hpp"
#include "text/utf8.hpp"

namespace backend_auth {
namespace {

using local_store::trim_unicode_white_space;

constexpr std::size_t minimum_password_length = 12;
constexpr std::string_view default_device_name = "Zintra desktop";
// The platform the backend knows this desktop program by.
constexpr std::string_view device_platform = "windows";

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = trim_unicode_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::expected<records::BackendAuthRequestBody, std::string>
build_body(const records::BackendCredentialsRequest& credentials)
{
    auto email = trim_unicode_white_space(credentials.email);
    if (email.empty())
        return std::unexpected("Email is required");
    if (http::code_point_count(credentials.password) < minimum_password_length)
        return std::unexpected("Password must be at least 12 characters");
    return records::BackendAuthRequestBody{
        std::string(email), credentials.password, trimmed_or_none(credentials.displayName),
        trimmed_or_none(credentials.deviceName).value_or(std::string(default_device_name)),
        std::string(device_platform)};
}

std::string auth_failure(const http::Response& response)
{
    auto text = response.body_error ? std::string() : text::lossy_utf8(response.body);
    if (trim_unicode_white_space(text).empty())
        return fmt::format("Backend auth failed with status {}", http::status_text(response.status));
    return fmt::format("Backend auth failed with status {}: {}", http::status_text(response.status), text);
}

}  // namespace

std::expected<records::BackendAuthResponse, std::string>
request_backend_auth(Backend& backend, const records::BackendCredentialsRequest& credentials, AuthMode mode)
{
    // An address from the front end is only checked: the program talks to its own backend.
    if (credentials.baseUrl && !trim_unicode_white_space(*credentials.baseUrl).empty()) {
        if (auto valid = validate_backend_url(*credentials.baseUrl); !valid)
            return std::unexpected(valid.error());
    }
    auto base_url = resolve_backend_base_url(backend);
    if (!base_url)
        return std::unexpected(base_url.error());
    auto body = build_body(credentials);
    if (!body)
        return std::unexpected(body.error());

    http::Request request{http::Method::Post,
                          fmt::format("{}/v1/auth/{}", *base_url, mode == AuthMode::login ? "login" : "register"),
                          {{"Content-Type", "application/json"}},
                          json::write_text(*body)};
    auto response = backend.shared_client().send(request);
    if (!response)
        return std::unexpected(response.error());
    if (response->status < 200 || response->status > 299)
        return std::unexpected(auth_failure(*response));

    auto reply_body = response->complete_body();
    auto session = reply_body ? json::read_text<records::BackendAuthResponse>(*reply_body)
                              : std::unexpected(std::string("unreadable body"));
    if (!session)
        return std::unexpected("error decoding response body");
    if (auto stored = store_new_session(backend, *session); !stored)
        return std::unexpected(stored.error());
    return std::move(*session);
}

}  // namespace backend_auth
