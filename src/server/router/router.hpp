#pragma once
// The table of endpoints. A path is split on "/" and each segment decoded once
// (ids and collection names arrive percent-encoded as one segment), then matched
// against patterns where "{}" takes any one segment. An unknown path is 404, a
// known path with another method 405, each with a JSON error body.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/net/listener.hpp"
#include "json/read.hpp"

namespace server_router {

using server_net::Answer;
using server_net::Request;
using server_net::Response;

// The decoded segments of a path that starts with "/"; an error for a bad
// escape or an empty, "." or ".." segment.
std::expected<std::vector<std::string>, std::string> split_path(std::string_view path);

// Decodes "%XX" escapes; an error for a cut-off or non-hex escape.
std::expected<std::string, std::string> percent_decode(std::string_view text);

// A query parameter decoded once ("%3A" is ":"); one with a broken escape as it came, which
// no reader of a value takes.
std::optional<std::string> query_value(const Request& request, std::string_view name);

Response json_response(unsigned status, std::string body);
Response error_response(unsigned status, std::string_view code, std::string_view message);

// A unit of work's outcome: its answer, or a fault of the server, which is
// logged and answered 500 with a sentence that gives nothing away.
using Outcome = std::expected<Response, std::string>;
Answer answer_outcome(const Outcome& outcome);

// The body read as T, or the 400 answer that quotes the reader's text.
template <class T>
std::expected<T, Response> read_body(const Request& request)
{
    auto read = json::read_text<T>(request.body);
    if (!read)
        return std::unexpected(error_response(400, "invalid_body", "The request body is not valid: " + read.error()));
    return std::move(*read);
}

// The segments a pattern's "{}" took, in order.
using Captures = std::vector<std::string>;
using Endpoint = std::function<boost::asio::awaitable<Answer>(const Request&, const Captures&)>;

// An endpoint that runs one member function of `owner`.
template <class T>
Endpoint member_endpoint(T* owner, boost::asio::awaitable<Answer> (T::*method)(const Request&, const Captures&))
{
    return [owner, method](const Request& request, const Captures& captures) {
        return (owner->*method)(request, captures);
    };
}

class Router {
public:
    // `pattern` like "/v1/workspace/{}/{}"; earlier routes win.
    void add(std::string method, std::string_view pattern, Endpoint endpoint);

    boost::asio::awaitable<Answer> route(const Request& request) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> pattern;
        Endpoint endpoint;
    };
    std::vector<Route> routes_;
};

}  // namespace server_router
