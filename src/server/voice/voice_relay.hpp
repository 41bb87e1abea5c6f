#pragma once
// The voice relay's socket, /v1/ai/voice/ws. It opens to a signed-in user with no
// other voice conversation on this server (else 429), reads the client's config
// frame first and answers `ready`, then carries the conversation through the
// provider's realtime socket when one is configured (realtime_bridge.hpp), else
// through the cascade (cascade.hpp), until the client stops, the conversation
// reaches its time limit or the user's monthly voice seconds run out. Without a
// provider it accepts, says so in an error frame and closes.
//
// Every client frame is bounded: a message past 256 KiB ends the connection, an
// audio frame past a second of sound, a frame that cannot be read or one before
// the config is refused with a badFrame warning and the conversation goes on.
#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "server/ai/assistant.hpp"
#include "server/auth/accounts.hpp"
#include "server/net/outbox.hpp"
#include "server/router/router.hpp"
#include "server/voice/cascade.hpp"

namespace server_voice {

inline constexpr std::string_view session_running_text = "Another voice session is already running.";

class VoiceRelay {
public:
    VoiceRelay(server_auth::Accounts& accounts, server_ai::Assistant& assistant);

    void add_routes(server_router::Router& router);
    // Ends every conversation: their work stops and their sockets close. Before the
    // assistant shuts down, which waits for that work.
    void shut_down();

    struct Conversation;

private:
    boost::asio::awaitable<server_router::Answer> open(const server_router::Request& request,
                                                       const server_router::Captures& captures);
    // The user's conversation, or none while another of theirs runs.
    std::shared_ptr<Conversation> claim(const std::string& user_id);
    // Gives the conversation its socket's outbox, for shut_down to close; false once
    // the relay is shutting down or the conversation is ending.
    bool attach(Conversation& conversation, std::shared_ptr<server_net::Outbox> outbox);
    boost::asio::awaitable<void> converse(server_net::WebSocket& socket, std::shared_ptr<Conversation> conversation);

    server_auth::Accounts& accounts_;
    server_ai::Assistant& assistant_;
    const server_ai::AiSettings& settings_;
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<Conversation>> conversations_;  // by user
    bool shut_down_ = false;
};

}  // namespace server_voice
