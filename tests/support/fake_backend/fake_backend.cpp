#include "fake_backend/fake_backend.hpp"

#include "fake_backend/state.hpp"

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace fake_backend {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

RecordedRequest record(const bhttp::request<bhttp::string_body>& message)
{
    RecordedRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    request.path = request.target.substr(0, request.target.find('?'));
    for (const auto& field : message)
        request.headers.push_back(Header{std::string(field.name_string()), std::string(field.value())});
    request.body = message.body();
    return request;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& header : headers)
        if (equal_ignoring_case(header.name, name))
            return header.value;
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::query(std::string_view name) const
{
    auto mark = target.find('?');
    if (mark == std::string::npos)
        return std::nullopt;
    std::string_view rest(target);
    rest.remove_prefix(mark + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// One thread runs an io_context; each connection is a coroutine that reads
// requests, asks the state for the outcome and writes it.
class FakeBackend::Server {
public:
    explicit Server(State& state)
        : state_(state)
        , acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        port_ = acceptor_.local_endpoint().port();
        asio::co_spawn(io_, listen(), asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }

    ~Server()
    {
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return port_; }

private:
    asio::awaitable<void> listen()
    {
        for (;;) {
            auto [ec, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
            if (ec)
                co_return;
            asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve(tcp::socket socket)
    {
        beast::flat_buffer buffer;
        for (;;) {
            bhttp::request<bhttp::string_body> message;
            auto [read_error, read_bytes] =
                co_await bhttp::async_read(socket, buffer, message, asio::as_tuple(asio::use_awaitable));
            if (read_error)
                co_return;
            // WebSocket routes plug in here once a test needs them; until then an
            // upgrade is refused like any unknown route.
            if (beast::websocket::is_upgrade(message)) {
                // Named, not a temporary: g++ 12 destroys a temporary inside a co_await
                // expression twice.
                const Reply refused{501, R"({"error":{"message":"WebSocket not served"}})"};
                co_await write_reply(socket, refused, message.keep_alive());
                co_return;
            }
            auto outcome = state_.handle(record(message));
            if (outcome.delay.count() > 0) {
                asio::steady_timer timer(io_, outcome.delay);
                co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
            }
            if (outcome.drop)
                co_return;  // the socket closes as the coroutine ends
            if (outcome.truncate_body) {
                co_await write_truncated(socket, outcome.reply);
                co_return;
            }
            if (!co_await write_reply(socket, outcome.reply, message.keep_alive()))
                co_return;
            if (!message.keep_alive())
                co_return;
        }
    }

    static asio::awaitable<bool> write_reply(tcp::socket& socket, const Reply& reply, bool keep_alive)
    {
        bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), 11};
        response.set(bhttp::field::server, "zintra-fake-backend");
        if (!reply.body.empty() || reply.status != 204)
            response.set(bhttp::field::content_type, reply.content_type);
        response.body() = reply.body;
        response.keep_alive(keep_alive);
        response.prepare_payload();
        auto [ec, written] = co_await bhttp::async_write(socket, response, asio::as_tuple(asio::use_awaitable));
        co_return !ec;
    }

    // A head that promises more body than is sent, then the connection closes.
    static asio::awaitable<void> write_truncated(tcp::socket& socket, const Reply& reply)
    {
        auto text = fmt::format("HTTP/1.1 {} X\r\nContent-Type: {}\r\nContent-Length: {}\r\n\r\n{}", reply.status,
                                reply.content_type, reply.body.size() + 100, reply.body);
        co_await asio::async_write(socket, asio::buffer(text), asio::as_tuple(asio::use_awaitable));
    }

    State& state_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

FakeBackend::FakeBackend()
    : state_(std::make_unique<State>())
    , server_(std::make_unique<Server>(*state_))
{
}

FakeBackend::~FakeBackend() { server_.reset(); }

std::string FakeBackend::base_url() const { return fmt::format("http://127.0.0.1:{}", port()); }
std::uint16_t FakeBackend::port() const { return server_->port(); }

std::string FakeBackend::add_account(std::string email, std::string password, std::optional<std::string> display_name)
{
    return state_->add_account(std::move(email), std::move(password), std::move(display_name));
}
std::optional<Account> FakeBackend::account_by_email(std::string_view email) const
{
    return state_->account_by_email(email);
}
Session FakeBackend::issue_session(const std::string& user_id) { return state_->issue_session(user_id); }
void FakeBackend::set_access_token_lifetime(std::chrono::milliseconds lifetime)
{
    state_->set_access_token_lifetime(lifetime);
}
void FakeBackend::advance_clock(std::chrono::milliseconds by) { state_->advance_clock(by); }
void FakeBackend::expire_access_tokens() { state_->expire_access_tokens(); }
void FakeBackend::revoke_refresh_tokens() { state_->revoke_refresh_tokens(); }

std::int64_t FakeBackend::put_object(const std::string& user_id, const std::string& collection,
                                     const std::string& object_id, json::Value data)
{
    return state_->put_object(user_id, collection, object_id, std::move(data));
}
std::optional<StoredObject> FakeBackend::object(const std::string& user_id, const std::string& collection,
                                                const std::string& object_id) const
{
    return state_->object(user_id, collection, object_id);
}
void FakeBackend::expire_cursors_before(std::int64_t seq) { state_->expire_cursors_before(seq); }

void FakeBackend::fail_next(std::string path_prefix, unsigned status, int count, std::string body)
{
    state_->add_fault(std::move(path_prefix), Outcome{Reply{status, std::move(body), "application/json"}}, count);
}
void FakeBackend::delay_next(std::string path_prefix, std::chrono::milliseconds delay, int count)
{
    // A delayed request is still answered by its route once the wait is over.
    state_->add_fault(std::move(path_prefix), Outcome{Reply{}, delay, false, false, true}, count);
}
void FakeBackend::drop_next(std::string path_prefix, int count)
{
    state_->add_fault(std::move(path_prefix), Outcome{Reply{}, {}, true}, count);
}
void FakeBackend::lose_answer_next(std::string path_prefix, int count)
{
    state_->add_fault(std::move(path_prefix), Outcome{Reply{}, {}, true, false, true}, count);
}
void FakeBackend::clear_faults() { state_->clear_faults(); }
void FakeBackend::truncate_body_next(std::string path_prefix, int count)
{
    state_->add_fault(std::move(path_prefix),
                      Outcome{Reply{200, R"({"partial":)", "application/json"}, {}, false, true}, count);
}

void FakeBackend::route(std::string method, std::string path_prefix, RouteHandler handler)
{
    state_->route(std::move(method), std::move(path_prefix), std::move(handler));
}
std::vector<RecordedRequest> FakeBackend::requests() const { return state_->requests(); }
std::size_t FakeBackend::count(std::string_view method, std::string_view path) const
{
    return state_->count(method, path);
}
void FakeBackend::clear_requests() { state_->clear_requests(); }

}  // namespace fake_backend
