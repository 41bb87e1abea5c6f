/*
 * Turns one HTTP request for the MCP endpoint into one response. A request head can be checked on
 * its own first; the full request is then routed by path and method, and a POST passes the same
 * origin and token check again, then a UTF-8 check and a protocol version check, before its body
 * goes to the JSON-RPC layer. The first check that fails decides the answer. The functions keep no
 * state of their own: the token and app handle come in with the request state.
 */
#include "mcp_server/endpoint.hpp"

#include "mcp_server/protocol.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "json/format.hpp"
#include "json/read.hpp"

#include <array>

#include <fmt/format.h>

namespace mcp_server {
namespace {

using loopback_http::Request;
using loopback_http::Response;

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

// Header values with a byte outside tab and 0x20..0x7E are not read at all.
bool is_plain_header_text(std::string_view value)
{
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e))
            return false;
    }
    return true;
}

// The returned view points into `holder`, which the caller must keep alive and unchanged for as
// long as it uses the view.
std::optional<std::string_view> plain_header(const Request& request, std::string_view name,
                                             std::optional<std::string>& holder)
{
    holder = request.header(name);
    if (!holder || !is_plain_header_text(*holder))
        return std::nullopt;
    return std::string_view(*holder);
}

bool all_digits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Examines every byte whatever differs, so that the time taken tells nothing
// about where a wrong token goes wrong.
bool equal_in_constant_time(std::string_view given, std::string_view expected)
{
    // The loop below indexes both texts with the same position, so it must only run on equal
    // lengths.
    if (given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    // Each differing bit stays set once it is found: 'a' against 'b' is 0x61 ^ 0x62 = 0x03, and no
    // later equal byte can clear it.
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

std::string_view trim_spaces_and_tabs(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Gives the byte offset of the first sequence that does not decode, or none for a valid body. The
// common valid case ends at the first test; only a bad body is walked again to find the place. For
// "ab", a byte 0xFF and "c", the walk passes offsets 0 and 1 and answers 2.
std::optional<std::size_t> first_invalid_utf8(std::string_view body)
{
    if (text::is_valid_utf8(body))
        return std::nullopt;
    std::size_t offset = 0;
    while (offset < body.size()) {
        auto point = text::decode_utf8_at(body, offset);
        if (!point)
            return offset;
        offset += point->length;
    }
    return offset;
}

// HTTP requires a 401 to name the accepted scheme in WWW-Authenticate, so this answer adds that
// header to the usual JSON error.
Response unauthorised()
{
    json::Value body = {{"error", "missing or invalid bearer token"},
                        {"hint", "Copy the token from Zintra \u2192 Settings \u2192 MCP server."}};
    std::string text;
    json::append_value(text, body);
    Response response = json_response(401, std::move(text));
    response.headers.push_back({"WWW-Authenticate", "Bearer"});
    return response;
}

Response handle_post(const RequestState& state, const Request& request)
{
    // The guard runs before the body is looked at, so a caller without the token learns nothing
    // from the later error messages.
    if (auto refusal = check_request(state.token, request))
        return *refusal;
    if (auto bad = first_invalid_utf8(request.body))
        return Response{
            400,
            fmt::format("Request body didn't contain valid UTF-8: invalid utf-8 sequence from index {}", *bad),
            std::string(plain_text),
            {}};
    // A client names the revision it speaks after the initialisation; without
    // the header the oldest one that has it is assumed.
    if (auto version = request.header("MCP-Protocol-Version"); version && !is_supported_protocol_version(*version))
        return json_error_response(400, fmt::format("unsupported MCP protocol version: {}", *version));
    auto reply = answer_body(state.app, request.body);
    // No reply means that nothing in the body called for one, as with a notification; it is
    // answered with 202 and an empty body.
    if (!reply)
        return Response{202, {}, {}, {}};
    std::string text;
    json::append_value(text, *reply);
    return json_response(200, std::move(text));
}

}  // namespace

Response body_too_large_response()
{
    return Response{413, "Failed to buffer the request body: length limit exceeded", std::string(plain_text), {}};
}

bool is_endpoint_post(const Request& request) { return request.path == endpoint_path && request.method == "POST"; }

// A body that names the method nowhere and holds no escape (through which a method
// name could be spelled otherwise) calls no tool, whatever else it holds; any other
// goes to the pool, also when the name is only quoted.
bool needs_work(const Request& request)
{
    return is_endpoint_post(request) &&
           (request.body.find("tools/call") != std::string::npos || request.body.find('\\') != std::string::npos);
}

Response handle_request(const RequestState& state, const Request& request)
{
    // The path is tested before the method, so a wrong path gets 404 whatever the method is.
    if (request.path != endpoint_path)
        return json_error_response(404, fmt::format("the Zintra MCP endpoint is {}", endpoint_path));
    if (request.method == "POST")
        return handle_post(state, request);
    if (request.method == "GET")
        return json_error_response(405,
                                   "this server does not offer an SSE stream; POST JSON-RPC to this endpoint instead");
    if (request.method == "DELETE")
        return json_error_response(405, "this server is stateless and issues no session id");
    Response refusal = json_error_response(405, "method not allowed");
    refusal.headers.push_back({"Allow", "GET, POST, DELETE"});
    return refusal;
}

// Lets other paths and methods through without a token, because `handle_request` answers them with
// fixed refusals that reach no tool.
std::optional<Response> check_head(const RequestState& state, const Request& head)
{
    if (!is_endpoint_post(head))
        return std::nullopt;
    return check_request(state.token, head);
}

bool is_loopback_origin(std::string_view origin)
{
    std::string_view rest;
    if (origin.starts_with("http://"))
        rest = origin.substr(7);
    else if (origin.starts_with("https://"))
        rest = origin.substr(8);
    else
        return false;
    std::string_view authority = rest.substr(0, rest.find('/'));
    std::string_view host = authority;
    // The last colon counts as a port separator only when digits alone follow it. In "[::1]" it is
    // followed by "1]", so the bracketed address stays whole; "[::1]:8080" loses just ":8080".
    if (auto colon = authority.rfind(':');
        colon != std::string_view::npos && colon > 0 && all_digits(authority.substr(colon + 1)))
        host = authority.substr(0, colon);
    constexpr std::array<std::string_view, 4> loopback_hosts{"localhost", "127.0.0.1", "[::1]", "::1"};
    for (auto allowed : loopback_hosts)
        if (host == allowed)
            return true;
    return false;
}

// The scheme name matches in any letter case, but the token must match byte for byte. "bearer  abc
// " splits at the first space and gives "abc" after trimming.
bool carries_token(std::string_view authorization, std::string_view token)
{
    auto space = authorization.find(' ');
    if (space == std::string_view::npos || text::ascii_lower(authorization.substr(0, space)) != "bearer")
        return false;
    auto given = trim_spaces_and_tabs(authorization.substr(space + 1));
    // The empty test keeps a bare "Bearer " from matching should the expected token ever be empty.
    return !given.empty() && equal_in_constant_time(given, token);
}

std::optional<Response> check_request(std::string_view token, const Request& request)
{
    std::optional<std::string> origin_holder;
    // A request without an Origin goes on to the token check, since clients other than browsers
    // need not send one.
    if (auto origin = plain_header(request, "Origin", origin_holder); origin && !is_loopback_origin(*origin))
        return json_error_response(403, "requests carrying a web Origin are refused");
    std::optional<std::string> authorization_holder;
    auto authorization = plain_header(request, "Authorization", authorization_holder);
    if (!authorization || !carries_token(*authorization, token))
        return unauthorised();
    return std::nullopt;
}

Response json_response(unsigned status, std::string body)
{
    return Response{status, std::move(body), "application/json", {}};
}

Response json_error_response(unsigned status, std::string_view message)
{
    std::string body;
    json::append_value(body, json::Value{{"error", message}});
    return json_response(status, std::move(body));
}

}  // namespace mcp_server
