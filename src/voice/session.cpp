/*
 * Runs one voice conversation as a coroutine that takes its input from a SessionInbox. One helper
 * coroutine makes the connection and leaves its result in shared state; another reads the relay
 * and pushes what it gets into the inbox. The session itself does the writing, so frames leave one
 * after another. It passes through three loops, for the connection, for the relay's ready notice
 * and for the conversation, and a stop request can end each of them. The end is reported through
 * SessionLink::finish.
 */
#include "voice/session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include "http/status_text.hpp"
#include "io_runtime/io_runtime.hpp"
#include "records/events.hpp"
#include "voice/relay_url.hpp"
#include "ws_client/socket.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace voice {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using Socket = std::shared_ptr<ws_client::BackendSocket>;
using ConnectFailure = std::variant<TooManyRequests, std::string>;
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

constexpr const char* disconnected = "Voice disconnected.";
constexpr const char* unavailable = "Voice is unavailable right now.";

struct VoiceFlushEvent {
    std::string itemId;
    static constexpr auto json_form =
        json::record<VoiceFlushEvent>("VoiceFlushEvent", json::required("itemId", &VoiceFlushEvent::itemId));
};

template <class Payload>
void emit(const command::AppHandle& app, std::string_view name, const Payload& payload)
{
    app.events->emit(std::string(name), json::Text{json::write_text(payload)});
}

// Wakes the session's task from any thread: the timer it waits on is cancelled on its strand.
struct Waker {
    explicit Waker(asio::any_io_executor executor)
        : timer(executor)
    {
    }
    // A cancel ends a wait that is pending and leaves nothing behind for a later one, so the
    // session's loops look at the inbox and start the wait with no suspension in between.
    asio::steady_timer timer;
};

// Returns the same way for a passed deadline and for a cancelled wait, so the caller has to look
// at its state again to learn why it woke.
asio::awaitable<void> wait_until(Waker& waker, Clock::time_point deadline)
{
    waker.timer.expires_at(deadline);
    (void)co_await waker.timer.async_wait(as_tuple);
}

// The connection attempt with one token renewal after a 401.
asio::awaitable<std::expected<Socket, ConnectFailure>> connect(realtime::SessionAccess& access,
                                                               std::function<std::string(std::string_view)> url_for)
{
    auto session = access.begin();
    if (!session)
        co_return std::unexpected(ConnectFailure(session.error()));
    auto base = access.base_url();
    if (!base)
        co_return std::unexpected(ConnectFailure(base.error()));
    if (auto allowed = check_relay_base(*base); !allowed)
        co_return std::unexpected(ConnectFailure(allowed.error()));
    std::string url = url_for(*base);
    // Attempt 0 answered with 401 leads to a renewal and one more try; a 401 on attempt 1 ends
    // here with "unauthorized". Other failures return at once on either attempt.
    for (int attempt = 0;; ++attempt) {
        auto opened = co_await ws_client::connect_backend_socket(url, session->access_token);
        if (opened)
            co_return Socket(std::move(*opened));
        const ws_client::ConnectFailure& failure = opened.error();
        if (failure.unauthorized) {
            if (attempt > 0)
                co_return std::unexpected(ConnectFailure(std::string("unauthorized")));
            if (auto renewed = access.renew_rejected(*session); !renewed)
                co_return std::unexpected(ConnectFailure(renewed.error()));
            continue;
        }
        if (failure.status == 429)
            co_return std::unexpected(ConnectFailure(TooManyRequests{}));
        // Status 0 means no HTTP answer declined the upgrade, as when the name lookup or the TLS
        // handshake fails; such a failure falls through to its own text.
        if (failure.status != 0)
            co_return std::unexpected(ConnectFailure(
                fmt::format("voice socket upgrade failed with status {}", http::status_text(failure.status))));
        // Compared with the exact text that connect_backend_socket returns, so the two strings
        // have to change together; otherwise that text would pass through unchanged below.
        if (failure.text == "the access token is not a valid header value")
            co_return std::unexpected(ConnectFailure(std::string("failed to parse header value")));
        co_return std::unexpected(ConnectFailure(failure.text));
    }
}

// The frame's text is written before any co_await: GCC 12 mishandles temporaries
// that live across a suspension inside one full-expression.
std::string frame_text(records::VoiceControlFrame frame) { return json::write_text(frame); }

// Takes the text by value so that it lives in this coroutine's frame until the write completes;
// the socket is a reference, which the caller keeps alive meanwhile.
asio::awaitable<std::expected<void, std::string>> send(ws_client::BackendSocket& socket, std::string text)
{
    co_return co_await socket.write_text(std::move(text));
}

// Reads relay messages into the inbox until the connection ends, waiting
// while the inbox holds as many as it takes.
asio::awaitable<void> read_relay(Socket socket, std::shared_ptr<SessionInbox> inbox)
{
    auto executor = co_await asio::this_coro::executor;
    // Set to expire at once from the session's side: a wait that has begun ends,
    // and one about to begin does not start.
    auto room = std::make_shared<asio::steady_timer>(executor);
    // The callback shares ownership of the timer, so it stays valid even when called after the
    // reader has returned; posting puts the change on the reader's executor.
    inbox->set_relay_room_waker(
        [room, executor] { asio::post(executor, [room] { room->expires_at(Clock::time_point::min()); }); });
    for (;;) {
        for (;;) {
            // The far expiry is set before the check, so a wake that arrives after the check moves
            // it to the past and the wait ends at once.
            room->expires_at(Clock::time_point::max());
            if (!inbox->relay_full())
                break;
            (void)co_await room->async_wait(as_tuple);
        }
        // No read is pending while the loop above waits, so a full inbox leaves further messages
        // on the connection instead of piling them up here.
        auto message = co_await socket->read();
        if (!message) {
            inbox->push_relay(RelayClosed{});
            co_return;
        }
        if (message->kind != ws_client::MessageKind::text)
            continue;
        auto frame = json::read_text<records::VoiceServerFrame>(message->payload);
        if (frame)
            inbox->push_relay(RelayFrame{std::move(*frame)});
        else
            inbox->push_relay(RelayUnreadable{frame.error()});
    }
}

// Ends the conversation from our side within the close limit, whatever the relay does.
asio::awaitable<void> close_socket(Socket socket, bool send_stop, std::chrono::milliseconds limit)
{
    // One timer covers the stop frame and the close handshake together: with the default 2,000 ms,
    // a stop that takes 1,500 ms to write leaves 500 ms for the close. When it fires, cancel()
    // makes the pending step fail and the coroutine moves on.
    auto watchdog = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, limit);
    watchdog->async_wait([socket](boost::system::error_code error) {
        if (!error)
            socket->cancel();
    });
    if (send_stop) {
        std::string stop = frame_text(records::VoiceStopFrame{});
        (void)co_await send(*socket, std::move(stop));
    }
    co_await socket->close();
    // Cancelling a timer still running hands its handler an error, so it leaves the socket alone;
    // the direct cancel() then ends the relay reader's pending read.
    watchdog->cancel();
    socket->cancel();
}

// State of the conversation proper. It refers to the link, socket and phase in run_voice_session's
// frame and must not outlive them.
struct Conversation {
    const SessionLink& link;
    SessionInbox& inbox;
    ws_client::BackendSocket& socket;
    VoicePhase& phase;
    // The last item id seen on an audio frame, which stands in for a missing id on later audio and
    // speech frames; "unknown" serves until the first id.
    std::string current_item = "unknown";
    FlushedItemRing interrupted{};
    // A turn ends when the relay has sent its done frame and playback is idle, in whichever order
    // they come. Playback starts as idle, so a turn without audio ends with the done frame itself.
    bool turn_done = false;
    bool playback_idle = true;

    void finish_turn()
    {
        // Cleared so that a second idle report does not finish the same turn again.
        turn_done = false;
        link.advance(phase, VoicePhaseEvent::turnFinished);
    }

    // The end reason when this relay message ends the conversation.
    std::optional<std::optional<VoiceError>> on_relay(const RelayMessage& message)
    {
        // The outer optional says whether to end, the inner one why: a filled outer with an empty
        // inner ends the conversation without an error, here because the connection closed.
        if (std::holds_alternative<RelayClosed>(message))
            return std::optional<VoiceError>();
        if (auto* unreadable = std::get_if<RelayUnreadable>(&message)) {
            link.log(fmt::format("Warning: voice frame could not be parsed: {}", unreadable->error));
            return std::nullopt;
        }
        const auto& frame = std::get<RelayFrame>(message).frame;
        if (auto* audio = std::get_if<records::VoiceServerAudioFrame>(&frame)) {
            // Updated before the check below, so audio frames without an id that follow an
            // interrupted item are dropped with it.
            current_item = audio->itemId.value_or(current_item);
            if (interrupted.contains(current_item))
                return std::nullopt;
            link.emit_audio(current_item, audio->data);
            // Fresh audio takes back an earlier done frame: the turn then needs another one, and
            // idle playback, to finish.
            turn_done = false;
            playback_idle = false;
            link.advance(phase, VoicePhaseEvent::assistantAudio);
        } else if (auto* transcript = std::get_if<records::VoiceTranscriptFrame>(&frame)) {
            emit(link.app, records::event_names::voice_transcript, *transcript);
            if (transcript->role == records::ChatRole::user)
                link.advance(phase, VoicePhaseEvent::userTranscript);
        } else if (auto* speech = std::get_if<records::VoiceSpeechStartedFrame>(&frame)) {
            // For example, audio for item "a" followed by a speech start without an id marks "a"
            // as interrupted, tells the pages to flush it and makes later audio for "a" stop at
            // the check above.
            std::string item = speech->itemId.value_or(current_item);
            interrupted.remember(item);
            emit(link.app, records::event_names::voice_flush, VoiceFlushEvent{item});
            link.advance(phase, VoicePhaseEvent::userSpeechStarted);
        } else if (auto* tool = std::get_if<records::VoiceToolFrame>(&frame)) {
            emit(link.app, records::event_names::voice_tool, *tool);
            link.advance(phase, VoicePhaseEvent::toolActivity);
        } else if (std::holds_alternative<records::VoiceDoneFrame>(frame)) {
            turn_done = true;
            if (playback_idle)
                finish_turn();
        } else if (auto* error = std::get_if<records::VoiceErrorFrame>(&frame)) {
            // Only an error that maps to a reason ends the conversation; another one is logged and
            // the session goes on.
            if (auto reason = voice_error_from_relay(error->errorKind, error->message))
                return std::optional<VoiceError>(std::move(*reason));
            link.log("Warning: the voice relay rejected a frame.");
        }
        return std::nullopt;
    }

    asio::awaitable<std::optional<std::optional<VoiceError>>> on_report(const PlaybackReport& report)
    {
        if (auto* played = std::get_if<PlaybackPlayed>(&report)) {
            std::string text = frame_text(records::VoicePlaybackDoneFrame{played->itemId, played->playedMs});
            auto sent = co_await send(socket, std::move(text));
            if (!sent)
                link.log(fmt::format("Warning: voice playbackDone could not be sent: {}", sent.error()));
            co_return std::nullopt;
        }
        playback_idle = true;
        if (turn_done)
            finish_turn();
        co_return std::nullopt;
    }
};

}  // namespace

void emit_voice_status(const command::AppHandle& app, const VoiceStatus& status)
{
    emit(app, records::event_names::voice_capture_status,
         records::VoiceCaptureStatusEvent{status.phase, status.message, status.detail, status.code});
}

void SessionLink::advance(VoicePhase& phase, VoicePhaseEvent event) const
{
    // An event that next_phase gives no result for in the current phase changes nothing and
    // publishes nothing.
    auto next = next_phase(phase, event);
    if (!next)
        return;
    phase = *next;
    if (auto status = runtime->enter_phase(generation, phase))
        emit_voice_status(app, *status);
}

void SessionLink::finish(std::optional<VoiceError> reason) const
{
    if (auto status = runtime->finish(generation, std::move(reason)))
        emit_voice_status(app, *status);
}

void SessionLink::emit_audio(const std::string& item_id, const std::string& data) const
{
    emit(app, records::event_names::voice_audio, records::VoiceAudioEvent{item_id, data});
}

asio::awaitable<void> run_voice_session(SessionLink link, SessionStart start,
                                        std::shared_ptr<realtime::SessionAccess> access,
                                        std::optional<std::string> time_zone, SessionTimings timings)
{
    auto executor = co_await asio::this_coro::executor;
    auto waker = std::make_shared<Waker>(executor);
    std::shared_ptr<SessionInbox> inbox = start.inbox;
    inbox->set_waker([waker, executor] { asio::post(executor, [waker] { waker->timer.cancel(); }); });
    // Ends the inbox on every way out of the coroutine, an exception included.
    struct InboxEnd {
        std::shared_ptr<SessionInbox> inbox;
        ~InboxEnd() { inbox->end(); }
    } ending{inbox};
    VoicePhase phase = VoicePhase::connecting;

    // Connecting, raced against the stop: an abandoned attempt drops its socket when done.
    RelayQuery query{time_zone, start.settings.languageHint, start.settings.voice, speed_text(start.settings.speed)};
    // Shared because an abandoned attempt can still be running after the session's frame is gone.
    auto outcome = std::make_shared<std::optional<std::expected<Socket, ConnectFailure>>>();
    auto abandoned = std::make_shared<bool>(false);
    io_runtime::spawn_logged(
        executor, "voice connection", [access, query, outcome, abandoned, waker]() -> asio::awaitable<void> {
            auto result =
                co_await connect(*access, [&](std::string_view base) { return build_voice_relay_url(base, query); });
            if (*abandoned) {
                if (result)
                    (*result)->cancel();
                co_return;
            }
            *outcome = std::move(result);
            waker->timer.cancel();
        });
    for (;;) {
        // Checked before the outcome, so a stop wins over a connection that came up in the same
        // moment.
        if (std::holds_alternative<StopRequested>(inbox->next_before_conversation())) {
            *abandoned = true;
            link.finish(std::nullopt);
            co_return;
        }
        if (*outcome)
            break;
        co_await wait_until(*waker, Clock::time_point::max());
    }
    if (!**outcome) {
        link.finish(voice_error_from_connect((*outcome)->error()));
        co_return;
    }
    Socket socket = std::move(***outcome);

    std::string config = frame_text(records::VoiceConfigFrame{start.settings.persona});
    if (auto configured = co_await send(*socket, std::move(config)); !configured) {
        co_await close_socket(socket, false, timings.close_limit);
        link.finish(VoiceError{disconnected, configured.error(), VoiceErrorCode::connectionError});
        co_return;
    }
    io_runtime::spawn_logged(executor, "voice relay reader", read_relay(socket, inbox));

    // Waiting for the relay's ready notice.
    auto deadline = Clock::now() + timings.ready_limit;
    std::optional<std::optional<VoiceError>> ended;  // set when the session ends before the conversation
    bool ready = false;
    while (!ready && !ended) {
        // Queued items are taken before the clock is looked at, so a ready notice already in the
        // inbox counts even when the deadline has passed.
        InboxItem item = inbox->next_before_conversation();
        if (std::holds_alternative<StopRequested>(item)) {
            ended = std::optional<VoiceError>();
        } else if (auto* message = std::get_if<RelayMessage>(&item)) {
            if (std::holds_alternative<RelayClosed>(*message)) {
                ended = VoiceError{unavailable, "The voice relay closed the connection before the session opened.",
                                   VoiceErrorCode::upstreamError};
            } else if (auto* unreadable = std::get_if<RelayUnreadable>(message)) {
                link.log(fmt::format("Warning: voice frame could not be parsed: {}", unreadable->error));
            } else {
                const auto& frame = std::get<RelayFrame>(*message).frame;
                if (auto* notice = std::get_if<records::VoiceReadyFrame>(&frame)) {
                    link.log(fmt::format("Voice session ready (voice={}, model={})", notice->voice, notice->model));
                    ready = true;
                } else if (auto* error = std::get_if<records::VoiceErrorFrame>(&frame)) {
                    if (auto reason = voice_error_from_relay(error->errorKind, error->message))
                        ended = std::move(*reason);
                }
            }
        } else if (Clock::now() >= deadline) {
            ended = VoiceError{unavailable, "The voice relay accepted the connection but never became ready.",
                               VoiceErrorCode::upstreamError};
        } else {
            // The deadline is fixed once, so other messages do not extend it: with the default
            // 15,000 ms, a wake after 4,000 ms leaves 11,000 ms.
            co_await wait_until(*waker, deadline);
        }
    }
    if (ended) {
        co_await close_socket(socket, !ended->has_value(), timings.close_limit);
        link.finish(std::move(*ended));
        co_return;
    }
    link.advance(phase, VoicePhaseEvent::ready);

    Conversation conversation{link, *inbox, *socket, phase};
    std::optional<VoiceError> reason;
    for (;;) {
        InboxItem item = inbox->next_in_conversation();
        if (std::holds_alternative<StopRequested>(item) || std::holds_alternative<QueueClosed>(item))
            break;
        if (auto* chunk = std::get_if<MicrophoneChunk>(&item)) {
            std::string text = frame_text(records::VoiceAudioFrame{std::move(chunk->data)});
            if (auto sent = co_await send(*socket, std::move(text)); !sent) {
                reason = VoiceError{disconnected, sent.error(), VoiceErrorCode::connectionError};
                break;
            }
        } else if (auto* report = std::get_if<PlaybackReport>(&item)) {
            co_await conversation.on_report(*report);
        } else if (auto* message = std::get_if<RelayMessage>(&item)) {
            if (auto end = conversation.on_relay(*message)) {
                reason = std::move(*end);
                break;
            }
        } else {
            co_await wait_until(*waker, Clock::time_point::max());
        }
    }
    // The end is reported before the close, so the pages do not wait up to the close limit for it;
    // `reason` is copied because the next line still reads it.
    link.finish(reason);
    co_await close_socket(socket, !reason, timings.close_limit);
}

}  // namespace voice
