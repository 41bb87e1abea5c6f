#pragma once
// A voice conversation carried by the provider's realtime socket, which hears
// and speaks by itself: the client's config becomes the session's settings, its
// audio is appended to the provider's input buffer and its playback reports cut
// the provider's item to what was heard; the provider's audio, transcripts,
// speech starts, ends of answers and errors become the client's frames.
//
// It lives on the client socket's strand: `run` and the calls that feed it are
// made there alone.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "server/ai/settings.hpp"
#include "server/voice/cascade.hpp"
#include "server/voice/voice_service.hpp"
#include "ws_client/socket.hpp"

namespace server_voice {

// "ws(s)://…/realtime?model=…" for the configured base.
std::string realtime_url(const server_ai::AiSettings& settings);

class RealtimeBridge final : public VoiceService {
public:
    RealtimeBridge(const server_ai::AiSettings& settings, VoiceOptions options, VoiceClient client);
    ~RealtimeBridge() override;

    // Connects, then relays until the provider's socket ends; after the last frame
    // for the client, waits to be cancelled with the conversation.
    boost::asio::awaitable<void> run();

    void configure(std::string persona) override;
    void hear(std::string_view pcm) override;
    void played(const std::string& item_id, std::uint64_t played_ms) override;

private:
    boost::asio::awaitable<void> read_events();
    boost::asio::awaitable<void> write_events();
    void relay(const std::string& event_text);
    void send(std::string event);
    void fail(std::string_view message);

    const server_ai::AiSettings& settings_;
    const VoiceOptions options_;
    const VoiceClient client_;
    std::unique_ptr<ws_client::BackendSocket> socket_;
    std::deque<std::string> to_provider_;
    std::optional<boost::asio::steady_timer> wake_;  // cancelled when there is something to write
    std::string speaking_item_;  // the provider's item whose audio was sent last
    bool ended_ = false;
};

}  // namespace server_voice
