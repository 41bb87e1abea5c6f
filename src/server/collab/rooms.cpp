/*
 * Runs the sockets of live editing and keeps a log of document updates for each room, which is
 * replayed to newcomers. Each socket becomes a member with a read loop that feeds receive and an
 * outbox that a writer drains. The room map, the logs and the members' counters are shared by all
 * sessions and used under one mutex. When a log grows too large, a member is asked for its whole
 * state, and its answer takes the place of the updates it covers. No timer clears empty rooms;
 * joins, leaves and counts sweep them.
 */
#include "server/collab/rooms.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <optional>
#include <vector>

#include "server/collab/sync_frames.hpp"
#include "server/net/outbox.hpp"

namespace server_collab {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;
// Errors come back as values, so a closed socket ends the read loop without an exception.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

}  // namespace

struct Rooms::Member {
    Member(asio::any_io_executor strand, std::string session, std::size_t queue_bytes)
        : outbox(
              std::make_shared<server_net::Outbox>(std::move(strand), server_net::Outbox::Bound{.bytes = queue_bytes}))
        , session_id(std::move(session))
    {
    }

    std::shared_ptr<server_net::Outbox> outbox;
    // Several members may carry the same one, as revoke closes every match.
    const std::string session_id;

    // Under the rooms' lock.
    bool has_log = false;  // the room's updates were sent to it, so its whole state covers them
    std::string awareness;  // its latest presence frame, for newcomers
    // Step 1s sent to it and step 2s back: answers come in order, so the n-th step 2 answers the n-th ask.
    std::size_t states_asked = 0;
    std::size_t states_answered = 0;
};

struct Rooms::Room {
    std::vector<std::shared_ptr<Member>> members;
    std::vector<std::string> log;
    // Equals the sum of the sizes in log, so each change to the log must adjust it.
    std::size_t log_bytes = 0;
    // Size of the state that last replaced the log's start, zero until then; it raises the next
    // threshold.
    std::size_t compacted_bytes = 0;
    // The member asked for its whole state to replace the first `compaction_mark` updates,
    // by the step 1 it will answer as its `compaction_answer`-th step 2.
    std::shared_ptr<Member> compacting;
    std::size_t compaction_mark = 0;
    std::size_t compaction_answer = 0;
    // Set when the last member leaves and cleared by the next join.
    std::optional<Clock::time_point> empty_since;
};

namespace {

void send(const std::shared_ptr<Rooms::Member>& member, std::string frame) { member->outbox->push(std::move(frame)); }

void relay(const Rooms::Room& room, const std::shared_ptr<Rooms::Member>& from, const std::string& frame)
{
    // The sender is left out, since it already has what it sent.
    for (const auto& member : room.members)
        if (member != from)
            send(member, frame);
}

}  // namespace

Rooms::Rooms(RoomSettings settings)
    : settings_(settings)
{
}

Rooms::~Rooms() = default;

server_net::SocketSession Rooms::session(std::string room_key, std::string session_id)
{
    // The coroutine reads the captures from this function object, which must therefore stay alive
    // until the session ends, as must the Rooms.
    return [this, room_key = std::move(room_key),
            session_id = std::move(session_id)](server_net::WebSocket& socket) -> asio::awaitable<void> {
        // Thirty seconds for the handshake and fifty of silence; the last value turns on
        // keep-alive pings, so a quiet but live peer stays connected.
        websocket::stream_base::timeout timeout{std::chrono::seconds(30), std::chrono::seconds(50), true};
        socket.set_option(timeout);
        socket.read_message_max(settings_.frame_bytes);
        asio::any_io_executor strand = co_await asio::this_coro::executor;
        auto member = std::make_shared<Member>(strand, session_id, settings_.member_queue_bytes);
        join(room_key, member);
        // However the session ends, the member leaves its room, also when the runtime
        // stops and releases the session without resuming it.
        struct Leave {
            Rooms& rooms;
            const std::string& room_key;
            const std::shared_ptr<Member>& member;
            ~Leave() { rooms.leave(room_key, member); }
        } leave{*this, room_key, member};
        // Named rather than called as a temporary, because the coroutine uses the lambda's
        // captures for as long as it runs.
        auto read_frames = [this, &socket, &room_key, member]() -> asio::awaitable<void> {
            boost::beast::flat_buffer buffer;
            for (;;) {
                auto [error, read] = co_await socket.async_read(buffer, as_tuple);
                if (error)
                    co_return;
                if (socket.got_binary())  // text frames mean nothing here
                    receive(room_key, member, boost::beast::buffers_to_string(buffer.data()));
                // async_read appends to the buffer, so without this the next message would be
                // joined to the last.
                buffer.clear();
            }
        };
        auto reading = read_frames();
        auto writing = member->outbox->write_to(socket, true);
        // Whichever ends first cancels the other, so neither a closed socket nor a closed outbox
        // leaves half a session running.
        co_await (std::move(reading) || std::move(writing));
    };
}

void Rooms::join(const std::string& room_key, const std::shared_ptr<Member>& member)
{
    std::lock_guard lock(mutex_);
    // Swept before the lookup, so that a room whose linger has passed is not revived with its old
    // log, even by the user joining it.
    forget_lingering_rooms();
    auto& room = rooms_[room_key];
    if (!room)
        room = std::make_unique<Room>();
    room->empty_since.reset();
    room->members.push_back(member);
    // The newcomer's whole state, which may hold edits made while it was apart.
    ++member->states_asked;
    send(member, write_frame(FrameKind::step_1, empty_state_vector));
    for (const auto& other : room->members)
        if (other != member && !other->awareness.empty())
            send(member, other->awareness);
}

void Rooms::leave(const std::string& room_key, const std::shared_ptr<Member>& member)
{
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(room_key);
    if (found != rooms_.end()) {
        Room& room = *found->second;
        std::erase(room.members, member);
        // Nobody would answer the request now. The log is still whole, and a later update can ask
        // another member.
        if (room.compacting == member)
            room.compacting.reset();
        if (room.members.empty())
            room.empty_since = Clock::now();
    }
    // With a linger of zero, the room just emptied goes at once.
    forget_lingering_rooms();
}

void Rooms::receive(const std::string& room_key, const std::shared_ptr<Member>& member, std::string bytes)
{
    auto frame = read_frame(bytes);
    if (!frame)
        return;  // not a y-protocols message: dropped, the socket stays
    std::lock_guard lock(mutex_);
    auto found = rooms_.find(room_key);
    if (found == rooms_.end())
        return;
    Room& room = *found->second;
    switch (frame->kind) {
    // The whole log is sent whatever the state vector says; applying a Yjs update twice changes
    // nothing.
    case FrameKind::step_1:
        for (const std::string& update : room.log)
            send(member, write_frame(FrameKind::update, update));
        send(member, write_frame(FrameKind::step_2, empty_update));
        member->has_log = true;
        break;
    case FrameKind::step_2: {
        ++member->states_answered;
        // A newcomer's first step 2 answers the ask made at its join. If compaction asked it
        // meanwhile, compaction_answer is 2, so the first answer is kept as a plain update and the
        // second replaces the log.
        const bool compaction = room.compacting == member && member->states_answered == room.compaction_answer;
        // An empty compaction answer must still reach keep, which ends the pending request.
        if (frame->payload == empty_update && !compaction)
            break;
        // Sent on as an update, because to the others a step 2 would look like the answer to their
        // own step 1.
        relay(room, member, write_frame(FrameKind::update, frame->payload));
        keep(room, std::move(frame->payload), compaction);
        break;
    }
    case FrameKind::update:
        relay(room, member, bytes);
        keep(room, std::move(frame->payload), false);
        break;
    case FrameKind::awareness:
        // Relayed before the move below empties the bytes.
        relay(room, member, bytes);
        member->awareness = std::move(bytes);
        break;
    }
}

void Rooms::keep(Room& room, std::string update, bool compaction)
{
    if (compaction) {
        // Its whole state covers every update it was sent before the request.
        std::size_t dropped = 0;
        for (std::size_t i = 0; i < room.compaction_mark; ++i)
            dropped += room.log[i].size();
        // With a mark of 3 and a log of 5, the first three go and the last two, which came after
        // the request, stay behind the new state.
        room.log.erase(room.log.begin(), room.log.begin() + static_cast<std::ptrdiff_t>(room.compaction_mark));
        room.log_bytes -= dropped;
        room.compacted_bytes = update.size();
        room.log_bytes += update.size();
        room.log.insert(room.log.begin(), std::move(update));
        room.compacting.reset();
        return;
    }
    room.log_bytes += update.size();
    room.log.push_back(std::move(update));
    // One request at a time. With the default 4 MiB, a state of 3 MiB puts the next request past 6
    // MiB and one of 1 MiB leaves it at 4, so a large document is not asked for again at every
    // update.
    if (room.compacting || room.log_bytes <= std::max(settings_.compaction_bytes, 2 * room.compacted_bytes))
        return;
    // A member that was not sent the log may lack some updates, and its state would lose them.
    // With no fit member the log grows on, and the next update tries again.
    auto in_step = std::find_if(room.members.begin(), room.members.end(), [](const auto& m) { return m->has_log; });
    if (in_step == room.members.end())
        return;
    room.compacting = *in_step;
    // receive relays an update before keeping it, so the step 1 below is queued behind every
    // update the mark counts.
    room.compaction_mark = room.log.size();
    room.compaction_answer = ++room.compacting->states_asked;
    send(room.compacting, write_frame(FrameKind::step_1, empty_state_vector));
}

// The caller holds the mutex.
void Rooms::forget_lingering_rooms()
{
    const auto now = Clock::now();
    std::erase_if(rooms_, [&](const auto& entry) {
        const Room& room = *entry.second;
        return room.members.empty() && room.empty_since && now - *room.empty_since >= settings_.linger;
    });
}

void Rooms::revoke(const std::string& session_id)
{
    std::lock_guard lock(mutex_);
    // Members are not removed here: each leaves its room when its own session ends. The same goes
    // for shut_down.
    for (auto& [key, room] : rooms_)
        for (const auto& member : room->members)
            if (member->session_id == session_id)
                member->outbox->close(4001);
}

void Rooms::shut_down()
{
    std::lock_guard lock(mutex_);
    for (auto& [key, room] : rooms_)
        for (const auto& member : room->members)
            member->outbox->close(1012);
}

std::size_t Rooms::open_rooms()
{
    std::lock_guard lock(mutex_);
    forget_lingering_rooms();
    return rooms_.size();
}

}  // namespace server_collab
