/*
 * Relays HTTP requests to a local port and spoils the chosen ones. The constructor starts one
 * thread that runs the io_context; listen accepts clients and spawns a serve coroutine for each.
 * For each request, serve asks take_fault for a verdict, then closes, answers by itself, or calls
 * forward and passes the answer on, possibly delayed or cut. The test thread changes the plan
 * through inject and clear, which share State's mutex with take_fault.
 */
#include "fault_proxy/fault_proxy.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace fault_proxy {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using asio::ip::tcp;
// Errors arrive as the first element of the awaited tuple instead of as exceptions, so each caller
// has to test it.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::milliseconds slow_reply_delay{1500};

using HttpRequest = bhttp::request<bhttp::string_body>;
using HttpResponse = bhttp::response<bhttp::string_body>;

HttpResponse made_answer(const HttpRequest& request, bhttp::status status, std::string body)
{
    HttpResponse response{status, 11};
    response.set(bhttp::field::content_type, "application/json");
    response.body() = std::move(body);
    response.keep_alive(request.keep_alive());
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    response.prepare_payload();
    return response;
}

std::optional<HttpResponse> answer_of_proxy(Fault fault, const HttpRequest& request)
{
    switch (fault) {
    case Fault::ServerError:
        return made_answer(request, bhttp::status::internal_server_error,
                           R"({"error":{"code":"internal","message":"Something went wrong on the server."}})");
    case Fault::Unavailable:
        return made_answer(request, bhttp::status::service_unavailable,
                           R"({"error":{"code":"maintenance","message":"The server is in maintenance."}})");
    case Fault::TooManyRequests:
        return made_answer(request, bhttp::status::too_many_requests,
                           R"({"error":{"code":"too_many_requests","message":"Slow down.","retryAfter":1}})");
    // The other faults need the upstream server or the connection itself; an empty result sends
    // serve on to forward.
    default:
        return std::nullopt;
    }
}

std::string wire_text(const HttpResponse& response)
{
    std::ostringstream text;
    text << response;
    return text.str();
}

}  // namespace

std::string_view fault_name(Fault fault)
{
    switch (fault) {
    case Fault::ServerError:
        return "ServerError";
    case Fault::Unavailable:
        return "Unavailable";
    case Fault::TooManyRequests:
        return "TooManyRequests";
    case Fault::DroppedConnection:
        return "DroppedConnection";
    case Fault::LostAnswer:
        return "LostAnswer";
    case Fault::CutAnswer:
        return "CutAnswer";
    case Fault::SlowReply:
        return "SlowReply";
    case Fault::ExpiredToken:
        return "ExpiredToken";
    }
    return "?";
}

struct FaultProxy::State {
    // Port 0 lets the system pick a free port. The acceptor is already listening when the
    // constructor ends, so clients can connect before the thread runs.
    explicit State(std::uint16_t upstream)
        : acceptor(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
        , upstream_port(upstream)
    {
    }

    // Declared before the acceptor, which is constructed from it.
    asio::io_context context;
    tcp::acceptor acceptor;
    const std::uint16_t upstream_port;

    std::mutex mutex;  // guards the plan below
    std::optional<Fault> fault;
    unsigned period = 1;
    std::string prefix;
    unsigned matching = 0;
    std::atomic<std::size_t> met{0};
    // Bearer tokens seen, and those taken for expired: an expired token stays
    // expired, while one just issued works at least once, as real ones do.
    std::set<std::string> seen_tokens;
    std::set<std::string> expired_tokens;

    // The fault this request meets, if any.
    std::optional<Fault> take_fault(const HttpRequest& request)
    {
        std::lock_guard lock(mutex);
        const std::string token = bearer(request);
        // Checked before the plan and the prefix: an expired token is refused on every path,
        // whatever fault is set now. Such a request does not advance `matching`.
        if (!token.empty() && expired_tokens.contains(token)) {
            ++met;
            return Fault::ExpiredToken;
        }
        // Recorded even when no fault is set, so a token used before inject already counts as
        // used.
        const bool fresh_token = !token.empty() && seen_tokens.insert(token).second;
        if (!fault || !std::string_view(request.target()).starts_with(prefix))
            return std::nullopt;
        // A request without a token, or with one on its first use, passes without being counted.
        // With period 1, a new token works once and expires on its second matching request.
        if (*fault == Fault::ExpiredToken && (token.empty() || fresh_token))
            return std::nullopt;
        // With period 3 the counter lets requests 1 and 2 pass and picks 3, 6, 9 and so on.
        if (++matching % period != 0)
            return std::nullopt;
        if (*fault == Fault::ExpiredToken)
            expired_tokens.insert(token);
        ++met;
        return fault;
    }

    // Gives the whole header value, scheme included; it serves only as a key in the token sets.
    // Empty when the header is absent.
    static std::string bearer(const HttpRequest& request)
    {
        auto field = request.find(bhttp::field::authorization);
        return field == request.end() ? std::string() : std::string(field->value());
    }

    asio::awaitable<void> listen();
    asio::awaitable<void> serve(tcp::socket client);
    asio::awaitable<std::optional<HttpResponse>> forward(HttpRequest request);
};

asio::awaitable<void> FaultProxy::State::listen()
{
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(as_tuple);
        // Only a cancelled accept ends the loop; after other errors it accepts again.
        if (error == asio::error::operation_aborted)
            co_return;
        if (!error)
            asio::co_spawn(context, serve(std::move(socket)), asio::detached);
    }
}

asio::awaitable<std::optional<HttpResponse>> FaultProxy::State::forward(HttpRequest request)
{
    tcp::socket upstream(context);
    const tcp::endpoint server(asio::ip::make_address("127.0.0.1"), upstream_port);
    auto [connect_error] = co_await upstream.async_connect(server, as_tuple);
    if (connect_error)
        co_return std::nullopt;
    // Each request gets an upstream connection of its own. serve later puts the client's own
    // keep-alive choice on the answer.
    request.keep_alive(false);
    auto [write_error, written] = co_await bhttp::async_write(upstream, request, as_tuple);
    if (write_error)
        co_return std::nullopt;
    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::string_body> parser;
    // 256 MiB, as Beast's default limit would reject large answers.
    parser.body_limit(256ull << 20);
    auto [read_error, read] = co_await bhttp::async_read(upstream, buffer, parser, as_tuple);
    if (read_error)
        co_return std::nullopt;
    co_return parser.release();
}

asio::awaitable<void> FaultProxy::State::serve(tcp::socket client)
{
    // Outlives the single request: a read may take in bytes of the next one, which would be lost
    // with a buffer made inside the loop.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser handles one message, so each round needs a new one.
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(256ull << 20);
        auto [read_error, read] = co_await bhttp::async_read(client, buffer, parser, as_tuple);
        if (read_error)
            co_return;
        HttpRequest request = parser.release();
        // Read now because the request is moved away before the answer is written.
        const bool keep_alive = request.keep_alive();
        const std::optional<Fault> met_fault = take_fault(request);
        // Returning destroys the socket, which closes the connection with nothing sent.
        if (met_fault == Fault::DroppedConnection)
            co_return;
        std::optional<HttpResponse> response;
        if (met_fault)
            response = answer_of_proxy(*met_fault, request);
        if (!response) {
            // take_fault has already seen the client's own token, so this replacement never enters
            // the token sets.
            if (met_fault == Fault::ExpiredToken)
                request.set(bhttp::field::authorization, "Bearer zat_" + std::string(64, '0'));
            auto forwarding = forward(std::move(request));
            response = co_await std::move(forwarding);
        }
        // An upstream failure looks to the client like a lost answer: the connection closes
        // without a status.
        if (!response || met_fault == Fault::LostAnswer)
            co_return;
        response->keep_alive(keep_alive);
        // Half of the whole message, headers included: of 300 bytes, 150 are sent, so the cut may
        // fall inside the headers.
        if (met_fault == Fault::CutAnswer) {
            const std::string text = wire_text(*response);
            auto cut = co_await asio::async_write(client, asio::buffer(text.data(), text.size() / 2), as_tuple);
            (void)cut;  // the client sees a cut answer either way
            co_return;
        }
        if (met_fault == Fault::SlowReply) {
            asio::steady_timer timer(context, slow_reply_delay);
            auto waited = co_await timer.async_wait(as_tuple);
            (void)waited;
        }
        auto [write_error, written] = co_await bhttp::async_write(client, *response, as_tuple);
        if (write_error || !keep_alive)
            co_return;
    }
}

FaultProxy::FaultProxy(std::uint16_t upstream_port)
    : state_(std::make_shared<State>(upstream_port))
{
    // Spawned before the thread starts, since run() returns at once when the context has no work.
    asio::co_spawn(state_->context, state_->listen(), asio::detached);
    runner_ = std::thread([state = state_] { state->context.run(); });
}

FaultProxy::~FaultProxy()
{
    // Pending coroutines are abandoned, not finished. The join then makes sure the thread has left
    // the context before the members go.
    state_->context.stop();
    runner_.join();
}

std::string FaultProxy::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(state_->acceptor.local_endpoint().port());
}

void FaultProxy::inject(Fault fault, unsigned period, std::string prefix)
{
    std::lock_guard lock(state_->mutex);
    state_->fault = fault;
    // A period of 0 would divide by zero in take_fault, so it means every request.
    state_->period = period == 0 ? 1 : period;
    state_->prefix = std::move(prefix);
    // Counting starts afresh, so the first fault falls on the `period`-th matching request after
    // this call.
    state_->matching = 0;
}

void FaultProxy::clear()
{
    std::lock_guard lock(state_->mutex);
    state_->fault.reset();
}

std::size_t FaultProxy::faults_met() const { return state_->met; }

}  // namespace fault_proxy
