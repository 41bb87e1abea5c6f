#pragma once
// The realtime change channel's sockets, by user. A notice goes to every open
// socket of its user, in order, through a bounded queue per socket: a socket
// that cannot keep up is closed (the client reconnects and re-reads) rather
// than holding the server's memory. A revoked session's sockets close with
// 4001, and all of them with 1012 when the server shuts down. The server
// pings every 25 s and closes a socket silent for 50 s.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/net/listener.hpp"

namespace server_hub {

class Hub {
public:
    Hub() = default;
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // Runs one accepted socket of the user's session until it closes.
    server_net::SocketSession session(std::string user_id, std::string session_id);

    void publish(const std::string& user_id, const std::string& text);
    void revoke(const std::string& session_id);
    void shut_down();

    std::size_t open_sockets() const;

    struct Member;

private:
    void close_where(std::uint16_t code, const std::function<bool(const Member&)>& which);

    mutable std::mutex mutex_;
    std::multimap<std::string, std::shared_ptr<Member>> members_;  // by user id
};

}  // namespace server_hub
