/*
 * Builds each of the assistant's routes from two pieces: a Reply, which turns a request into an
 * answer without waiting, and signed_in, which wraps it in a coroutine that authenticates first.
 * Constant answers are made once at registration and copied for each request. The chat stream, the
 * voice socket and the profile revision make theirs per request, since they need a new id, a
 * socket to write to or the current time. The handlers keep a reference to the accounts, which
 * must therefore outlive the router's use of them.
 */
#include "server/main/not_configured.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "json/value.hpp"

namespace server_main {
namespace {

namespace asio = boost::asio;
using server_router::Answer;
using server_router::Captures;
using server_router::error_response;
using server_router::json_response;
using server_router::Request;
using server_router::Response;

using Reply = std::function<Answer(const Request&)>;

// The endpoint answers `reply` to a signed-in user, 401 to anyone else.
server_router::Endpoint signed_in(server_auth::Accounts& accounts, Reply reply)
{
    // The coroutine reads its captures through this closure, so the stored endpoint must stay
    // alive until a request it is answering has finished.
    return [&accounts, reply = std::move(reply)](const Request& request, const Captures&) -> asio::awaitable<Answer> {
        auto principal = accounts.authenticate(request);
        if (!principal)
            co_return Answer{principal.error(), {}};
        co_return reply(request);
    };
}

// The lambda may be called many times, so it copies the response out rather than moving it.
Reply fixed(Response response)
{
    return [response = std::move(response)](const Request&) { return Answer{response, {}}; };
}

Response text(std::string body) { return Response{200, std::move(body), "text/markdown; charset=utf-8", {}}; }

// The HTTP status is 200 and the failure travels as one event in the stream, followed by the end
// of the body.
Answer chat_stream(const Request&)
{
    json::Value event = {{"kind", "error"},
                         {"id", random_id::new_uuid().value_or("not-configured")},
                         {"errorKind", "other"},
                         {"message", ai_not_configured}};
    // The blank line ends the event; without it, a reader of server-sent events would not deliver
    // it.
    Response response{200, "data: " + event.dump() + "\n\n", "text/event-stream", {}};
    response.headers.push_back({"Cache-Control", "no-cache"});
    // Asks a proxy such as nginx to pass the stream on without buffering it.
    response.headers.push_back({"X-Accel-Buffering", "no"});
    return Answer{response, {}};
}

Answer voice(const Request& request)
{
    if (!request.websocket_upgrade)
        return Answer{error_response(426, "upgrade_required", "This endpoint is a WebSocket."), {}};
    return Answer{
        {}, [](server_net::WebSocket& socket) -> asio::awaitable<void> {
            json::Value frame = {{"kind", "error"}, {"errorKind", "upstreamError"}, {"message", ai_not_configured}};
            const std::string text = frame.dump();
            socket.text(true);
            // Errors come back as values instead of exceptions, so a client that has already gone
            // does not throw out of the session.
            constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
            co_await socket.async_write(asio::buffer(text), as_tuple);
            co_await socket.async_close(boost::beast::websocket::close_code::normal, as_tuple);
        }};
}

}  // namespace

void add_not_configured_ai_routes(server_router::Router& router, server_auth::Accounts& accounts)
{
    const Response unavailable = error_response(503, "ai_not_configured", ai_not_configured);
    router.add("POST", "/v1/ai/chat/stream", signed_in(accounts, chat_stream));
    router.add("POST", "/v1/ai/chat/stop", signed_in(accounts, fixed(json_response(200, "{}"))));
    router.add("POST", "/v1/ai/chat/tool-result", signed_in(accounts, fixed(json_response(200, "{}"))));
    for (std::string_view path :
         {"/v1/ai/tasks/energy", "/v1/ai/day-briefing", "/v1/ai/flashcards/generate", "/v1/ai/audio/transcriptions"})
        router.add("POST", path, signed_in(accounts, fixed(unavailable)));
    // An empty list with status 200, not the 503 above, so that a client can still read the answer
    // as a list of models.
    router.add("GET", "/v1/ai/models",
               signed_in(accounts, fixed(json_response(200, R"({"defaultModel":"","models":[],"configured":false})"))));
    router.add("GET", "/v1/ai/memory", signed_in(accounts, fixed(text("# MEMORY.md\n"))));
    router.add("DELETE", "/v1/ai/memory", signed_in(accounts, fixed(json_response(200, "{}"))));
    router.add("GET", "/v1/ai/user-profile", signed_in(accounts, fixed(text("# USER.md\n"))));
    router.add("DELETE", "/v1/ai/user-profile", signed_in(accounts, fixed(json_response(200, "{}"))));
    router.add("POST", "/v1/ai/user-profile/revise", signed_in(accounts, [](const Request&) {
                   json::Value body = {
                       {"changed", false}, {"generatedAt", clock_time::now_millis()}, {"profile", "# USER.md\n"}};
                   return Answer{json_response(200, body.dump()), {}};
               }));
    router.add("GET", "/v1/ai/voice/ws", signed_in(accounts, voice));
}

}  // namespace server_main
