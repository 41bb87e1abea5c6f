/*
 * Runs a loopback HTTP server on one background thread and lets a shared state object decide what
 * happens to each request. The test's thread calls the public methods, which mostly forward to
 * that state; the server thread asks the same state for an outcome and then plays it out as a
 * wait, a normal reply, a stream or a broken connection. Faults are outcomes queued beforehand for
 * a path prefix. A held answer is the one object both threads use directly, so it has a lock of
 * its own.
 */
#include "fake_backend/fake_backend.hpp"

#include "fake_backend/state.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <thread>

namespace fake_backend {

namespace {

loopback_http::Response response_of(const Reply& reply)
{
    return {reply.status, reply.body, reply.content_type, reply.headers};
}

// A head that promises more body than is sent; the connection then closes.
std::string truncated(const Reply& reply)
{
    // The length is 100 bytes more than what follows: the 11 byte body of truncate_body_next is
    // announced as 111, so a client is still waiting for the rest when the connection closes.
    return fmt::format("HTTP/1.1 {} X\r\nContent-Type: {}\r\nContent-Length: {}\r\n\r\n{}", reply.status,
                       reply.content_type, reply.body.size() + 100, reply.body);
}

}  // namespace

// Room for attachments well beyond the size the tests upload.
constexpr std::uint64_t max_body = 256ULL * 1024 * 1024;

// One thread runs the loopback server; each request asks the state for its outcome.
loopback_http::Options fake_backend_options()
{
    loopback_http::Options options;
    options.server_name = "zintra-fake-backend";
    options.body_limit = max_body;
    options.max_connections = 512;  // many devices of one test at once
    return options;
}

// Owns the event loop, the listener and the thread that runs them. The member order matters: the
// listener takes its executor from io_, so io_ has to be constructed before it and destroyed after
// it.
class FakeBackend::Server {
public:
    explicit Server(State& state)
        : state_(state)
        , http_(
              io_.get_executor(), [this](loopback_http::Request request) { return answer(std::move(request)); }, 0,
              fake_backend_options())
    {
        // Started in the body, once every other member exists, because the loop may call answer()
        // at once.
        thread_ = std::thread([this] { io_.run(); });
    }

    ~Server()
    {
        // Stopping the loop makes run() return even while answers are still waiting, so a held or
        // delayed request can't block the join. The join has to come before the members go away,
        // since the thread uses them.
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return http_.port(); }

private:
    // Plays out one outcome. The waits come first and can be combined with any ending; of the
    // endings, the first that is set wins, in the order drop, chat stream, flood, truncated body,
    // plain reply.
    boost::asio::awaitable<loopback_http::Answer> answer(loopback_http::Request request)
    {
        using loopback_http::Answer;
        // WebSocket routes plug in here once a test needs them; until then an
        // upgrade is refused like any unknown route.
        if (request.websocket_upgrade)
            co_return Answer::respond({501, R"({"error":{"message":"WebSocket not served"}})", "application/json", {}});
        // The state handles the request before any wait below, so a route's effect is visible to
        // the test while its answer is still pending.
        auto outcome = state_.handle(request);
        if (outcome.delay.count() > 0) {
            boost::asio::steady_timer timer(io_, outcome.delay);
            // With as_tuple an error arrives as a value instead of an exception; the held wait
            // below relies on this, as its normal end is a cancel.
            co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        }
        if (outcome.held) {
            // One thread runs the server, so the cancel posted by a release lands after the wait began.
            auto timer = std::make_shared<boost::asio::steady_timer>(io_, boost::asio::steady_timer::time_point::max());
            // The wake function may run on the test's thread, and a timer must not be used from
            // two threads at once, so it only posts the cancel to the loop. It shares ownership of
            // the timer, which therefore outlives the posted call. If the test released the answer
            // already, arrive returns false and there is no wait.
            if (outcome.held->arrive([this, timer] { boost::asio::post(io_, [timer] { timer->cancel(); }); }))
                co_await timer->async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        }
        if (outcome.drop)
            co_return Answer::close_unanswered();
        if (outcome.chat_stream)
            co_return scripted_stream(outcome.chat_stream);
        if (outcome.flood_bytes > 0)
            co_return flood(outcome.flood_bytes);
        if (outcome.truncate_body)
            co_return Answer::write_raw_then_close(truncated(outcome.reply));
        co_return Answer::respond(response_of(outcome.reply));
    }

    // Builds the body on demand in pieces of at most 1 MiB; 2.5 MiB go out as 1, 1 and 0.5. The
    // opening and closing quotes replace the first and last byte, so they count towards the total.
    // The counters are shared pointers because the source is called again for each piece and must
    // find them as it left them.
    static loopback_http::Answer flood(std::uint64_t bytes)
    {
        static constexpr std::uint64_t piece_size = 1024 * 1024;
        auto left = std::make_shared<std::uint64_t>(bytes);
        auto started = std::make_shared<bool>(false);
        auto source = [left, started]() -> boost::asio::awaitable<std::optional<std::string>> {
            if (*left == 0)
                co_return std::nullopt;
            std::uint64_t size = std::min(*left, piece_size);
            *left -= size;
            std::string piece(size, 'x');
            if (!*started) {
                piece.front() = '"';
                *started = true;
            }
            if (*left == 0)
                piece.back() = '"';
            co_return piece;
        };
        return loopback_http::Answer::stream({200, "", "application/json", {}}, std::move(source), false);
    }

    // The script's steps, each after its wait; a stop request cuts a wait short
    // and ends the reply with a canceled event.
    loopback_http::Answer scripted_stream(std::shared_ptr<ChatStreamRun> run)
    {
        // Position and canceled flag live outside the coroutine, since each call of the source
        // yields one chunk and then ends.
        auto next = std::make_shared<std::size_t>(0);
        auto canceled = std::make_shared<bool>(false);
        auto source = [this, run, next, canceled]() -> boost::asio::awaitable<std::optional<std::string>> {
            const auto& steps = run->script.steps;
            // After the canceled event the next call ends the body, and the remaining steps are
            // never sent.
            if (*canceled || *next >= steps.size())
                co_return std::nullopt;
            const auto& step = steps[*next];
            // The wait counts from the moment this step is asked for, not from the start of the
            // stream.
            const auto until = std::chrono::steady_clock::now() + step.wait;
            for (;;) {
                // Checked before the deadline, so a stop also takes effect ahead of a step that
                // has no wait.
                if (run->stop_requested) {
                    *canceled = true;
                    co_return chat_frame({{"kind", "canceled"}, {"id", run->script.service_id}});
                }
                const auto now = std::chrono::steady_clock::now();
                if (now >= until)
                    break;
                // Sleeps in slices of at most 5 ms, because a stop request only sets a flag and
                // wakes no timer. A step of 12 ms is thus checked for a stop about every 5 ms.
                boost::asio::steady_timer timer(
                    io_, std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(5)));
                co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
            }
            ++*next;
            co_return step.bytes;
        };
        return loopback_http::Answer::stream({200, "", "text/event-stream", {}}, std::move(source), run->script.cut);
    }

    State& state_;
    boost::asio::io_context io_;
    loopback_http::Server http_;
    std::thread thread_;
};

FakeBackend::FakeBackend()
    : state_(std::make_unique<State>())
    , server_(std::make_unique<Server>(*state_))
{
}

// Joins the server thread while the state it refers to still exists.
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
std::optional<Account> FakeBackend::account_by_id(const std::string& user_id) const
{
    return state_->account_by_id(user_id);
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
void FakeBackend::share_object(const std::string& owner_id, const std::string& collection, const std::string& object_id,
                               const std::string& recipient_id)
{
    state_->share_object(owner_id, collection, object_id, recipient_id);
}

void FakeBackend::fail_next(std::string path_prefix, unsigned status, int count, std::string body)
{
    // The outcome carries its own reply and leaves the last flag unset, the one that delay_next
    // sets to have the route answer.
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
    // Differs from drop_next only in the last flag, which lets the route take effect before the
    // connection closes.
    state_->add_fault(std::move(path_prefix), Outcome{Reply{}, {}, true, false, true}, count);
}
std::shared_ptr<HeldAnswer> FakeBackend::hold_answer_next(std::string path_prefix)
{
    Outcome outcome{Reply{}, {}, false, false, true};
    outcome.held = std::make_shared<HeldAnswer>();
    // Keeps a second reference before the outcome is moved into the queue; the test and the server
    // then share the same object.
    auto held = outcome.held;
    state_->add_fault(std::move(path_prefix), std::move(outcome), 1);
    return held;
}
void FakeBackend::clear_faults() { state_->clear_faults(); }

bool HeldAnswer::wait_arrived(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // The flag is tested first, so a request that arrived before this call returns true without
    // waiting.
    return arrived_signal_.wait_for(lock, limit, [this] { return arrived_; });
}

// May come before the request arrives: released_ is remembered and arrive then declines to wait. A
// second call finds no wake function and does nothing.
void HeldAnswer::release()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        wake = std::exchange(wake_, nullptr);
    }
    // Called after the lock is dropped, so that foreign code never runs while the mutex is held.
    if (wake)
        wake();
}

bool HeldAnswer::arrive(std::function<void()> wake)
{
    // One lock covers both the check of released_ and the storing of wake_, so a release can't
    // slip in between and leave the answer waiting forever.
    std::lock_guard lock(mutex_);
    arrived_ = true;
    arrived_signal_.notify_all();
    if (released_)
        return false;
    wake_ = std::move(wake);
    return true;
}
void FakeBackend::truncate_body_next(std::string path_prefix, int count)
{
    state_->add_fault(std::move(path_prefix),
                      Outcome{Reply{200, R"({"partial":)", "application/json"}, {}, false, true}, count);
}

void FakeBackend::flood_body_next(std::string path_prefix, std::uint64_t bytes, int count)
{
    Outcome outcome;
    outcome.flood_bytes = bytes;
    state_->add_fault(std::move(path_prefix), std::move(outcome), count);
}

void FakeBackend::script_chat_stream(ChatStreamScript script) { state_->script_chat_stream(std::move(script)); }
std::size_t FakeBackend::running_chat_streams() const { return state_->running_chat_streams(); }

void FakeBackend::route(std::string method, std::string path_prefix, RouteHandler handler)
{
    state_->route(std::move(method), std::move(path_prefix), std::move(handler));
}
void FakeBackend::while_answering(AnswerHook hook) { state_->while_answering(std::move(hook)); }
std::vector<RecordedRequest> FakeBackend::requests() const { return state_->requests(); }
std::size_t FakeBackend::count(std::string_view method, std::string_view path) const
{
    return state_->count(method, path);
}
void FakeBackend::clear_requests() { state_->clear_requests(); }

}  // namespace fake_backend
