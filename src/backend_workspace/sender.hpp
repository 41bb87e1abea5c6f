#pragma once
// The authorised request sender through which the program talks to the
// workspace API: bearer token, client id, JSON body, one token renewal and
// resend after a 401, a local sign-out when the renewed token is refused too,
// and the backend error texts for every other refusal.
//
// Every sender takes the run's session (backend_auth/run_session.hpp): there
// is no way to send without one, so every request of a run carries the token
// of the user the run began for and none goes out once another is signed in.
//
// Bodies are passed as their compact JSON text, written by the record's own
// writer; `json_body` covers plain JSON values.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend_auth/run_session.hpp"
#include "http/client.hpp"
#include "json/value.hpp"

namespace backend_workspace {

using backend_auth::Backend;
using backend_auth::Session;
using JsonBody = std::optional<std::string>;

inline std::string json_body(const json::Value& value) { return value.dump(); }

// Headers a particular exchange adds around the body's content type.
struct ExtraHeaders {
    std::vector<http::Header> before_content_type;  // e.g. x-zintra-sync
    std::vector<http::Header> after_content_type;  // e.g. x-base-updated-at
};

// The request of one exchange: "{base}{path}" with `Authorization`,
// `x-zintra-client`, then with a body `Content-Type: application/json`.
http::Request authorised_request(Backend& backend, http::Method method, std::string_view base_url,
                                 std::string_view path, std::string_view access_token, const JsonBody& body,
                                 const ExtraHeaders& extra = {});

// The session's exchange of one request on the shared client, up to its final
// response whatever its status (the one renewal and resend after a 401 done).
// `max_body_bytes` raises the client's bound on the answer for this request.
std::expected<http::Response, std::string>
authorised_exchange(Session& session, http::Method method, std::string_view path, const JsonBody& body,
                    const ExtraHeaders& extra = {}, std::optional<std::uint64_t> max_body_bytes = std::nullopt);

// The local sign-out of the session's user after a renewed token was refused
// as well: the 401 text, or the text of the first credential deletion that
// failed (the user-changed text when another user is signed in by then).
std::string sign_out_after_rejection(Session& session);

// The final response of a session's exchange judged: a 401 signs out, and
// any status outside 2xx (but `also_accepted`) gives the backend's error text.
std::expected<http::Response, std::string>
judge_response(Session& session, std::expected<http::Response, std::string> response, int also_accepted = 0);

// A 2xx response, or the error text.
std::expected<http::Response, std::string> backend_send(Session& session, http::Method method, std::string_view path,
                                                        const JsonBody& body = std::nullopt);

// As `backend_send`, with one more status that counts as success.
std::expected<http::Response, std::string> backend_send_accepting(Session& session, http::Method method,
                                                                  std::string_view path, unsigned also_accepted,
                                                                  const JsonBody& body = std::nullopt);

// The whole 2xx body parsed as one JSON value ("error decoding response body" otherwise).
std::expected<json::Value, std::string> backend_send_json(Session& session, http::Method method, std::string_view path,
                                                          const JsonBody& body = std::nullopt);

// Success on any 2xx answer; the body is not looked at.
std::expected<void, std::string> backend_send_no_content(Session& session, http::Method method, std::string_view path,
                                                         const JsonBody& body = std::nullopt);

// The body of a 2xx response parsed as one JSON value, white space around it allowed.
std::expected<json::Value, std::string> parse_json_body(const http::Response& response);

}  // namespace backend_workspace
