#pragma once
// Live editing rooms, one per note, in memory only. A room keeps the Yjs
// updates its members sent, answers a newcomer's step 1 with them (and an
// empty step 2, which tells the newcomer it is in step), asks each newcomer
// for its whole state with an empty step 1, and relays updates and presence
// to the other members. Once the kept updates pass a bound, one member's
// whole state replaces them. A room is forgotten a while after its last
// member leaves: the note record stays the one truth, and a room left over
// would show a document edited elsewhere since.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/net/listener.hpp"

namespace server_collab {

struct RoomSettings {
    std::size_t compaction_bytes = 4u << 20;
    std::size_t member_queue_bytes = 32u << 20;  // a member this far behind is dropped
    std::size_t frame_bytes = 8u << 20;
    std::chrono::milliseconds linger = std::chrono::minutes(2);
};

class Rooms {
public:
    explicit Rooms(RoomSettings settings = {});
    ~Rooms();
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // Runs one accepted socket as a member of the room until it closes.
    server_net::SocketSession session(std::string room_key, std::string session_id);

    void revoke(const std::string& session_id);
    // Closes every member's socket (1012).
    void shut_down();
    // Rooms held in memory now.
    std::size_t open_rooms();

    struct Member;
    struct Room;

private:
    void join(const std::string& room_key, const std::shared_ptr<Member>& member);
    void leave(const std::string& room_key, const std::shared_ptr<Member>& member);
    void receive(const std::string& room_key, const std::shared_ptr<Member>& member, std::string bytes);
    // Keeps an update; a compaction answer replaces the updates it covers.
    void keep(Room& room, std::string update, bool compaction);
    void forget_lingering_rooms();

    RoomSettings settings_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
};

}  // namespace server_collab
