/*
 * Runs a small WebSocket server on a thread of its own, where coroutines on one io_context do the
 * network work. An accept loop hands each socket to a coroutine that checks the key, completes the
 * upgrade and then runs a reader and a writer side by side until either ends. The test's thread
 * reaches the open connections by posting work to the io_context, so the connection list needs no
 * lock. What the test reads back, the upgrade targets and the received events, is kept under a
 * mutex and handed out as copies.
 */
#include "fake_provider/fake_realtime.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <mutex>
#include <thread>

namespace fake_provider {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
// With this token an operation returns its error as the first part of a tuple instead of throwing,
// so a closed socket ends a coroutine by a plain co_return.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

// Both formats have to be "pcm16"; a missing one reads as "" and fails. Text that did not parse is
// not an object, so it fails at the first test.
bool is_pcm_session(const json::Value& event)
{
    if (!event.is_object() || event.value("type", "") != "session.update" || !event.contains("session"))
        return false;
    const json::Value& session = event["session"];
    return session.is_object() && session.value("input_audio_format", "") == "pcm16" &&
           session.value("output_audio_format", "") == "pcm16";
}

json::Value error_event(const std::string& message)
{
    return {{"type", "error"}, {"error", {{"type", "invalid_request_error"}, {"message", message}}}};
}

// One open connection: what waits to be written to it, on the server's thread.
struct Connection {
    explicit Connection(asio::any_io_executor executor)
        : wake(executor)
    {
    }
    std::deque<std::string> outgoing;
    // Used as a signal, not as a clock: write_events sleeps on it and push cancels it.
    asio::steady_timer wake;

    // Runs on the server's thread. If the writer is in the middle of a write, the cancel finds no
    // wait to end, and the text is picked up when the writer looks at the queue again.
    void push(std::string text)
    {
        outgoing.push_back(std::move(text));
        wake.cancel();
    }
};

}  // namespace

struct FakeRealtime::State {
    std::string key;
    asio::io_context io;
    // Port 0 lets the system pick a free port, which base_url reads back. The acceptor is built on
    // `io`, so `io` has to be declared before it.
    tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
    // Guards `targets` and `received`, which the server's thread fills and the test's thread
    // reads.
    mutable std::mutex mutex;
    std::vector<std::string> targets;
    std::vector<json::Value> received;
    std::vector<std::shared_ptr<Connection>> connections;  // on the server's thread only
    std::thread thread;

    asio::awaitable<void> accept()
    {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(as_tuple);
            if (error)
                co_return;
            asio::co_spawn(io, serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve(tcp::socket socket)
    {
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> request;
        auto [read_error, read] = co_await beast::http::async_read(socket, buffer, request, as_tuple);
        if (read_error)
            co_return;
        // An absent header reads as an empty string, so it is refused like a wrong key.
        if (request[beast::http::field::authorization] != "Bearer " + key) {
            beast::http::response<beast::http::string_body> refusal{beast::http::status::unauthorized, 11};
            refusal.body() = R"({"error":{"message":"Incorrect API key."}})";
            refusal.prepare_payload();
            co_await beast::http::async_write(socket, refusal, as_tuple);
            co_return;
        }
        websocket::stream<tcp::socket> stream(std::move(socket));
        auto [accept_error] = co_await stream.async_accept(request, as_tuple);
        if (accept_error)
            co_return;
        {
            // No co_await lies between recording the target and listing the connection, so a
            // `send` posted by a test that has just seen the target finds the connection in the
            // list.
            std::lock_guard lock(mutex);
            targets.push_back(std::string(request.target()));
        }
        auto connection = std::make_shared<Connection>(io.get_executor());
        connections.push_back(connection);
        // The `||` ends when one side ends and cancels the other. Both work on locals of this
        // coroutine by reference, so neither may outlive this line.
        co_await (read_events(stream, *connection) || write_events(stream, *connection));
        std::erase(connections, connection);
    }

    asio::awaitable<void> read_events(websocket::stream<tcp::socket>& stream, Connection& connection)
    {
        beast::flat_buffer buffer;
        for (bool first = true;; first = false) {
            // async_read appends to the buffer, so without the clear each event would be parsed
            // together with those before it.
            buffer.clear();
            auto [error, bytes] = co_await stream.async_read(buffer, as_tuple);
            if (error)
                co_return;
            json::Value event = json::Value::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
            if (first)
                connection.push(is_pcm_session(event) ? json::Value{{"type", "session.updated"}}.dump()
                                                      : error_event("The first event must set up the session.").dump());
            // Taken after the co_await and released at the end of the turn, so the lock is not
            // held while the coroutine is suspended.
            std::lock_guard lock(mutex);
            received.push_back(std::move(event));
        }
    }

    static asio::awaitable<void> write_events(websocket::stream<tcp::socket>& stream, Connection& connection)
    {
        for (;;) {
            while (!connection.outgoing.empty()) {
                // Moved into a local because the write needs the bytes to stay in place until it
                // completes, while the queue may change meanwhile.
                std::string text = std::move(connection.outgoing.front());
                connection.outgoing.pop_front();
                stream.text(true);
                auto [error, written] = co_await stream.async_write(asio::buffer(text), as_tuple);
                if (error)
                    co_return;
            }
            // A wait with no end of its own: it returns when push cancels it, and the loop then
            // drains the queue.
            connection.wake.expires_at(asio::steady_timer::time_point::max());
            co_await connection.wake.async_wait(as_tuple);
        }
    }
};

FakeRealtime::FakeRealtime(std::string key)
    : state_(std::make_shared<State>())
{
    // The key is set and the accept loop spawned before the thread starts. The pending accept is
    // what keeps `io.run()` from returning at once for want of work.
    state_->key = std::move(key);
    asio::co_spawn(state_->io, state_->accept(), asio::detached);
    state_->thread = std::thread([state = state_] { state->io.run(); });
}

FakeRealtime::~FakeRealtime()
{
    state_->io.stop();
    state_->thread.join();
}

std::string FakeRealtime::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(state_->acceptor.local_endpoint().port()) + "/v1";
}

std::vector<std::string> FakeRealtime::targets() const
{
    std::lock_guard lock(state_->mutex);
    return state_->targets;
}

std::vector<json::Value> FakeRealtime::received() const
{
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::vector<json::Value> FakeRealtime::received(const std::string& type) const
{
    std::vector<json::Value> found;
    // Works on the copy that the other overload returns, so events can be moved out of it. Locking
    // here as well would deadlock, as that overload takes the same mutex.
    for (json::Value& event : received())
        if (event.is_object() && event.value("type", "") == type)
            found.push_back(std::move(event));
    return found;
}

void FakeRealtime::send(std::vector<json::Value> events)
{
    // Returns before anything is written. The events go to the connections listed when the posted
    // work runs, in the order given for each.
    asio::post(state_->io, [state = state_, events = std::move(events)] {
        for (const auto& connection : state->connections)
            for (const json::Value& event : events)
                connection->push(event.dump());
    });
}

}  // namespace fake_provider
