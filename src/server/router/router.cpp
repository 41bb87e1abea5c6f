/*
 * Turns a request path into decoded segments and finds the endpoint whose pattern and method fit.
 * Patterns go through the same split as request paths, so the two are compared segment by segment
 * in decoded form. The routes are tried in the order they were added, and the first full match
 * answers. The helpers here also build the JSON answers and turn a failed unit of work into a
 * logged 500.
 */
#include "server/router/router.hpp"

#include "text/percent_encoding.hpp"

#include <cstdio>
#include <optional>

namespace server_router {
namespace {

std::optional<Captures> match(const std::vector<std::string>& pattern, const std::vector<std::string>& segments)
{
    // "{}" stands for exactly one segment, so differing lengths can never match.
    if (pattern.size() != segments.size())
        return std::nullopt;
    Captures captures;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "{}")
            captures.push_back(segments[i]);
        else if (pattern[i] != segments[i])
            return std::nullopt;
    }
    return captures;
}

}  // namespace

std::expected<std::string, std::string> percent_decode(std::string_view text)
{
    auto decoded = text::percent_decode_segment(text);
    if (!decoded)
        return std::unexpected("The path holds a broken percent escape.");
    return std::move(*decoded);
}

std::expected<std::vector<std::string>, std::string> split_path(std::string_view path)
{
    if (!path.starts_with('/'))
        return std::unexpected("The path must start with \"/\".");
    std::vector<std::string> segments;
    path.remove_prefix(1);
    for (;;) {
        auto slash = path.find('/');
        auto raw = path.substr(0, slash);
        // Tested before decoding, as is the split on "/". "/v1/" is refused for its empty last
        // segment, while "a%2Fb" remains one segment that decodes to "a/b".
        if (raw.empty() || raw == "." || raw == "..")
            return std::unexpected("The path holds an empty, \".\" or \"..\" segment.");
        auto decoded = percent_decode(raw);
        if (!decoded)
            return std::unexpected(decoded.error());
        segments.push_back(std::move(*decoded));
        if (slash == std::string_view::npos)
            return segments;
        path.remove_prefix(slash + 1);
    }
}

std::optional<std::string> query_value(const Request& request, std::string_view name)
{
    auto raw = request.query(name);
    if (!raw)
        return std::nullopt;
    auto decoded = percent_decode(*raw);
    return decoded ? *decoded : *raw;
}

Response json_response(unsigned status, std::string body)
{
    return Response{status, std::move(body), "application/json", {}};
}

Response error_response(unsigned status, std::string_view code, std::string_view message)
{
    return json_response(status, server_net::error_body(code, message));
}

Answer answer_outcome(const Outcome& outcome)
{
    if (outcome)
        return {*outcome, {}};
    // The detail goes to the log alone; the client gets a fixed sentence.
    std::fprintf(stderr, "zintra-server: %s\n", outcome.error().c_str());
    return {error_response(500, "internal", "The server could not complete the request. Try again later."), {}};
}

void Router::add(std::string method, std::string_view pattern, Endpoint endpoint)
{
    auto segments = split_path(pattern);
    // A pattern that does not split is stored empty and matches nothing, because a valid path has
    // at least one segment. No lock is taken, so add routes before requests are routed on other
    // threads.
    routes_.push_back(
        Route{std::move(method), segments ? std::move(*segments) : std::vector<std::string>{}, std::move(endpoint)});
}

boost::asio::awaitable<Answer> Router::route(const Request& request) const
{
    auto segments = split_path(request.path);
    if (!segments)
        co_return Answer{error_response(400, "bad_path", segments.error()), {}};
    bool path_known = false;
    for (const Route& route : routes_) {
        auto captures = match(route.pattern, *segments);
        if (!captures)
            continue;
        // Remembered while the search goes on, since a later route may have the same path with the
        // right method. It is what separates 405 from 404 at the end.
        path_known = true;
        if (route.method != request.method)
            continue;
        auto answering = route.endpoint(request, *captures);
        // Awaited here rather than handed back, because the endpoint received the captures by
        // reference and they live in this frame.
        co_return co_await std::move(answering);
    }
    if (path_known)
        co_return Answer{error_response(405, "method_not_allowed", "This method is not allowed here."), {}};
    co_return Answer{error_response(404, "not_found", "There is no such endpoint on this server."), {}};
}

}  // namespace server_router
