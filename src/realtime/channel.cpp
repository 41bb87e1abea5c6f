#include "realtime/channel.hpp"

#include "local_store/meta.hpp"
#include "local_store/user_store.hpp"
#include "realtime/authorised_socket.hpp"
#include "realtime/notice.hpp"
#include "records/events.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <optional>
#include <string_view>

namespace realtime {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    (void)co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

void emit(platform::EventSink& events, json::Value payload)
{
    try {
        events.emit(std::string(records::event_names::workspace_changed), std::move(payload));
    } catch (...) {
        // A window that cannot take the event must not end the channel.
    }
}

// One connection and where its notices go.
struct Connection {
    SessionAccess& session;
    const local_store::StoreContext& store;
    platform::EventSink& events;
    std::optional<std::string> owner;  // the user signed in when it opened
    std::string own_client_id;
};

enum class NoticeOutcome { handled, user_changed };

// A "reset" of a named collection stores its re-read mark, and every notice
// not caused by this installation becomes an event. A message that is not a
// notice is dropped. A notice that arrives once the owner is no longer signed
// in (it may have been on its way during a sign-out) touches nothing.
NoticeOutcome handle_notice(std::string_view text, const Connection& connection)
{
    auto notice = read_workspace_change(text);
    if (!notice)
        return NoticeOutcome::handled;
    if (!still_signed_in_as(connection.session, connection.owner))
        return NoticeOutcome::user_changed;
    if (notice->op == "reset" && notice->collection != "*") {
        if (auto user_store = local_store::UserStore::open(connection.store)) {
            // Checked again on the store itself: a sign-in may fall between the two reads.
            if (user_store->user_id() != connection.owner)
                return NoticeOutcome::user_changed;
            (void)local_store::write_needs_bootstrap(*user_store, notice->collection, true);
        }
    }
    if (notice->origin && *notice->origin == connection.own_client_id)
        return NoticeOutcome::handled;
    emit(connection.events, workspace_changed_payload(notice->collection, notice->objectId, notice->op));
    return NoticeOutcome::handled;
}

// Reads notices until the connection ends in any way.
asio::awaitable<void> relay_notices(ws_client::BackendSocket& socket, const Connection& connection)
{
    for (;;) {
        auto message = co_await socket.read();
        if (!message)
            co_return;
        if (message->kind == ws_client::MessageKind::text &&
            handle_notice(message->payload, connection) == NoticeOutcome::user_changed)
            co_return;
    }
}

// One pass: connects for the user signed in now and relays until the connection ends.
asio::awaitable<void> connect_and_relay(SessionAccess& session, const local_store::StoreContext& store,
                                        platform::EventSink& events, ConnectionSlot& slot)
{
    auto strand = co_await asio::this_coro::executor;
    const auto ends_seen = slot.ends();
    auto owner = session.user_id();
    if (!owner)
        co_return;
    auto socket = co_await open_authorised_socket(session, *owner, realtime_socket_url);
    // A user change while connecting ends the connection before anything is relayed. The check
    // and the hold run in one step of the strand, so an end() posted meanwhile finds the socket.
    if (!socket || !still_signed_in_as(session, *owner))
        co_return;
    ConnectionSlot::Hold held(slot, *socket, strand, ends_seen);
    if (held.ended_before_held())
        co_return;
    // Notices sent while the socket was down are not replayed: every view reloads.
    emit(events, workspace_changed_payload("*", std::nullopt, "upsert"));
    const Connection connection{session, store, events, std::move(*owner), session.client_id()};
    co_await relay_notices(*socket, connection);
}

}  // namespace

ConnectionSlot::Hold::Hold(ConnectionSlot& slot, ws_client::BackendSocket& socket, asio::any_io_executor strand,
                           std::uint64_t ends_seen)
    : slot_(slot)
{
    std::lock_guard lock(slot_.mutex_);
    // An end() between the connection's start and this hold found no socket to cancel: it applies here.
    ended_ = slot_.ends_ != ends_seen;
    slot_.socket_ = &socket;
    slot_.strand_ = std::move(strand);
    ++slot_.connection_;
}

ConnectionSlot::Hold::~Hold()
{
    std::lock_guard lock(slot_.mutex_);
    slot_.socket_ = nullptr;
    slot_.strand_.reset();
}

void ConnectionSlot::end()
{
    std::lock_guard lock(mutex_);
    ++ends_;
    if (strand_)
        runtime_.post(*strand_, [slot = shared_from_this(), connection = connection_] { slot->cancel(connection); });
}

std::uint64_t ConnectionSlot::ends()
{
    std::lock_guard lock(mutex_);
    return ends_;
}

void ConnectionSlot::cancel(std::uint64_t connection)
{
    // On the task's strand, so the socket is not in use meanwhile.
    std::lock_guard lock(mutex_);
    if (socket_ && connection_ == connection)
        socket_->cancel();
}

asio::awaitable<void> run_realtime_channel(SessionAccess& session, const local_store::StoreContext& store,
                                           platform::EventSink& events, ConnectionSlot& slot, ChannelTiming timing)
{
    auto delay = timing.first_delay;
    for (;;) {
        if (!session.signed_in()) {
            co_await sleep_for(timing.sign_in_poll);
            continue;
        }
        auto attempt_started = Clock::now();
        co_await connect_and_relay(session, store, events, slot);
        if (Clock::now() - attempt_started >= timing.healthy_attempt)
            delay = timing.first_delay;
        co_await sleep_for(delay);
        delay = std::min(delay * 2, timing.max_delay);
    }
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
                   [session = session_, store = store_, &events = events_, slot = slot_, timing = timing_]() mutable {
                       return run_realtime_channel(*session, store, events, *slot, timing);
                   });
}

void RealtimeChannel::end_connection() { slot_->end(); }

void RealtimeChannel::end_connection_on_user_change(backend_auth::UserCaches& caches)
{
    caches.add([channel = weak_from_this()] {
        if (auto alive = channel.lock())
            alive->end_connection();
    });
}

}  // namespace realtime
