#pragma once
// The one request shape of the account commands (password, e-mail, profile,
// deletion, export): bearer token, one renewal and resend after a 401, and the
// account commands' own error texts. No client id header is sent.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backend_auth/run_session.hpp"
#include "http/client.hpp"

namespace backend_auth {

// The final response, whatever its status, or the text of the step that failed.
std::expected<http::Response, std::string> send_account_request(Session& session, http::Method method,
                                                                std::string_view path,
                                                                const std::optional<std::string>& json_body);

// The response when its status is 2xx. A 401 (the resent request's) signs the
// session's user out locally; any other status becomes the backend's own `error.message`, or
// "Request failed with status {}", or "{}: {}" with the status and the body.
std::expected<http::Response, std::string> check_account_reply(Session& session, http::Response response);

}  // namespace backend_auth
