/*
 * Keeps a table with at most one open connection per note and carries frames between callers and
 * the task that owns the note's socket. Opening a note stores a mailbox and spawns the task on
 * that mailbox's strand; sending and closing reach the task only through the mailbox, and the task
 * reports back through the emit functions. Three mutexes guard separate state: the connection
 * table with stopped_, the tokens of connected sockets, and silenced_ together with the emission
 * of events. No function here takes one of them while holding another.
 */
#include "note_collab/registry.hpp"

#include "base64/base64.hpp"

#include "note_collab/session.hpp"
#include "realtime/notice.hpp"
#include "records/events.hpp"
#include "text/percent_encoding.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace note_collab {

CollabRegistry::CollabRegistry(io_runtime::IoRuntime& runtime, std::shared_ptr<realtime::SessionAccess> session,
                               platform::EventSink& events, CollabTiming timing)
    : runtime_(runtime)
    , session_(std::move(session))
    , events_(events)
    , timing_(timing)
{
}

CollabRegistry::~CollabRegistry() { stop(); }

void CollabRegistry::stop()
{
    {
        // The flag is set before the table is emptied. An open() running at the same time either
        // has its entry in the table, where close_all() finds it, or sees the flag and returns.
        std::lock_guard lock(connections_mutex_);
        stopped_ = true;
    }
    {
        std::lock_guard lock(events_mutex_);
        silenced_ = true;
    }
    close_all();
}

void CollabRegistry::close_all()
{
    std::map<std::string, Connection, std::less<>> open;
    {
        std::lock_guard lock(connections_mutex_);
        // The swap empties the table under the lock, and the stop signals go out after it is
        // released. When `open` is destroyed at the end, each entry also closes its queue.
        open.swap(connections_);
    }
    for (auto& [note_id, connection] : open)
        connection.mailbox->request_stop();
}

void CollabRegistry::close_all_on_user_change(backend_auth::UserCaches& caches)
{
    // Only a weak reference is captured, so this registration does not prolong the registry's
    // life; once the registry is gone the callback does nothing.
    caches.add([registry = weak_from_this()] {
        if (auto alive = registry.lock())
            alive->close_all();
    });
}

void CollabRegistry::open(const std::string& note_id)
{
    // The user is fixed here for the task's whole life: the task compares this id with the
    // signed-in user before it uses a connection.
    auto owner = session_->user_id();
    if (!owner)
        return;
    std::lock_guard lock(connections_mutex_);
    if (stopped_ || runtime_.stopped() || connections_.contains(note_id))
        return;
    auto mailbox = std::make_shared<FrameMailbox>(runtime_.new_strand());
    // The entry exists before the task is spawned, so a send() right after open() already finds a
    // queue. Moving the temporary into the map leaves its mailbox null, so its destructor does not
    // close that queue.
    connections_.emplace(note_id, Connection(mailbox));
    // The task starts on its strand later; it never runs inside this call.
    runtime_.spawn("note collaboration", mailbox->strand(),
                   [self = shared_from_this(), note_id, owner = std::move(*owner), mailbox] {
                       return run_note_collab_connection(*self, note_id, owner, mailbox);
                   });
}

void CollabRegistry::send(const std::string& note_id, std::string bytes)
{
    std::lock_guard lock(connections_mutex_);
    auto found = connections_.find(note_id);
    if (found != connections_.end())
        (void)found->second.mailbox->push_frame(std::move(bytes));
}

void CollabRegistry::close(const std::string& note_id)
{
    std::optional<Connection> removed;
    {
        std::lock_guard lock(connections_mutex_);
        auto found = connections_.find(note_id);
        if (found == connections_.end())
            return;
        removed.emplace(std::move(found->second));
        connections_.erase(found);
    }
    // The stop signal is set before `removed` is destroyed, so the task cannot find the queue
    // closed without it. The two differ: on stop the task calls the socket's close(), on a closed
    // queue it does not.
    removed->mailbox->request_stop();
    // Dropping the entry closes the queue as well.
}

bool CollabRegistry::has_session(const std::string& note_id) const
{
    std::lock_guard lock(sessions_mutex_);
    auto found = sessions_.find(note_id);
    return found != sessions_.end() && !found->second.empty();
}

std::uint64_t CollabRegistry::new_session_token()
{
    std::lock_guard lock(sessions_mutex_);
    return next_token_++;
}

void CollabRegistry::register_session(const std::string& note_id, std::uint64_t token)
{
    std::lock_guard lock(sessions_mutex_);
    sessions_[note_id].insert(token);
}

void CollabRegistry::unregister_session(const std::string& note_id, std::uint64_t token)
{
    std::lock_guard lock(sessions_mutex_);
    auto found = sessions_.find(note_id);
    if (found == sessions_.end())
        return;
    // With tokens 1 and 2 registered for a note, a late end of session 1 leaves 2 in the set, and
    // has_session() stays true.
    found->second.erase(token);
    if (found->second.empty())
        sessions_.erase(found);
}

void CollabRegistry::remove_connection_if_own(const std::string& note_id, const FrameMailbox* mailbox)
{
    // Declared before the lock and therefore destroyed after it: the entry's destructor, which
    // closes the queue, runs with connections_mutex_ released.
    std::optional<Connection> removed;
    std::lock_guard lock(connections_mutex_);
    auto found = connections_.find(note_id);
    if (found != connections_.end() && found->second.mailbox.get() == mailbox) {
        removed.emplace(std::move(found->second));
        connections_.erase(found);
    }
}

void CollabRegistry::emit(const std::string& note_id, records::NoteCollabKind kind, std::optional<std::string> data)
{
    json::Text payload{json::write_text(records::NoteCollabEvent{note_id, kind, std::move(data)})};
    std::lock_guard lock(events_mutex_);
    if (silenced_)
        return;
    try {
        events_.emit(std::string(records::event_names::note_collab), std::move(payload));
    } catch (...) {
        // A failed emission is of no consequence to the session.
    }
}

void CollabRegistry::emit_frame(const std::string& note_id, const FrameMailbox& mailbox, std::string data)
{
    {
        // The lock ends with this block, so the table is not locked while emit() writes the
        // payload and calls the sink.
        std::lock_guard lock(connections_mutex_);
        auto found = connections_.find(note_id);
        if (found == connections_.end() || found->second.mailbox.get() != &mailbox)
            return;
    }
    emit(note_id, records::NoteCollabKind::frame, std::move(data));
}

std::optional<std::string> decode_frame(std::string_view text) { return base64::decode(text, base64::standard_padded); }

std::string encode_frame(std::string_view bytes) { return base64::encode(bytes, base64::standard_padded); }

std::string note_collab_socket_url(std::string_view base_url, std::string_view note_id)
{
    // Encoding keeps the id in one path segment: a/b becomes a%2Fb and adds no further level to
    // the path.
    return fmt::format("{}/v1/realtime/notes/{}/collab", realtime::socket_base_url(base_url),
                       text::percent_encode_segment(note_id, text::SegmentBytes::unreserved));
}

}  // namespace note_collab
