#pragma once
// What serves a voice conversation behind the relay's socket: the cascade of
// services or the provider's realtime socket. The relay hands it what the client
// says; it answers through the conversation's VoiceClient.
#include <cstdint>
#include <string>
#include <string_view>

namespace server_voice {

class VoiceService {
public:
    virtual ~VoiceService() = default;
    // The persona the assistant speaks as, from the client's config frame.
    virtual void configure(std::string persona) = 0;
    // A piece of the microphone's PCM.
    virtual void hear(std::string_view pcm) = 0;
    // The client stopped playing `item_id` after `played_ms` of it.
    virtual void played(const std::string& item_id, std::uint64_t played_ms) = 0;
};

}  // namespace server_voice
