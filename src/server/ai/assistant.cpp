/*
 * Serves the assistant's HTTP routes and owns what they share: the open streams, the workers, the
 * store and the provider. A chat request opens a stream and starts the agent on a worker, while a
 * coroutine writes the events from the shared stream control to the client. Stop and tool-result
 * requests find that control by user and stream id; an id unknown here is passed to `remote_` when
 * there is one. `prepare` has to succeed before chats are served, because it builds the agent.
 */
#include "server/ai/assistant.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "json/write.hpp"

namespace server_ai {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_router::Response;

// Makes a wait return its error code instead of throwing, since a cancelled timer is the normal
// way to wake the writer.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

// Events must reach the client as they are written: the headers tell caches not to reuse the
// answer and nginx not to buffer it.
Response event_stream_head()
{
    Response head{200, "", "text/event-stream", {}};
    head.headers.push_back({"Cache-Control", "no-cache"});
    head.headers.push_back({"X-Accel-Buffering", "no"});
    return head;
}

// The blank line ends an event in the event stream format, so the event text itself must stay on
// one line.
std::string frame_of(const std::string& event) { return "data: " + event + "\n\n"; }

Response unknown_stream() { return error_response(404, "unknown_stream", "There is no such chat stream."); }

Response stream_running()
{
    return error_response(429, "chat_stream_running",
                          "Another answer is still being written for this account. Wait for it to finish or stop it, "
                          "then send again.");
}

// Sends the stream's events as they come, a keep-alive comment after every
// `keep_alive` without one, and ends at once on a stop: the agent may still be
// inside a provider call.
asio::awaitable<void> write_events(std::shared_ptr<StreamControl> control, server_net::BodyWriter& writer,
                                   std::chrono::milliseconds keep_alive)
{
    auto executor = co_await asio::this_coro::executor;
    auto timer = std::make_shared<asio::steady_timer>(executor);
    std::weak_ptr<asio::steady_timer> weak = timer;
    // The timer is not made for use from several threads, so the waker posts the cancel to the
    // coroutine's own executor. The weak pointer turns a wake that arrives after the coroutine has
    // ended into nothing.
    control->set_waker([executor, weak] {
        asio::post(executor, [weak] {
            if (auto waiting = weak.lock())
                waiting->cancel();
        });
    });
    for (;;) {
        auto taken = control->take();
        bool written = true;
        for (const std::string& event : taken.events) {
            auto writing = writer.write(frame_of(event));
            written = co_await std::move(writing);
            if (!written)
                break;
        }
        if (!written) {
            control->stop();  // the client has gone
            break;
        }
        // Looked at after the writes, so the events taken together with the finish, the closing
        // one among them, still go out.
        if (taken.finished)
            break;
        // The client gets its canceled event from here. The loop then ends, so whatever the agent
        // emits later is not written.
        if (control->stopped()) {
            records::BackendStreamEvent canceled = records::ChatCanceledEvent{control->id()};
            auto writing = writer.write(frame_of(json::write_text(canceled)));
            co_await std::move(writing);
            break;
        }
        // A wake while the writes above were out found no wait to end, so wait
        // only after a look that found nothing: from that look to the wait nothing
        // else runs on this strand, and a later wake ends the wait.
        if (!taken.events.empty())
            continue;
        timer->expires_after(keep_alive);
        auto [waited] = co_await timer->async_wait(as_tuple);
        // No error means the full `keep_alive` passed without a wake. A cancelled wait sets the
        // error and goes straight back to `take`.
        if (!waited) {
            // A line that starts with a colon is a comment which event stream clients ignore.
            // Writing it also shows whether the client is still there during a long silence.
            auto writing = writer.write(": k\n\n");
            if (!co_await std::move(writing)) {
                control->stop();
                break;
            }
        }
    }
    control->set_waker({});
}

}  // namespace

// `tools_` and the agent refer to `store_`, so it must outlive them. The one-shot rate is raised
// to at least 1 a minute: a setting of 0 or -5 gives 1.
Assistant::Assistant(AiSettings settings, server_store::Database& database, const server_store::Vault& vault,
                     server_auth::Accounts& accounts, server_workspace::Workspace& workspace,
                     server_attachments::Attachments& attachments)
    : settings_(std::move(settings))
    , accounts_(accounts)
    , attachments_(attachments)
    , store_(database, vault)
    , tools_(workspace, store_)
    , one_shots_(static_cast<std::size_t>(std::max<std::int64_t>(1, settings_.one_shots_per_minute)),
                 std::chrono::minutes(1))
    , pool_(std::make_shared<asio::thread_pool>(4))
{
}

Assistant::~Assistant() { shut_down(); }

std::expected<void, std::string> Assistant::prepare()
{
    // The tables come first, even without a provider, because the memory and profile routes read
    // and erase documents without one.
    if (auto made = store_.prepare(); !made)
        return made;
    // A transcription address alone is enough to build the provider; with neither, `provider_` and
    // `agent_` stay empty and this still succeeds.
    if (!settings_.configured() && settings_.transcription_base_url.empty())
        return {};
    auto provider = Provider::build(settings_);
    if (!provider)
        return std::unexpected(provider.error());
    provider_ = std::move(*provider);
    agent_ = std::make_unique<Agent>(*provider_, settings_, tools_, store_, attachments_);
    return {};
}

// The order matters: first no new turn can start, then the running ones are told to stop, then
// they are waited for. Joining before the stop would wait for turns to end by themselves, and a
// desktop tool may wait ten minutes.
void Assistant::shut_down()
{
    workers_.close();
    streams_.stop_all();
    workers_.join_all();
    pool_->join();
}

UnattendedRun Assistant::run_unattended(const std::string& user_id, const std::string& instruction,
                                        std::chrono::milliseconds limit, std::stop_token stop)
{
    // Both tests are needed: with transcription alone set up there is an agent but no configured
    // chat.
    if (!settings_.configured() || !agent_)
        return UnattendedRun{false, "", {}, std::string(not_configured_text)};
    return server_ai::run_unattended(*agent_, user_id, instruction, limit, std::move(stop));
}

void Assistant::add_routes(server_router::Router& router)
{
    // Makes a route handler from a member function. `endpoint` is captured by value because
    // requests come long after `add_routes` has returned; `this` is a plain pointer, so the router
    // must not call a handler once the assistant is gone.
    auto bind = [this](asio::awaitable<Answer> (Assistant::*endpoint)(const Request&, const Captures&)) {
        return [this, endpoint](const Request& request, const Captures& captures) {
            return (this->*endpoint)(request, captures);
        };
    };
    router.add("POST", "/v1/ai/chat/stream", bind(&Assistant::chat_stream));
    router.add("POST", "/v1/ai/chat/stop", bind(&Assistant::chat_stop));
    router.add("POST", "/v1/ai/chat/tool-result", bind(&Assistant::tool_result));
    router.add("POST", "/v1/ai/tasks/energy", bind(&Assistant::energy));
    router.add("POST", "/v1/ai/day-briefing", bind(&Assistant::day_briefing));
    router.add("POST", "/v1/ai/flashcards/generate", bind(&Assistant::flashcards));
    router.add("GET", "/v1/ai/models", bind(&Assistant::models));
    add_documents(router, "/v1/ai/memory", Document::memory);
    add_documents(router, "/v1/ai/user-profile", Document::profile);
    router.add("POST", "/v1/ai/user-profile/revise", bind(&Assistant::revise_profile));
    router.add("POST", "/v1/ai/audio/transcriptions", bind(&Assistant::transcribe));
}

void Assistant::start_agent(std::shared_ptr<StreamControl> control, records::ChatStreamRequest request)
{
    // The worker owns its own copy of the request and a share of the control, so the agent can
    // outlast the HTTP handler. The stream is closed after `run` returns, when the last event has
    // already been set.
    const bool started = workers_.start([this, control, request = std::move(request)] {
        agent_->run(*control, request);
        streams_.close(control->id());
    });
    // Without a worker nobody else would finish the stream, and the writer would send keep-alives
    // without end.
    if (!started)
        control->finish(json::write_text(records::BackendStreamEvent{
            records::ChatErrorEvent{control->id(), records::ChatErrorKind::network, "The server is shutting down."}}));
}

asio::awaitable<server_router::Answer> Assistant::chat_stream(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    // Answered as a normal stream with one error event, so the program shows the text like other
    // chat errors. The fallback id is used when no uuid can be made.
    if (!settings_.configured()) {
        records::BackendStreamEvent event =
            records::ChatErrorEvent{random_id::new_uuid().value_or("not-configured"), records::ChatErrorKind::other,
                                    std::string(not_configured_text)};
        Response response = event_stream_head();
        response.body = frame_of(json::write_text(event));
        co_return Answer{response, {}};
    }
    auto body = server_router::read_body<records::ChatStreamRequest>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // Gives nothing while another stream of this user is open, which becomes the 429 answer.
    auto control = streams_.open(principal->user_id);
    if (!control)
        co_return Answer{stream_running(), {}};
    if (remote_) {
        auto claimed = remote_->claim(control->id(), principal->user_id);
        // The local stream is already open, so it has to be closed again on a refusal or a failed
        // claim, or the user's next question would be turned away.
        if (!claimed || !*claimed) {
            streams_.close(control->id());
            co_return claimed ? Answer{stream_running(), {}}
                              : server_router::answer_outcome(std::unexpected(claimed.error()));
        }
        // Set before the agent starts, because a short turn could end before a later call got
        // here. It captures `remote_` and the id, not the control, which would otherwise keep
        // itself alive.
        control->set_ending([remote = remote_, id = control->id()] { remote->ended(id); });
    }
    start_agent(control, std::move(*body));
    // The head goes back now, and the function writes the body as events come. It holds the
    // control, so the stream's data stays valid until the last write.
    co_return Answer{
        event_stream_head(), {}, [control, keep_alive = settings_.keep_alive](server_net::BodyWriter& writer) {
            return write_events(control, writer, keep_alive);
        }};
}

asio::awaitable<server_router::Answer> Assistant::chat_stop(const Request& request, const Captures&)
{
    auto entered = enter<records::ChatStopRequest>(request, Entry::control);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    auto& body = entered->body;
    std::shared_ptr<StreamControl> running;
    auto found = streams_.find(principal.user_id, body.streamId, running);
    if (found == ChatStreams::Lookup::running)
        running->stop();
    else if (found == ChatStreams::Lookup::unknown && remote_)
        found = remote_->stop(principal.user_id, body.streamId);
    switch (found) {
    case ChatStreams::Lookup::running:
        co_return Answer{json_response(200, R"({"stopped":true})"), {}};
    case ChatStreams::Lookup::ended:
        co_return Answer{json_response(200, R"({"stopped":false})"), {}};
    case ChatStreams::Lookup::unknown:
        break;
    }
    co_return Answer{unknown_stream(), {}};
}

asio::awaitable<server_router::Answer> Assistant::tool_result(const Request& request, const Captures&)
{
    auto entered = enter<records::ChatToolResultRequest>(request, Entry::control);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    auto& body = entered->body;
    if (body.kind != "result" && body.kind != "deferred")
        co_return Answer{error_response(400, "invalid_body", "kind must be \"result\" or \"deferred\"."), {}};
    std::shared_ptr<StreamControl> running;
    auto found = streams_.find(principal.user_id, body.streamId, running);
    // A full queue is refused at once, so the program learns that its result was not taken.
    if (found == ChatStreams::Lookup::running &&
        !running->post_result(ToolResult{body.kind, body.output, body.exitCode}))
        co_return Answer{error_response(429, "too_many_results", "Too many tool results wait for this stream."), {}};
    if (found == ChatStreams::Lookup::unknown && remote_)
        found =
            remote_->post_result(principal.user_id, body.streamId, ToolResult{body.kind, body.output, body.exitCode});
    switch (found) {
    case ChatStreams::Lookup::running:
        co_return Answer{json_response(200, R"({"accepted":true})"), {}};
    case ChatStreams::Lookup::ended:
        // The turn ended before the result came (a stop, say): nothing waits for it.
        co_return Answer{json_response(200, R"({"accepted":false})"), {}};
    case ChatStreams::Lookup::unknown:
        break;
    }
    co_return Answer{unknown_stream(), {}};
}

// Unlike `chat_stop`, it looks at the streams here and does not turn to `remote_`; an ended or
// unknown id does nothing.
void Assistant::stop_here(const std::string& user_id, const std::string& id)
{
    std::shared_ptr<StreamControl> running;
    if (streams_.find(user_id, id, running) == ChatStreams::Lookup::running)
        running->stop();
}

void Assistant::post_result_here(const std::string& user_id, const std::string& id, ToolResult result)
{
    std::shared_ptr<StreamControl> running;
    // There is no answer to give from here, so a result the stream refuses is dropped.
    if (streams_.find(user_id, id, running) == ChatStreams::Lookup::running)
        (void)running->post_result(std::move(result));
}

void Assistant::add_documents(server_router::Router& router, std::string_view path, Document document)
{
    // These lambdas are coroutines and read `this` and `document` from the closure, so the router
    // must keep the handler alive until the answer is complete.
    router.add("GET", path, [this, document](const Request& request, const Captures&) -> asio::awaitable<Answer> {
        auto principal = accounts_.authenticate(request);
        if (!principal)
            co_return Answer{principal.error(), {}};
        auto text = store_.read(principal->user_id, document);
        if (!text)
            co_return server_router::answer_outcome(std::unexpected(text.error()));
        co_return Answer{Response{200, std::move(*text), "text/markdown; charset=utf-8", {}}, {}};
    });
    router.add("DELETE", path, [this, document](const Request& request, const Captures&) -> asio::awaitable<Answer> {
        auto principal = accounts_.authenticate(request);
        if (!principal)
            co_return Answer{principal.error(), {}};
        // Also answers 200 when nothing was stored; the next GET then returns the empty form.
        auto erased = store_.erase(principal->user_id, document);
        if (!erased)
            co_return server_router::answer_outcome(std::unexpected(erased.error()));
        co_return Answer{json_response(200, "{}"), {}};
    });
}

}  // namespace server_ai
