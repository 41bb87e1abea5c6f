/*
 * Starts and stops the HTTP server and answers its requests. McpServer::start loads the token,
 * binds the port and spawns serve_until_stopped, which owns the HTTP server from then on;
 * McpServer keeps only the port and a shared Serving through which it can ask for the end. A stop
 * goes through request_stop, the server drains, a timer is cancelled, the task finishes and
 * EndMark wakes whoever waits. McpServer's mutex guards its own record, while each Serving has a
 * separate one for the handshake with its task.
 */
#include "mcp_server/server.hpp"

#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "loopback_http/server.hpp"
#include "mcp_server/endpoint.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>

#include <fmt/format.h>

namespace mcp_server {

namespace asio = boost::asio;

// What the state record and the serving task share. The task owns the HTTP
// server; the record only asks it to stop and waits for its end.
struct Serving {
    std::mutex mutex;
    std::condition_variable ended_signal;
    bool ended = false;
    // Remembers a stop that arrives before the task has set request_stop; the task looks at it
    // right after setting the function.
    bool stop_requested = false;
    std::function<void()> request_stop;  // set while the task runs

    // Blocks the calling thread, so the serving task itself must never call it. A second caller
    // does not repeat the request but waits for the same end.
    void stop_and_wait(const io_runtime::IoRuntime& runtime)
    {
        std::unique_lock lock(mutex);
        if (!stop_requested) {
            stop_requested = true;
            if (request_stop)
                request_stop();
        }
        // A runtime that stops releases the task without running it to its end.
        while (!ended && !runtime.stopped())
            ended_signal.wait_for(lock, std::chrono::milliseconds(100));
    }
};

namespace {

// Marks the task's end, however its frame goes (run to the end, or released
// by a stopping runtime).
struct EndMark {
    std::shared_ptr<Serving> serving;
    ~EndMark()
    {
        std::lock_guard lock(serving->mutex);
        serving->ended = true;
        // Cleared under the same mutex that callers hold when they use it, so the raw server
        // pointer inside is never followed after the server is gone.
        serving->request_stop = nullptr;
        serving->ended_signal.notify_all();
    }
};

asio::awaitable<void> serve_until_stopped(std::shared_ptr<Serving> serving, std::unique_ptr<loopback_http::Server> http)
{
    auto executor = co_await asio::this_coro::executor;
    // Serves as a signal, not a clock: its expiry is out of reach, so in practice the wait ends
    // only when the timer is cancelled.
    auto drained = std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
    // As a local it is destroyed before the coroutine's parameters, hence before `http`. That
    // order clears request_stop while the server still exists.
    EndMark end{serving};
    {
        std::lock_guard lock(serving->mutex);
        serving->request_stop = [server = http.get(), drained, executor] {
            // The cancel is posted instead of made directly. If shut_down reported the end at once
            // during the call below, a direct cancel would come before the wait has begun, have no
            // effect, and leave the task waiting for good.
            server->shut_down([drained, executor] { asio::post(executor, [drained] { drained->cancel(); }); });
        };
        if (serving->stop_requested)
            serving->request_stop();
    }
    // as_tuple delivers the cancellation as an error code, so the normal end of the task does not
    // throw.
    co_await drained->async_wait(asio::as_tuple(asio::use_awaitable));
}

// The route table: the fixed answers at once, a POST to the endpoint on the
// work executor.
loopback_http::Handler router(std::shared_ptr<const RequestState> state, asio::any_io_executor work)
{
    return [state, work](loopback_http::Request request) -> asio::awaitable<loopback_http::Answer> {
        if (!needs_work(request))
            co_return loopback_http::Answer::respond(handle_request(*state, request));
        // The request is moved into the work coroutine and must not be touched here afterwards.
        // While the work executor runs it, this coroutine is suspended and holds no socket thread;
        // it resumes on its own executor with the response.
        auto answering = asio::co_spawn(
            work,
            [state, request = std::move(request)]() -> asio::awaitable<loopback_http::Response> {
                co_return handle_request(*state, request);
            },
            asio::use_awaitable);
        loopback_http::Response response = co_await std::move(answering);
        co_return loopback_http::Answer::respond(std::move(response));
    };
}

loopback_http::Options http_options(std::shared_ptr<const RequestState> state)
{
    loopback_http::Options options;
    options.body_limit = body_limit;
    options.body_too_large = body_too_large_response();
    options.check_head = [state](const loopback_http::Request& head) { return check_head(*state, head); };
    return options;
}

std::shared_ptr<local_store::StoreContext> store_context(const command::AppHandle& app)
{
    return app.state ? app.state->find<local_store::StoreContext>() : nullptr;
}

}  // namespace

McpServer::McpServer(std::shared_ptr<io_runtime::IoRuntime> runtime, asio::any_io_executor work)
    : runtime_(std::move(runtime))
    , work_(std::move(work))
{
}

McpServer::~McpServer() = default;

std::expected<std::uint16_t, std::string> McpServer::start(const command::AppHandle& app, std::uint16_t port)
{
    // Comes first so that the old server has released its port before the same one is bound again.
    // It takes mutex_ itself, so start must not hold it here.
    stop();
    // Checked after the stop, whose wait also ends when the runtime stops.
    if (runtime_->stopped())
        return std::unexpected(std::string("the program is shutting down"));
    auto context = store_context(app);
    if (!context)
        return std::unexpected(std::string("the local store is not ready"));
    // Read before the first connection can arrive, so that no request sees the
    // state without its token.
    auto token = load_or_create_token(*context->credentials);
    if (!token)
        return std::unexpected(token.error());
    auto state = std::make_shared<RequestState>(RequestState{app, std::move(*token)});
    std::unique_ptr<loopback_http::Server> http;
    try {
        http = std::make_unique<loopback_http::Server>(runtime_->new_strand().get_inner_executor(),
                                                       router(state, work_), port, http_options(state));
    } catch (const boost::system::system_error& error) {
        return std::unexpected(
            fmt::format("could not open port {} for the MCP server \u2014 is something else using it? ({})", port,
                        error.code().message()));
    }
    // Taken before `http` is moved into the task below, after which the pointer is empty. Callers
    // get the port the server reports, not the one they asked for.
    const std::uint16_t bound = http->port();

    auto serving = std::make_shared<Serving>();
    runtime_->spawn("MCP server", serve_until_stopped(serving, std::move(http)));
    std::shared_ptr<Serving> replaced;
    {
        std::lock_guard lock(mutex_);
        // Two overlapping starts can both pass stop() and bind different ports, say 7377 and 7400.
        // The one that gets here last stays on record, and the earlier one's server is told to
        // stop.
        if (running_)  // a start that ran alongside this one: told to stop, not awaited
            replaced = std::move(running_->serving);
        running_ = Running{serving, bound};
        last_error_.reset();
    }
    if (replaced) {
        std::lock_guard lock(replaced->mutex);
        // Set even if request_stop is still empty, in which case the replaced task sees the flag
        // once it gets going.
        replaced->stop_requested = true;
        if (replaced->request_stop)
            replaced->request_stop();
    }
    return bound;
}

void McpServer::stop()
{
    std::shared_ptr<Serving> serving;
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        // Taken out of the record under the lock but awaited outside it, so is_running() and
        // view() don't block while connections drain.
        serving = std::move(running_->serving);
        running_.reset();
    }
    serving->stop_and_wait(*runtime_);
}

bool McpServer::is_running() const
{
    std::lock_guard lock(mutex_);
    return running_.has_value();
}

std::optional<std::uint16_t> McpServer::bound_port() const
{
    std::lock_guard lock(mutex_);
    return running_ ? std::optional(running_->port) : std::nullopt;
}

std::optional<std::string> McpServer::last_error() const
{
    std::lock_guard lock(mutex_);
    return last_error_;
}

void McpServer::set_error(std::string error)
{
    std::lock_guard lock(mutex_);
    last_error_ = std::move(error);
}

RuntimeView McpServer::view() const
{
    std::lock_guard lock(mutex_);
    // Read under one lock, so the flag and the port belong together; separate calls to
    // is_running() and bound_port() could fall on either side of a start or stop.
    return {running_.has_value(), running_ ? std::optional(running_->port) : std::nullopt, last_error_};
}

void start_if_enabled(const command::AppHandle& app)
{
    auto server = app.state ? app.state->find<McpServer>() : nullptr;
    auto context = store_context(app);
    if (!server || !context)
        return;
    auto store = local_store::UserStore::open(*context);
    // An error from opening the store is passed on as if reading the settings had failed, so one
    // branch reports both.
    auto settings = store ? read_settings(*store) : std::unexpected(store.error());
    if (!settings) {
        std::fprintf(stderr, "zintra: Warning: could not read MCP server settings: %s\n", settings.error().c_str());
        return;
    }
    // The outer value says the read worked, the inner one that something is stored. With nothing
    // stored the server stays off.
    if (!*settings || !(*settings)->enabled)
        return;
    if (auto started = server->start(app, (*settings)->port); !started) {
        std::fprintf(stderr, "zintra: Warning: %s\n", started.error().c_str());
        server->set_error(started.error());
    }
}

}  // namespace mcp_server
