#pragma once
// The collaboration connections of open notes: one socket task per note,
// the table of open connections (the note's outgoing frame queue and stop
// signal) and the set of notes whose socket is connected right now.
//
// Neither table is held across a wait; each lock guards a short lookup,
// insert or removal.
#include "backend_auth/user_caches.hpp"
#include "io_runtime/io_runtime.hpp"
#include "note_collab/mailbox.hpp"
#include "platform/desktop/bridge.hpp"
#include "realtime/session_access.hpp"
#include "records/events.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace note_collab {

struct CollabTiming {
    // Back-off between failed attempts: starts here, doubles up to `max_delay`.
    std::chrono::milliseconds first_delay{1'000};
    std::chrono::milliseconds max_delay{20'000};
};

// Owned by a shared_ptr: each session task keeps the registry it reports to. The
// runtime outlives the registry; the event sink outlives stop().
class CollabRegistry : public std::enable_shared_from_this<CollabRegistry> {
public:
    CollabRegistry(io_runtime::IoRuntime& runtime, std::shared_ptr<realtime::SessionAccess> session,
                   platform::EventSink& events, CollabTiming timing = {});
    ~CollabRegistry();
    CollabRegistry(const CollabRegistry&) = delete;
    CollabRegistry& operator=(const CollabRegistry&) = delete;

    // Starts the note's session task unless one is open; never waits for the socket.
    void open(const std::string& note_id);
    // Queues one frame for the note's socket; dropped when the note is not open.
    void send(const std::string& note_id, std::string bytes);
    // Stops the note's session task; nothing when the note is not open.
    void close(const std::string& note_id);
    // Whether the note's socket is connected at this moment.
    bool has_session(const std::string& note_id) const;
    // Ends every open note's session task (each closes its socket and emits
    // "closed"); later opens start new ones.
    void close_all();
    // A sign-out or a sign-in as somebody else ends every session at once.
    void close_all_on_user_change(backend_auth::UserCaches& caches);
    // Tells every session task to end (each closes its socket) and silences
    // them: nothing reaches the event sink once it has returned. Later opens
    // do nothing. The application calls it before the event sink goes.
    void stop();

    // --- for the session task ------------------------------------------------
    // Each connected socket is registered under a token of its own, so that a
    // closed session ending late never unmarks the note's newer session.
    void register_session(const std::string& note_id, std::uint64_t token);
    void unregister_session(const std::string& note_id, std::uint64_t token);
    std::uint64_t new_session_token();
    // Removes the note's entry only when it is still the one of this mailbox.
    void remove_connection_if_own(const std::string& note_id, const FrameMailbox* mailbox);
    void emit(const std::string& note_id, records::NoteCollabKind kind, std::optional<std::string> data);
    // A frame from the server, passed on only while `mailbox` is still the note's
    // open connection: a closed session's frames still on their way are dropped.
    void emit_frame(const std::string& note_id, const FrameMailbox& mailbox, std::string data);

    realtime::SessionAccess& session() { return *session_; }
    const CollabTiming& timing() const { return timing_; }

private:
    // The sending end: the queue closes when its entry goes.
    struct Connection {
        std::shared_ptr<FrameMailbox> mailbox;
        Connection(std::shared_ptr<FrameMailbox> box)
            : mailbox(std::move(box))
        {
        }
        Connection(Connection&&) = default;
        Connection& operator=(Connection&&) = default;
        ~Connection()
        {
            if (mailbox)
                mailbox->close_sending();
        }
    };

    io_runtime::IoRuntime& runtime_;
    std::shared_ptr<realtime::SessionAccess> session_;
    platform::EventSink& events_;
    CollabTiming timing_;
    std::mutex events_mutex_;  // held while an event is handed on, so that stop() waits for it
    bool silenced_ = false;  // guarded by events_mutex_

    mutable std::mutex connections_mutex_;
    std::map<std::string, Connection, std::less<>> connections_;
    mutable std::mutex sessions_mutex_;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> sessions_;
    std::uint64_t next_token_ = 1;  // guarded by sessions_mutex_
    bool stopped_ = false;  // guarded by connections_mutex_
};

// Standard Base64 with "=" padding, strict: no white space, canonical bits.
std::optional<std::string> decode_frame(std::string_view base64);
std::string encode_frame(std::string_view bytes);

// "{socket base}/v1/realtime/notes/{note id as one percent-encoded path segment}/collab".
std::string note_collab_socket_url(std::string_view base_url, std::string_view note_id);

}  // namespace note_collab
