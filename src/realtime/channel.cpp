#include "realtime/channel.hpp"

#include "local_store/meta.hpp"
#include "local_store/user_store.hpp"
#include "realtime/authorised_socket.hpp"
#include "realtime/notice.hpp"
#include "records/events.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace realtime {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    (void)co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

// Reads notices until the connection ends in any way.
asio::awaitable<void> relay_notices(BackendSocket& socket, std::string own_client_id,
                                    const local_store::StoreContext& store, platform::EventSink& events)
{
    for (;;) {
        auto message = co_await socket.read();
        if (!message)
            co_return;
        if (message->kind == MessageKind::text)
            handle_notice(message->payload, own_client_id, store, events);
    }
}

void emit(platform::EventSink& events, json::Value payload)
{
    try {
        events.emit(std::string(records::event_names::workspace_changed), std::move(payload));
    } catch (...) {
        // A window that cannot take the event must not end the channel.
    }
}

}  // namespace

void handle_notice(std::string_view text, std::string_view own_client_id, const local_store::StoreContext& store,
                   platform::EventSink& events)
{
    auto notice = read_workspace_change(text);
    if (!notice)
        return;
    if (notice->op == "reset" && notice->collection != "*")
        if (auto user_store = local_store::UserStore::open(store))
            (void)local_store::write_needs_bootstrap(*user_store, notice->collection, true);
    if (notice->origin && *notice->origin == own_client_id)
        return;
    emit(events, workspace_changed_payload(notice->collection, notice->objectId, notice->op));
}

asio::awaitable<void> run_realtime_channel(SessionAccess& session, const local_store::StoreContext& store,
                                           platform::EventSink& events, ChannelTiming timing)
{
    auto delay = timing.first_delay;
    for (;;) {
        if (!session.signed_in()) {
            co_await sleep_for(timing.sign_in_poll);
            continue;
        }
        auto attempt_started = Clock::now();
        if (auto socket = co_await open_authorised_socket(session, realtime_socket_url)) {
            // Notices sent while the socket was down are not replayed: every view reloads.
            emit(events, workspace_changed_payload("*", std::nullopt, "upsert"));
            co_await relay_notices(*socket, session.client_id(), store, events);
        }
        if (Clock::now() - attempt_started >= timing.healthy_attempt)
            delay = timing.first_delay;
        co_await sleep_for(delay);
        delay = std::min(delay * 2, timing.max_delay);
    }
}

void start_realtime_channel(io_runtime::IoRuntime& runtime, SessionAccess& session,
                            const local_store::StoreContext& store, platform::EventSink& events, ChannelTiming timing)
{
    runtime.spawn("realtime channel", run_realtime_channel(session, store, events, timing));
}

RealtimeChannel::RealtimeChannel(io_runtime::IoRuntime& runtime, std::shared_ptr<SessionAccess> session,
                                 local_store::StoreContext store, platform::EventSink& events, ChannelTiming timing)
    : runtime_(runtime)
    , session_(std::move(session))
    , store_(std::move(store))
    , events_(events)
    , timing_(timing)
{
}

void RealtimeChannel::start()
{
    if (started_)
        return;
    started_ = true;
    runtime_.spawn("realtime channel",
                   [session = session_, store = store_, &events = events_, timing = timing_]() mutable {
                       return run_realtime_channel(*session, store, events, timing);
                   });
}

}  // namespace realtime
