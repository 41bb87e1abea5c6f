/*
 * Drives one note's socket through a loop of connecting, relaying and backing off until the
 * session is finished. The outer coroutine opens the socket, announces a reset and registers a
 * token, then hands over to relay, which spawns a reader for incoming messages and itself writes
 * the queued frames. Reader and writer share the socket on the mailbox's strand, and the reader
 * reports its end through the mailbox. The socket must outlive the reader, so relay waits for that
 * report before it returns.
 */
#include "note_collab/session.hpp"

#include "io_runtime/io_runtime.hpp"
#include "note_collab/registry.hpp"
#include "realtime/authorised_socket.hpp"

#include <algorithm>

namespace note_collab {
namespace {

namespace asio = boost::asio;
using ws_client::BackendSocket;

// Emits every binary message from the server until the socket ends.
asio::awaitable<void> read_frames(CollabRegistry& registry, std::string note_id, BackendSocket& socket,
                                  std::shared_ptr<FrameMailbox> mailbox)
{
    for (;;) {
        auto message = co_await socket.read();
        if (!message)
            break;
        if (message->kind == ws_client::MessageKind::binary)
            registry.emit_frame(note_id, *mailbox, encode_frame(message->payload));
    }
    // The last step of the reader, after its final use of the socket: relay() waits for this call
    // before it lets the caller destroy the socket.
    mailbox->reader_ended();
}

enum class SessionEnd { lost, finished };

// Relays frames while connected. `lost`: connect again; `finished`: the task ends.
asio::awaitable<SessionEnd> relay(CollabRegistry& registry, const std::string& note_id, BackendSocket& socket,
                                  const std::shared_ptr<FrameMailbox>& mailbox)
{
    // Marked as running before the spawn, because the reader starts later and must not be taken
    // for one that has already ended.
    mailbox->reader_started();
    io_runtime::spawn_logged(mailbox->strand(), "note collaboration reader",
                             read_frames(registry, note_id, socket, mailbox));
    SessionEnd end = SessionEnd::lost;
    for (bool running = true; running;) {
        auto event = co_await mailbox->next_while_connected();
        switch (event.wake) {
        case FrameMailbox::Wake::frame:
            // A frame that cannot be written is lost with the connection.
            if (!co_await socket.write_binary(std::move(event.frame)))
                running = false;
            break;
        case FrameMailbox::Wake::stop:
            co_await socket.close();
            end = SessionEnd::finished;
            running = false;
            break;
        case FrameMailbox::Wake::queue_closed:
            end = SessionEnd::finished;
            running = false;
            break;
        // `end` keeps its initial value `lost`, so the caller connects again.
        case FrameMailbox::Wake::reader_ended:
        case FrameMailbox::Wake::timeout:
            running = false;
            break;
        }
    }
    // The reader uses the socket until it has seen the end.
    socket.cancel();
    // The reader holds a plain reference to the socket, and the caller destroys the socket soon
    // after this returns. Returning earlier would leave that reference dangling.
    co_await mailbox->wait_reader_ended();
    co_return end;
}

}  // namespace

asio::awaitable<void> run_note_collab_connection(CollabRegistry& registry, std::string note_id,
                                                 std::optional<std::string> owner,
                                                 std::shared_ptr<FrameMailbox> mailbox)
{
    const auto& timing = registry.timing();
    auto delay = timing.first_delay;
    // Another user's token must never open this user's note, nor its frames reach another user's session.
    auto owner_signed_in = [&] { return realtime::still_signed_in_as(registry.session(), owner); };
    for (;;) {
        if (!owner_signed_in())
            break;
        auto socket =
            co_await realtime::open_authorised_socket(registry.session(), owner, [&](std::string_view base_url) {
                return note_collab_socket_url(base_url, note_id);
            });
        // Opening the socket suspends the task, and the user may change meanwhile, so the check is
        // repeated before the new socket is used.
        if (socket && !owner_signed_in())
            break;
        if (!socket) {
            if (co_await mailbox->wait_stop_or(delay) == FrameMailbox::Wake::stop)
                break;
            // With the default timing, failed attempts are followed by waits of 1, 2, 4, 8, 16 and
            // then 20 seconds, since 32 is capped.
            delay = std::min(delay * 2, timing.max_delay);
            continue;
        }
        // Any success starts the back-off afresh. A connection that is lost later is retried at
        // once; only a failed attempt waits.
        delay = timing.first_delay;
        // Emitted before relay() starts the reader, so the reset precedes the first frame of this
        // connection.
        registry.emit(note_id, records::NoteCollabKind::reset, std::nullopt);
        auto token = registry.new_session_token();
        registry.register_session(note_id, token);
        auto end = co_await relay(registry, note_id, *socket, mailbox);
        socket.reset();
        registry.unregister_session(note_id, token);
        if (end == SessionEnd::finished)
            break;
    }
    registry.emit(note_id, records::NoteCollabKind::closed, std::nullopt);
    // If close() has already taken the entry, this changes nothing. If the task ended by itself,
    // as after a change of user, removing the entry lets a later open() start a new task.
    registry.remove_connection_if_own(note_id, mailbox.get());
}

}  // namespace note_collab
