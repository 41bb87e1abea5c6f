#pragma once
// The HTTP face of the MCP server: POST /mcp carries JSON-RPC (one message or
// a batch) past the guard; GET and DELETE on /mcp answer fixed refusals; every
// other path is 404. The guard refuses web pages (an Origin that is not a
// loopback http(s) origin) before it checks the bearer token.
#include "command/app_handle.hpp"
#include "loopback_http/server.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mcp_server {

inline constexpr std::string_view endpoint_path = "/mcp";
inline constexpr std::uint64_t body_limit = 16 * 1024 * 1024;

// What every request of one server instance works with: the token it started with.
struct RequestState {
    command::AppHandle app;
    std::string token;
};

// What the HTTP layer answers to a body over the limit.
loopback_http::Response body_too_large_response();

// Whether the request is a POST to the endpoint, which the guard checks.
bool is_endpoint_post(const loopback_http::Request& request);

// Whether the request must wait for the command pool: a POST to the endpoint that
// may call a tool, which reads and writes the store. Every other answer (ping,
// initialize, the tool list, the fixed refusals) needs no store and is given at
// once on the connection's own thread.
bool needs_work(const loopback_http::Request& request);

// The answer to one request. Blocking: tool calls read and write the store
// and may talk to the backend.
loopback_http::Response handle_request(const RequestState& state, const loopback_http::Request& request);

// None when the request may proceed; otherwise the refusal (403 or 401).
std::optional<loopback_http::Response> check_request(std::string_view token, const loopback_http::Request& request);

// The guard as the HTTP layer runs it on each request head, before the body is
// read or a pool thread taken: a POST to the endpoint must pass `check_request`.
std::optional<loopback_http::Response> check_head(const RequestState& state, const loopback_http::Request& head);

// Whether an Origin value is a loopback http(s) origin.
bool is_loopback_origin(std::string_view origin);
// Whether an Authorization value carries exactly the token as a Bearer credential.
bool carries_token(std::string_view authorization, std::string_view token);

loopback_http::Response json_response(unsigned status, std::string body);
loopback_http::Response json_error_response(unsigned status, std::string_view message);

}  // namespace mcp_server
